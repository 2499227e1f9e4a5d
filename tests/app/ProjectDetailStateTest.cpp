/*
 * Tests the state behind a project's detail page: its tabs, header texts, branch, favourite mark,
 * run dots and resume offer. Records are built in memory, written to a sandbox registry and loaded
 * into a store, and each page then looks its record up by id. Commands reach a page through the
 * process-wide command bus, while edits reach it through the store, so a page must follow both
 * without being set up again. Branch reads and real runs finish in their own time, so those tests
 * wait for a condition before they check the outcome.
 */
#include "ProjectDetailState.h"

#include "CommandBus.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>

namespace {

using Tab = DetailTab;

SessionEntry session(const QString &provider)
{
    SessionEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.provider = provider;
    // The prefix keeps this from being a valid UUID, which the resume test relies on for a session
    // that can't be resumed.
    entry.sessionID = QStringLiteral("s-") + entry.id;
    entry.addedAt = timestampNow();
    entry.updatedAt = timestampNow();
    entry.summary = QStringLiteral("chat");
    return entry;
}

class ProjectDetailStateTest : public Sandbox
{
protected:
    ProjectRecord imlet(const QString &name, LaunchKind kind, int sessions = 0)
    {
        // The project folder really exists, but the target inside it is only a path; tests that
        // launch something use bashImlet instead.
        QDir().mkpath(path(name));
        ProjectRecord record(QUuid::createUuid(), name, QStringLiteral("A note."), QStringLiteral("Claude Code"),
                             path(name), LaunchAction{kind, path(name) + QStringLiteral("/target")}, std::nullopt,
                             std::nullopt, false, timestampNow(), timestampNow());
        // With no sessions the optional list stays unset rather than holding an empty list.
        if (sessions > 0) {
            record.sessions = QList<SessionEntry>();
            for (int i = 0; i < sessions; ++i)
                record.sessions->append(session(QStringLiteral("claude")));
        }
        return record;
    }

    // A command imlet whose start script is written the way Imlet writes one.
    ProjectRecord bashImlet(const QString &name, const QByteArray &body)
    {
        // For "lasting" this gives "lasting/Start lasting.command", with mode 0755 so that it can
        // be executed.
        const QString script = writeFile(name + QStringLiteral("/Start ") + name + QStringLiteral(".command"),
                                         "#!/bin/bash\n# Created by Imlet\n" + body, 0755);
        ProjectRecord record = imlet(name, LaunchKind::command);
        record.launch.target = script;
        return record;
    }

    void open(const QList<ProjectRecord> &records)
    {
        // The registry must be on disk before the store starts, because the store is given only
        // its path.
        writeRegistry(records);
        store = startedStore(registryPath());
    }

    std::unique_ptr<ProjectDetailState> page(const ProjectRecord &record)
    {
        auto state = std::make_unique<ProjectDetailState>();
        // The page borrows the store. Tests hold their pages in local variables, which are gone
        // before the fixture's store is destroyed.
        state->setStore(store.get());
        state->setProjectID(record.id);
        return state;
    }

    std::unique_ptr<RegistryStore> store;
};

TEST_F(ProjectDetailStateTest, TabsFollowTheLaunchKindAndTheSessionsAndSwitchingWraps)
{
    struct Row {
        const char *what;
        LaunchKind kind;
        int sessions;
        bool output;
        bool sessionsTab;
        Tab afterNext;
        Tab afterPrevious;
    };
    // The last two columns are the tabs reached from the overview by one step forward and one step
    // back. With two tabs both steps land on sessions; with three, forward gives output and back
    // wraps round to sessions; with one, neither moves.
    const Row rows[] = {
        {"a file without sessions stays put", LaunchKind::file, 0, false, false, Tab::overview, Tab::overview},
        {"a link without sessions stays put", LaunchKind::url, 0, false, false, Tab::overview, Tab::overview},
        {"a link with a session has its sessions", LaunchKind::url, 1, false, true, Tab::sessions,
         Tab::sessions},
        {"a folder is an app with sessions", LaunchKind::folder, 0, false, true, Tab::sessions, Tab::sessions},
        {"a command wraps over three tabs", LaunchKind::command, 2, true, true, Tab::output, Tab::sessions},
    };
    QList<ProjectRecord> records;
    for (const Row &row : rows)
        records << imlet(QString::fromUtf8(row.what), row.kind, row.sessions);
    open(records);

    for (qsizetype i = 0; i < records.size(); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.what);
        // The page lives for one pass only, so a command posted on the shared bus doesn't also
        // move pages from earlier rows.
        auto state = page(records[i]);
        EXPECT_EQ(state->outputEnabled(), row.output);
        EXPECT_EQ(state->sessionsEnabled(), row.sessionsTab);
        EXPECT_EQ(state->sessionCount(), row.sessions);

        CommandBus::shared().postSwitchTab(1);
        EXPECT_EQ(state->tab(), row.afterNext);
        // The step back must start from the overview too, not from wherever the step forward
        // ended.
        state->setTab(Tab::overview);
        CommandBus::shared().postSwitchTab(-1);
        EXPECT_EQ(state->tab(), row.afterPrevious);
        // From the last available tab, Next comes round to the overview.
        CommandBus::shared().postSwitchTab(1);
        EXPECT_EQ(state->tab(), Tab::overview);
    }
}

TEST_F(ProjectDetailStateTest, SwitchTabStepsOnceForAnObjectThatIsNoNumber)
{
    const ProjectRecord app = imlet("app", LaunchKind::command, 1);
    open({app});
    auto state = page(app);
    // Text is not read as a number. Were "-1" parsed, the step would wrap back from overview to
    // sessions; landing on output shows the default of one step forward. Posting no object takes
    // the same default, from output on to sessions.
    CommandBus::shared().post(ImletCommand::switchTab.toString(), QStringLiteral("-1"));
    EXPECT_EQ(state->tab(), Tab::output);
    CommandBus::shared().post(ImletCommand::switchTab.toString());
    EXPECT_EQ(state->tab(), Tab::sessions);
}

TEST_F(ProjectDetailStateTest, ShowOutputSelectsOutputOnlyForThisCommandImlet)
{
    const ProjectRecord app = imlet("app", LaunchKind::command);
    const ProjectRecord other = imlet("other", LaunchKind::command);
    const ProjectRecord page_ = imlet("page", LaunchKind::file);
    open({app, other, page_});

    struct Row {
        const char *what;
        const ProjectRecord *shown;
        QVariant object;
        Tab expected;
    };
    // The object must be a QUuid equal to the page's own id, and the imlet must be able to run.
    // Each other row breaks one of these conditions and leaves the tab on overview.
    const Row rows[] = {
        {"this imlet, not running", &app, QVariant::fromValue(app.id), Tab::output},
        {"another imlet's id", &app, QVariant::fromValue(other.id), Tab::overview},
        {"no object", &app, QVariant(), Tab::overview},
        {"the id as text is no id", &app, uuidText(app.id), Tab::overview},
        {"an imlet that cannot run", &page_, QVariant::fromValue(page_.id), Tab::overview},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto state = page(*row.shown);
        CommandBus::shared().post(ImletCommand::showOutput.toString(), row.object);
        EXPECT_EQ(state->tab(), row.expected);
        EXPECT_EQ(state->content(), row.expected == Tab::output ? "output" : "overview");
    }
}

TEST_F(ProjectDetailStateTest, AnUnavailableSelectionShowsTheOverviewAndStaysSelected)
{
    ProjectRecord app = imlet("app", LaunchKind::command);
    open({app});
    auto state = page(app);
    state->setTab(Tab::output);
    ASSERT_EQ(state->content(), "output");

    // The edit goes through the store alone, so the open page has to notice the new kind by
    // itself. A file imlet has no output tab: tab() keeps the selection while content() falls back
    // to the overview.
    ASSERT_TRUE(store->saveChange(app.id, app.name, [](ProjectRecord &r) { r.launch.kind = LaunchKind::file; }));
    EXPECT_EQ(state->tab(), Tab::output);
    EXPECT_EQ(state->content(), "overview");
    // Stepping starts from the selected tab, which is no longer in the list.
    CommandBus::shared().postSwitchTab(1);
    EXPECT_EQ(state->tab(), Tab::output);
    state->setTab(Tab::overview);
    EXPECT_EQ(state->content(), "overview");
}

TEST_F(ProjectDetailStateTest, TheFirstAppearanceOpensTheOutputOnce)
{
    const ProjectRecord app = imlet("app", LaunchKind::command);
    open({app});
    auto state = page(app);
    // The request is used up by the first appearance. The second call to appeared() must not pull
    // the user back from the overview they chose.
    state->setShowOutput(true);
    state->appeared();
    EXPECT_EQ(state->tab(), Tab::output);
    state->setTab(Tab::overview);
    state->appeared();
    EXPECT_EQ(state->tab(), Tab::overview);
}

TEST_F(ProjectDetailStateTest, TheBranchIsReadOffTheMainThreadFromTheExpandedFolder)
{
    ProjectRecord checkout = imlet("checkout", LaunchKind::command);
    // The branch is everything after refs/heads/, slashes included, so the result is
    // "feature/tabs" and not just "tabs".
    writeFile("checkout/.git/HEAD", "ref: refs/heads/feature/tabs\n");
    // The tilde form replaces the full path from imlet(), so HEAD is found only if the page
    // expands it before reading.
    checkout.projectPath = QStringLiteral("~/checkout");
    ProjectRecord plain = imlet("plain", LaunchKind::folder);
    ProjectRecord nowhere = imlet("nowhere", LaunchKind::url);
    nowhere.projectPath.clear();
    open({checkout, plain, nowhere});

    auto state = page(checkout);
    state->appeared();
    ASSERT_TRUE(waitUntil([&] { return !state->branch().isEmpty(); }));
    EXPECT_EQ(state->branch(), "feature/tabs");

    auto plainState = page(plain);
    plainState->appeared();
    EXPECT_TRUE(plainState->branch().isEmpty());

    // The reader runs on another thread while this one polls the counter, hence the atomics.
    std::atomic<int> reads{0};
    std::atomic<bool> onMain{false};
    QThread *main = QThread::currentThread();
    for (const ProjectRecord &record : {plain, nowhere}) {
        auto counted = page(record);
        counted->setBranchReader([&](const QString &) {
            // The thread is noted before the count goes up, so once the wait sees a read, onMain
            // already holds that read's answer.
            onMain = onMain || QThread::currentThread() == main;
            ++reads;
            return std::optional<QString>();
        });
        counted->appeared();
        waitUntil([&] { return reads.load() > 0; }, std::chrono::seconds(5));
    }
    EXPECT_EQ(reads.load(), 1) << "a record without a folder reads no branch";
    EXPECT_FALSE(onMain.load());
}

TEST_F(ProjectDetailStateTest, HeaderTexts)
{
    // A fixed moment keeps the relative texts stable: five minutes earlier is 14:55 the same day,
    // and one day earlier is 15:00 on 9 June.
    const QDateTime now = QDateTime(QDate(2026, 6, 10), QTime(15, 0), Qt::UTC);
    struct Row {
        const char *what;
        QString updatedAt;
        QString source;
        std::optional<QString> sessionProvider;
        bool favorite;
        QString projectPath;
        QString updated;
        QString sendError;
        QString favoriteHelp;
    };
    const QString folder = path("p");
    // The tool to send to is the session's provider if there is one, otherwise it is worked out
    // from the source, where "ChatGPT web" counts as Codex. Without a project folder the title is
    // empty, even though the source names Claude Code.
    const Row rows[] = {
        {"minutes ago, made with Codex", timestampFormatter().string(now.addSecs(-5 * 60)), "Codex", {}, false,
         folder, "Updated 5 minutes ago", "Send Error to Codex", "Add to favorites"},
        {"yesterday, ChatGPT counts as Codex", timestampFormatter().string(now.addDays(-1)), "ChatGPT web", {}, true,
         folder, "Updated yesterday", "Send Error to Codex", "Remove from favorites"},
        {"the session's tool wins over the source", timestampFormatter().string(now.addSecs(-2 * 3600)), "Codex",
         QString("claude"), false, folder, "Updated 2 hours ago", "Send Error to Claude Code", "Add to favorites"},
        {"no folder, nobody to send to", timestampFormatter().string(now.addSecs(-2 * 3600)), "Claude Code", {},
         false, QString(), "Updated 2 hours ago", QString(), "Add to favorites"},
    };
    QList<ProjectRecord> records;
    for (const Row &row : rows) {
        ProjectRecord record = imlet(QString::fromUtf8(row.what), LaunchKind::command);
        record.updatedAt = row.updatedAt;
        record.source = row.source;
        record.isFavorite = row.favorite;
        record.projectPath = row.projectPath;
        if (row.sessionProvider)
            record.sessions = QList<SessionEntry>{session(*row.sessionProvider)};
        records << record;
    }
    open(records);
    for (qsizetype i = 0; i < records.size(); ++i) {
        SCOPED_TRACE(rows[i].what);
        auto state = page(records[i]);
        // The clock is replaced before any text is read, so "Updated …" is measured from the fixed
        // moment and not from the real time.
        state->setClock([now] { return now; });
        EXPECT_EQ(state->updatedText(), rows[i].updated);
        EXPECT_EQ(state->sendErrorTitle(), rows[i].sendError);
        EXPECT_EQ(state->favoriteHelp(), rows[i].favoriteHelp);
        EXPECT_EQ(state->source(), rows[i].source);
    }
}

TEST_F(ProjectDetailStateTest, TheStarFlipsTheMarkAndKeepsTheUpdateDate)
{
    ProjectRecord app = imlet("app", LaunchKind::command);
    // A date well in the past makes any new stamp visible: starring must save the record without
    // touching it.
    app.updatedAt = QStringLiteral("2025-01-02T03:04:05.000Z");
    open({app});
    auto state = page(app);
    QSignalSpy changes(state.get(), &ProjectDetailState::projectChanged);
    state->toggleFavorite();
    EXPECT_TRUE(state->isFavorite());
    EXPECT_EQ(store->record(app.id)->updatedAt, app.updatedAt);
    // This page runs on the real clock, so only the fixed start of the text can be compared.
    EXPECT_EQ(state->updatedText().left(8), "Updated ");
    EXPECT_FALSE(changes.isEmpty());
}

// The icon keeps the last run's dot after it failed; the Output tab shows one
// only while the imlet runs.
TEST_F(ProjectDetailStateTest, TheDotsFollowARealRun)
{
    // The first script outlasts the checks made while it runs and ends only when stopped. The
    // second ends by itself with status 3, which must count as a failure and not as a stop.
    const ProjectRecord lasting = bashImlet("lasting", "echo up\nsleep 30\n");
    const ProjectRecord failing = bashImlet("failing", "echo broken >&2\nsleep 0.3\nexit 3\n");
    open({lasting, failing});

    auto state = page(lasting);
    EXPECT_FALSE(state->iconDotShown());
    // -1 stands for no dot; while a run is active the value equals runStateNumber().
    EXPECT_EQ(state->outputDotState(), -1);
    EXPECT_EQ(state->primaryActionTitle(), "Start");
    state->launch();
    // Both conditions are awaited, because the checks that follow need the run object as well as
    // the running flag.
    ASSERT_TRUE(waitUntil([&] { return state->isRunning() && state->run(); }));
    EXPECT_EQ(state->outputDotState(), state->runStateNumber());
    EXPECT_NE(state->runState(), RunState::stopped);
    EXPECT_EQ(state->primaryActionTitle(), "Stop");
    // The same call works as a toggle: on a running imlet it stops the run, matching the title
    // "Stop".
    state->launch();
    ASSERT_TRUE(waitUntil([&] { return !state->isRunning(); }));
    EXPECT_EQ(state->outputDotState(), -1);
    EXPECT_TRUE(waitUntil([&] { return !state->iconDotShown(); })) << "a stopped run leaves no dot";

    auto broken = page(failing);
    broken->launch();
    // After a failure the run object stays, so the icon can still show its dot although the Output
    // tab's is gone.
    ASSERT_TRUE(waitUntil([&] { return broken->runState() == RunState::failed; }));
    EXPECT_EQ(broken->outputDotState(), -1);
    EXPECT_TRUE(broken->iconDotShown());
    EXPECT_NE(broken->run(), nullptr);
}

// The send-error control asks whether to resume only while the imlet has a
// session its tool can resume, and follows the record as it changes.
TEST_F(ProjectDetailStateTest, ResumingIsOfferedOnlyForAResumableSession)
{
    ProjectRecord record = imlet("site", LaunchKind::command);
    SessionEntry resumable = session(QStringLiteral("claude"));
    // This replaces the "s-" id from session() with a proper UUID, the form a resumable session
    // needs.
    resumable.sessionID = QStringLiteral("0b7e7c4e-3f1a-4c55-9a0e-6f0c5d2b8e11");
    record.sessions = QList<SessionEntry>{resumable};
    open({record});
    auto state = page(record);
    EXPECT_TRUE(state->canResume());

    QSignalSpy changed(state.get(), &ProjectDetailState::projectChanged);
    // The copy keeps the record's id, so saving it updates the same entry and the open page hears
    // of it.
    ProjectRecord edited = record;
    edited.sessions = QList<SessionEntry>{session(QStringLiteral("claude"))};
    ASSERT_TRUE(store->save(edited, false, false));
    ASSERT_TRUE(waitUntil([&] { return changed.count() > 0; }));
    EXPECT_FALSE(state->canResume()) << "an id that is no UUID is never resumed";
}

} // namespace
