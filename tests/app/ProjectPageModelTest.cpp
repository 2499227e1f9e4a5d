/*
 * Checks the imlet page in two layers. The first tests feed made-up facts and a fixed time to
 * static functions and compare the exact wording, with no store or process involved. The rest run
 * the model over a real store and page state: storeWith() fills the store, pageFor() builds a page
 * and a model for one record, and changes then go through the store, through processes and through
 * ports. Where real processes are concerned the tests poll with waitUntil, while the test of the
 * refresh swaps in its own clock and timers.
 */
#include "ProjectPageModel.h"

#include "Defaults.h"
#include "EnvCheck.h"
#include "ManagedRun.h"
#include "PortScanner.h"
#include "ProjectDetailState.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/ManualClock.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace {

using Facts = ProjectPageModel::RunFacts;

// The "now" for the text functions. With it fixed, the ages in the tables do not depend on when
// the tests run.
const QDateTime kNow = QDateTime(QDate(2025, 3, 14), QTime(12, 0), QTimeZone::utc());

// The age is counted back from kNow, so live(59, 59) started 3599 seconds earlier, one second
// short of an hour.
Facts live(int minutesAgo, int secondsMore = 0)
{
    Facts facts;
    facts.hasRun = true;
    facts.isRunning = true;
    facts.state = RunState::live;
    facts.startedAt = kNow.addSecs(-minutesAgo * 60 - secondsMore);
    return facts;
}

// An empty status stands for a run that ended without an exit status to report, which reads
// differently from a status of 0.
Facts ended(RunState state, std::optional<int> status)
{
    Facts facts;
    facts.hasRun = true;
    facts.state = state;
    facts.startedAt = kNow.addSecs(-600);
    facts.exitStatus = status;
    return facts;
}

// Open ports and the port detected from the run's address are set apart from each other, so a row
// can hold a detected port that is not among the open ones.
Facts listening(QList<int> ports, std::optional<int> detected)
{
    Facts facts = live(3);
    facts.listeningPorts = std::move(ports);
    facts.detectedPort = detected;
    return facts;
}

// Five seconds old with no port yet, as a server is between its start and its first listening.
Facts runningWithoutPort()
{
    return live(0, 5);
}

// Without a folder argument the imlet has no project folder, which is a case of its own for the
// fields and banners. The ID is new with each call, so keep the returned record if the store has
// to find it again.
ProjectRecord record(LaunchKind kind, const QString &target, const QString &folder = QString())
{
    return ProjectRecord(QUuid::createUuid(), QStringLiteral("thing"), QString(), QStringLiteral("Codex"), folder,
                         LaunchAction{kind, target}, std::nullopt, std::nullopt, false, timestampNow(),
                         timestampNow());
}

// Branch, commit and dirty are passed on as given, so that a row can tell unknown from empty or
// false.
SessionEntry session(std::optional<QString> branch, std::optional<QString> commit, std::optional<bool> dirty)
{
    SessionEntry entry;
    entry.id = uuidText(QUuid::createUuid());
    entry.provider = QStringLiteral("claude");
    entry.sessionID = uuidText(QUuid::createUuid());
    entry.addedAt = timestampNow();
    entry.updatedAt = timestampNow();
    entry.summary = QStringLiteral("Made the board");
    entry.branch = std::move(branch);
    entry.commit = std::move(commit);
    entry.dirty = dirty;
    return entry;
}

// The status and port tiles over every state the tiles tell apart; each row
// is named after the slip it would catch.
TEST(ProjectPageModelTexts, StatusAndPortTilesSayHowTheRunStands)
{
    struct Row {
        const char *name;
        Facts run;
        std::optional<int> preferred;
        std::optional<int> remembered;
        const char *status;
        const char *port;
    };
    // Minutes are cut: 59 min 59 s reads "59 min", and 125 minutes read "2 h 5 min". While ports
    // are open the detected one is shown if it is among them, otherwise the first, so 8000 against
    // {5173, 5174} gives 5173. Without an open port, a preferred port goes before a remembered
    // one. A running imlet then shows dots, and a bare dash if neither port is known.
    const Row rows[] = {
        {"UnderAMinuteIsJustNow", live(0, 59), {}, {}, "Live · just now", "—"},
        {"MinutesAreCutNotRounded", live(59, 59), {}, {}, "Live · 59 min", "—"},
        {"AnHourShowsZeroMinutes", live(60), {}, {}, "Live · 1 h 0 min", "—"},
        {"HoursAndMinutes", live(125), {}, {}, "Live · 2 h 5 min", "—"},
        {"ExitStatusOfAFailure", ended(RunState::failed, 3), {}, {}, "Exited with status 3", "—"},
        {"FailureWithoutStatus", ended(RunState::failed, std::nullopt), {}, {}, "Failed", "—"},
        {"NoRunIsNotRunning", Facts{}, {}, {}, "Not running", "—"},
        {"EndedRunIsNotRunning", ended(RunState::stopped, 0), {}, {}, "Not running", "—"},
        {"DetectedAddressPicksItsPort", listening({5173, 5174}, 5174), {}, {}, "Live · 3 min", "5174"},
        {"UndetectedPortTakesTheFirst", listening({5173, 5174}, 8000), {}, {}, "Live · 3 min", "5173"},
        {"PreferredPortThatWasNotTaken", listening({5173, 5174}, 5174), 3000, {}, "Live · 3 min", "5174 · asked 3000"},
        {"PreferredPortThatWasTaken", listening({3000}, 3000), 3000, {}, "Live · 3 min", "3000"},
        {"StoppedWithPreferredPort", Facts{}, 3000, 8080, "Not running", "3000 next start"},
        {"StoppedWithRememberedPort", Facts{}, {}, 8080, "Not running", "last 8080"},
        {"RunningBeforeItsPortWithPreferred", runningWithoutPort(), 3000, 8080, "Live · just now", "3000…"},
        {"RunningBeforeItsPortWithRemembered", runningWithoutPort(), {}, 8080, "Live · just now", "…"},
        {"RunningBeforeItsPortKnowingNothing", runningWithoutPort(), {}, {}, "Live · just now", "—"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The dots and dashes in the expected text take several bytes in UTF-8, so the decoding is
        // spelled out.
        EXPECT_EQ(ProjectPageModel::statusText(row.run, kNow), QString::fromUtf8(row.status));
        EXPECT_EQ(ProjectPageModel::portText(row.run, row.preferred, row.remembered), QString::fromUtf8(row.port));
    }
}

TEST(ProjectPageModelTexts, WhichTilesEachKindOfImletShows)
{
    ProjectRecord script = record(LaunchKind::command, QStringLiteral("/p/Start.command"), QStringLiteral("/p"));
    script.preferredPort = 99999; // not a port: read as none
    Facts running = listening({4000}, 4000);
    // The Process tile takes its PID from the process group.
    running.processGroup = 4321;
    ProjectRecord file = record(LaunchKind::file, QStringLiteral("/p/notes.md"));
    // A fixed date, so "Added=Mar 14" holds on whatever day the test runs.
    file.createdAt = QStringLiteral("2025-03-14T12:00:00.000Z");

    struct Row {
        const char *name;
        ProjectRecord imlet;
        Facts run;
        QString branch;
        QStringList tiles; // "title=text"
    };
    // The same remembered port, 8080, goes to all rows. The stopped script shows "last 8080"
    // instead of "99999 next start" because ports end at 65535 and its preferred one does not
    // count. The Branch tile appears whenever a branch is given, even for an imlet that opens
    // nothing.
    const Row rows[] = {
        {"ScriptRunning", script, running, "main",
         {"Status=Live · 3 min", "Port=4000", "Branch=main", "Process=PID 4321"}},
        {"ScriptStopped", script, Facts{}, QString(), {"Status=Not running", "Port=last 8080", "Process=—"}},
        {"FileHasTypeAndDates", file, Facts{}, QString(),
         {"Type=Markdown", "Last opened=Never", "Added=Mar 14 · Codex"}},
        {"NothingWithBranchHasOnlyTheBranch", record(LaunchKind::none, QString()), Facts{}, "dev", {"Branch=dev"}},
        {"NothingOutsideGitHasNoTiles", record(LaunchKind::none, QString()), Facts{}, QString(), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QStringList shown;
        for (const ProjectPageModel::Tile &tile : ProjectPageModel::tiles(row.imlet, row.run, row.branch, 8080, kNow))
            shown << tile.title + u'=' + tile.text;
        // Compares the whole list, so a tile too many or in the wrong place fails as well.
        EXPECT_EQ(shown, row.tiles);
    }
}

TEST(ProjectPageModelTexts, InformationFieldsSayWhereTheImletLives)
{
    const QString home = QDir::homePath();
    // The folder is stored with a tilde and the target as an absolute path. Both must be brought
    // to the same form before one can be found inside the other.
    ProjectRecord inside = record(LaunchKind::command, home + "/site/Start site.command", QStringLiteral("~/site"));
    ProjectRecord outside = record(LaunchKind::file, home + "/elsewhere/page.html", home + "/site");
    // "/site2" begins with "/site", so a plain comparison of beginnings would take the page for a
    // file inside the folder and show "page.html" alone.
    ProjectRecord prefixOnly = record(LaunchKind::file, home + "/site2/page.html", home + "/site");
    ProjectRecord link = record(LaunchKind::url, QStringLiteral("https://example.org/a"));
    ProjectRecord nothing = record(LaunchKind::none, QString());
    ProjectRecord linked = record(LaunchKind::none, QString());
    linked.session = SessionReference{SessionProvider::claude, QStringLiteral("0C9B1D8E-9F0A-4B1C-8D2E-3F4A5B6C7D8E"),
                                      SessionLaunchKind::url, QStringLiteral("https://claude.ai/chat/x")};

    using Field = ProjectPageModel::InfoField;
    // Closes the list for imlets without a session reference. It has nothing to copy or reveal and
    // is the one field here marked as a plain value.
    const Field manual{"hand.point.up.left", "Session", "Manually added", std::nullopt, std::nullopt, true};
    struct Row {
        const char *name;
        ProjectRecord imlet;
        QList<Field> fields;
    };
    // The value is shortened for reading, but what is copied and revealed stays as stored, tilde
    // or absolute. A link can be copied but has no place on disk to reveal, and "Not configured"
    // offers neither.
    const Row rows[] = {
        {"ScriptInsideItsFolderIsRelative", inside,
         {Field{"folder", "Core files", "~/site", "~/site", "~/site", false},
          Field{"terminal", "Launches", "Start site.command", inside.launch.target, inside.launch.target, false},
          manual}},
        {"FileOutsideTheFolderWithTilde", outside,
         {Field{"folder", "Core files", "~/site", outside.projectPath, outside.projectPath, false},
          Field{"doc", "Launches", "~/elsewhere/page.html", outside.launch.target, outside.launch.target, false},
          manual}},
        {"FolderNameThatIsOnlyAPrefix", prefixOnly,
         {Field{"folder", "Core files", "~/site", prefixOnly.projectPath, prefixOnly.projectPath, false},
          Field{"doc", "Launches", "~/site2/page.html", prefixOnly.launch.target, prefixOnly.launch.target, false},
          manual}},
        {"LinkAsStoredNothingToReveal", link,
         {Field{"safari", "Launches", "https://example.org/a", link.launch.target, std::nullopt, false}, manual}},
        {"NothingConfiguredNothingToCopy", nothing,
         {Field{"minus.circle", "Launches", "Not configured", std::nullopt, std::nullopt, false}, manual}},
        {"SessionReferenceByProvider", linked,
         {Field{"minus.circle", "Launches", "Not configured", std::nullopt, std::nullopt, false},
          Field{"terminal", "Claude Code session", linked.session->sessionID, linked.session->sessionID, std::nullopt,
                false}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QList<Field> fields = ProjectPageModel::infoFields(row.imlet);
        // Must stop the test when the counts differ, because the loop uses one index for both
        // lists.
        ASSERT_EQ(fields.size(), row.fields.size());
        for (qsizetype i = 0; i < fields.size(); ++i) {
            // Compared member by member, with the index printed, so a failure names the exact part
            // that is off.
            EXPECT_EQ(fields[i].icon, row.fields[i].icon) << i;
            EXPECT_EQ(fields[i].title, row.fields[i].title) << i;
            EXPECT_EQ(fields[i].value, row.fields[i].value) << i;
            EXPECT_EQ(fields[i].copies, row.fields[i].copies) << i;
            EXPECT_EQ(fields[i].reveals, row.fields[i].reveals) << i;
            EXPECT_EQ(fields[i].plainValue, row.fields[i].plainValue) << i;
        }
    }
}

TEST(ProjectPageModelTexts, SessionDetailLine)
{
    // A full hash of forty characters; the line shows the first seven, 0123456.
    const QString commit = QStringLiteral("0123456789abcdef0123456789abcdef01234567");
    struct Row {
        const char *name;
        SessionEntry entry;
        const char *detail;
    };
    // The remark on uncommitted changes belongs to the commit. The last row is dirty but has no
    // commit, so it shows the provider alone, and a commit whose state is unknown gets no remark
    // either.
    const Row rows[] = {
        {"DirtyCommitSaysSo", session(QStringLiteral("main"), commit, true),
         "Claude Code · main · 0123456 + changes not yet committed"},
        {"CleanCommitIsSevenCharacters", session(QStringLiteral("main"), commit, false), "Claude Code · main · 0123456"},
        {"UnknownDirtIsClean", session(std::nullopt, commit, std::nullopt), "Claude Code · 0123456"},
        {"EmptyBranchIsLeftOut", session(QString(), std::nullopt, true), "Claude Code"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ProjectPageModel::sessionDetail(row.entry), QString::fromUtf8(row.detail));
    }
}

// The model over a real store and page state, as the overview makes it.
class ProjectPageModelTest : public ListenerSandbox
{
protected:
    // Taken down from the top: the model points to the page and the page to the store, so both go
    // while the base fixture's store is still there.
    void TearDown() override
    {
        model.reset();
        page.reset();
        ListenerSandbox::TearDown();
    }

    // The record must be in the store already, as the page is given its ID and not the record. The
    // page gets the store before that ID, and the model comes last because it reads from a page
    // that is set up. A reference from an earlier call is dead afterwards.
    ProjectPageModel &pageFor(const ProjectRecord &record)
    {
        // The next line destroys the old page, which the old model still points to, so the model
        // has to go first.
        model.reset();
        page = std::make_unique<ProjectDetailState>();
        page->setStore(store.get());
        page->setProjectID(record.id);
        model = std::make_unique<ProjectPageModel>();
        model->setPageState(page.get());
        return *model;
    }

    // Before the model, so that it outlives the timers the model takes from it.
    ManualClock clock;
    // Declared before the model, so that it is destroyed after it.
    std::unique_ptr<ProjectDetailState> page;
    std::unique_ptr<ProjectPageModel> model;
};

TEST_F(ProjectPageModelTest, WidthDecidesNarrowWideAndTheCap)
{
    ProjectRecord plain = bashImlet("plain", "exec sleep 60\n");
    ProjectRecord withSession = bashImlet("talked", "exec sleep 60\n");
    // This one entry is the whole difference between the two imlets, so differing results come
    // from it.
    withSession.sessions = QList<SessionEntry>{session(QStringLiteral("main"), std::nullopt, std::nullopt)};
    storeWith({plain, withSession});

    struct Row {
        const char *name;
        double width;
        bool session;
        bool narrow;
        bool wide;
        double cap;
    };
    // Both limits are tried from each side: 639 is narrow and 640 is not, 999 is not wide and 1000
    // is. Width alone never makes a page wide here, as the rows at 1000 and 1500 without a session
    // stay at the cap of 760. A width of 0 means not measured yet and must not pass for narrow.
    const Row rows[] = {
        {"UnmeasuredIsNeither", 0, true, false, false, 760},
        {"JustUnderTheNarrowLine", 639, false, true, false, 760},
        {"TheNarrowLineItselfIsNotNarrow", 640, false, false, false, 760},
        {"JustUnderTheWideLine", 999, true, false, false, 760},
        {"TheWideLineWithASession", 1000, true, false, true, 1100},
        {"TheWideLineWithoutSessionOrActivity", 1000, false, false, false, 760},
        {"VeryWideWithoutSessionStaysCapped", 1500, false, false, false, 760},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProjectPageModel &model = pageFor(row.session ? withSession : plain);
        model.setPageWidth(row.width);
        EXPECT_EQ(model.narrow(), row.narrow);
        EXPECT_EQ(model.wide(), row.wide);
        EXPECT_EQ(model.columnMaxWidth(), row.cap);
        // The card depends on the sessions and not on the width, so it is also there at 999 and at
        // 0.
        EXPECT_EQ(model.hasSessionCard(), row.session);
    }
}

// Seventy user-perceived characters are the limit, whatever they are made
// of: each "é" here is two code units, an e and its accent.
// Which imlets show a preview and tiles: documents and links always, a
// start script only with previews on and something to picture, folders and
// imlets that open nothing never a preview.
TEST_F(ProjectPageModelTest, PreviewAndTilesByKindAndSetting)
{
    const ProjectRecord script = bashImlet("script", "exec sleep 60\n");
    // Has the same body as the script above but no remembered port, and so nothing to take a
    // picture of.
    const ProjectRecord fresh = bashImlet("fresh", "exec sleep 60\n");
    const ProjectRecord link = record(LaunchKind::url, QStringLiteral("https://example.org"));
    const ProjectRecord file = record(LaunchKind::file, home() + "/notes.md");
    const ProjectRecord folder = record(LaunchKind::folder, home(), home());
    const ProjectRecord nothing = record(LaunchKind::none, QString());
    storeWith({script, fresh, link, file, folder, nothing});
    // Ports are remembered under the text of the imlet's ID. It is set before a model exists, so
    // that the model finds it when it is built.
    Defaults::shared().setValue(QStringLiteral("lastPorts"), QVariantMap{{uuidText(script.id), 8080}});

    struct Row {
        const char *name;
        ProjectRecord imlet;
        bool previewsOn;
        bool preview;
        bool tiles;
    };
    // The setting decides for the first script alone: it loses its preview when previews are off,
    // while the link and the document keep theirs.
    const Row rows[] = {
        {"ScriptWithARememberedPort", script, true, true, true},
        {"ScriptWithPreviewsOff", script, false, false, true},
        {"ScriptWithNothingToPicture", fresh, true, false, true},
        {"LinkEvenWithPreviewsOff", link, false, true, true},
        {"DocumentEvenWithPreviewsOff", file, false, true, true},
        {"FolderNeverPreviews", folder, true, false, true},
        {"NothingOutsideGitHasNeither", nothing, true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Written anew for each row, since the value would otherwise carry over from the row
        // before.
        Defaults::shared().setValue(QStringLiteral("showPreviews"), row.previewsOn);
        ProjectPageModel &model = pageFor(row.imlet);
        EXPECT_EQ(model.showsPreview(), row.preview);
        EXPECT_EQ(model.showsTiles(), row.tiles);
    }
}

TEST_F(ProjectPageModelTest, LongSummariesCollapseOnNarrowPagesByCharacters)
{
    // A letter and a combining accent: one character to the reader, two code units to QString.
    const QString accented = QStringLiteral("e\u0301");
    ProjectRecord imlet = bashImlet("described", "exec sleep 60\n");
    storeWith({imlet});

    struct Row {
        const char *name;
        int characters;
        double width;
        bool more;
        bool collapsed;
    };
    const Row rows[] = {
        {"SeventyShowInFull", 70, 500, false, false},
        {"SeventyOneCollapse", 71, 500, true, true},
        {"WidePagesNeverCollapse", 71, 900, false, false},
        {"UnmeasuredPagesNeverCollapse", 71, 0, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Seventy characters make 140 code units here. A limit counted in code units would already
        // fold the text at 36.
        imlet.summary = accented.repeated(row.characters);
        // The page reads the record from the store, so changing the local copy would not be
        // enough.
        ASSERT_TRUE(store->save(imlet, false, false));
        ProjectPageModel &model = pageFor(imlet);
        model.setPageWidth(row.width);
        // Even when collapsed, summary() returns the full text, so 71 characters give 142 units;
        // the folding is left to the view.
        EXPECT_EQ(model.summary().size(), row.characters * 2);
        EXPECT_EQ(model.showsMoreButton(), row.more);
        EXPECT_EQ(model.descriptionCollapsed(), row.collapsed);
        if (row.more) {
            model.toggleDescription();
            EXPECT_FALSE(model.descriptionCollapsed()) << "More shows it all";
            EXPECT_TRUE(model.showsMoreButton()) << "and Less stays to fold it again";
            // At 900 the text would be shown in full anyway. The choice is kept apart from the
            // width, so narrowing the page again would not undo it.
            model.setPageWidth(900);
            EXPECT_TRUE(model.showFullDescription()) << "widening keeps the choice";
        }
    }
}

TEST_F(ProjectPageModelTest, FolderMissingBannerNamesTheFolderWithTilde)
{
    // The same missing folder in two spellings; the banner has to read alike for both.
    ProjectRecord tilde = record(LaunchKind::folder, QStringLiteral("~/projects/gone"), QStringLiteral("~/projects/gone"));
    ProjectRecord absolute = record(LaunchKind::folder, home() + "/projects/gone", home() + "/projects/gone");
    ProjectRecord none = record(LaunchKind::url, QStringLiteral("https://example.org"));
    storeWith({tilde, absolute, none});

    const QString text = "Nothing is at ~/projects/gone anymore. If the project moved, point Imlet to its new folder.";
    for (const ProjectRecord &each : {tilde, absolute}) {
        SCOPED_TRACE(each.projectPath.toStdString());
        ProjectPageModel &model = pageFor(each);
        EXPECT_TRUE(model.folderMissing());
        EXPECT_EQ(model.folderMissingText(), text);
    }
    // An empty path must be told apart from one that leads nowhere, or web links would show the
    // banner.
    EXPECT_FALSE(pageFor(none).folderMissing()) << "no folder is no missing folder";

    // A dangling link where the folder was is still no folder.
    QDir().mkpath(path("projects"));
    // Something does lie at the path now, but following it ends nowhere, so looking at the entry
    // alone would hide the banner.
    ASSERT_EQ(::symlink("/nonexistent/target", path("projects/gone").toLocal8Bit().constData()), 0);
    EXPECT_TRUE(pageFor(tilde).folderMissing());
    // Removes the link itself. While it lies there, the folder cannot be made under the same name.
    QFile::remove(path("projects/gone"));
    QDir().mkpath(path("projects/gone"));
    EXPECT_FALSE(pageFor(tilde).folderMissing());
}

TEST_F(ProjectPageModelTest, OutsideRunBannerSaysWhoStartedItUnlessItRunsHere)
{
    // Has to exist before openOutside() is called, since the addresses it collects are what the
    // test compares.
    RecordingOpener opener;
    const ProjectRecord imlet = bashImlet("outside", "exec sleep 60\n");
    storeWith({imlet});
    ProjectPageModel &model = pageFor(imlet);
    EXPECT_FALSE(model.outsideShown());

    struct Row {
        const char *name;
        std::optional<QString> startedFrom;
        const char *text;
    };
    // Without a known starter the text names the two likely ones instead of leaving a gap.
    const Row rows[] = {
        {"KnownStarter", QStringLiteral("Ghostty"),
         "Started from Ghostty on :4321. Imlet can't show its output until it runs here."},
        {"UnknownStarter", std::nullopt,
         "Started in a terminal or by an AI tool on :4321. Imlet can't show its output until it runs here."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The one model stays in use throughout, so the banner has to follow the store's changes
        // by itself.
        store->setOutsideRuns({{imlet.id, OutsideRun{4242, 4242, 4321, QStringLiteral("node"), row.startedFrom}}});
        EXPECT_TRUE(model.outsideShown());
        EXPECT_EQ(model.outsideText(), QString::fromUtf8(row.text));
    }
    model.openOutside();
    // The address is made from the outside run's port, 4321.
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("http://localhost:4321/")});

    store->open(imlet, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(imlet.id); }));
    // The outside run is still set at this point, so the banner goes because the imlet runs here
    // and not because the other run ended.
    EXPECT_FALSE(model.outsideShown()) << "a copy running here hides the banner";
}

TEST_F(ProjectPageModelTest, FailedRunBannerWithItsReasonHintAndSendControl)
{
    // Writes a harmless line to the output, then the error line to stderr, and ends with 3. The
    // banner has to pick the error as its reason, and the Status tile has to show the 3.
    const QByteArray body = "echo 'starting up'\necho \"Error: Cannot find module 'express'\" >&2\nexit 3\n";
    ProjectRecord inFolder = bashImlet("broken", body);
    // Names settings without a matching .env file, which gives the store something to report as
    // missing.
    writeFile("projects/broken/.env.example", "API_KEY=\nPORT=3000\n");
    ProjectRecord noFolder = bashImlet("homeless", body);
    writeFile("projects/homeless/.env.example", "API_KEY=\n");
    // The example file is on disk for this imlet too, but without a project folder in the record
    // there is nowhere to look for it, so neither the hint nor the send control may appear.
    noFolder.projectPath.clear();
    storeWith({inFolder, noFolder});

    struct Row {
        const char *name;
        ProjectRecord imlet;
        bool hint;
        bool send;
    };
    const Row rows[] = {
        {"WithFolderHintAndSend", inFolder, true, true},
        {"WithoutFolderOnlyShowOutput", noFolder, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProjectPageModel &model = pageFor(row.imlet);
        EXPECT_FALSE(model.failureShown());
        store->open(row.imlet, false);
        // The banner comes once the script has ended and the store has noticed, so its arrival is
        // polled for.
        ASSERT_TRUE(waitUntil([&] { return model.failureShown(); }));
        EXPECT_EQ(model.failureReason(), "Error: Cannot find module 'express'");
        EXPECT_EQ(model.tileTexts().value("Status").toString(), "Exited with status 3");
        EXPECT_EQ(model.sendErrorShown(), row.send);
        if (row.hint) {
            const std::optional<EnvCheck::Report> report = store->envReport(row.imlet);
            ASSERT_TRUE(report);
            // Compared with the store's own report, so that its wording is checked in one place.
            EXPECT_EQ(model.envHint(), report->message());
            EXPECT_EQ(model.envHelp(), "Imlet compared the setting names in .env.example with the project's .env "
                                       "files. It never reads or sends the values.");
        } else {
            EXPECT_EQ(model.envHint(), QString());
        }
        model.showOutput();
        // Looks at the page state and not at the model, because the tab is shared through the
        // page.
        EXPECT_EQ(page->tab(), DetailTab::output);
    }
}

// Another program takes the port a stopped imlet last listened on: the line
// comes with the next sample, Review hands the store the conflict, and both
// go once the program has.
TEST_F(ProjectPageModelTest, PortClashLineFollowsARealListener)
{
    // Chosen at run time, so that a program already running on the machine does not hold it.
    const int port = freeLoopbackPort();
    const ProjectRecord imlet = bashImlet("waiting", kServeOnPort);
    storeWith({imlet});
    // The imlet has no preferred port, so the remembered one is the only port the watch can go by.
    Defaults::shared().setValue(QStringLiteral("lastPorts"), QVariantMap{{uuidText(imlet.id), port}});
    ProjectPageModel &model = pageFor(imlet);
    // The key is made of the ID, whether the imlet runs, and the preferred port, with 0 for none.
    // A change in one of the three is what starts the watch anew.
    EXPECT_EQ(model.currentClashKey(), uuidText(imlet.id) + "-false-0") << "no preferred port";
    EXPECT_FALSE(model.clashShown());

    const pid_t holder = listen(port, QStringLiteral("elsewhere"));
    ASSERT_GT(holder, 0);
    // Samples are five seconds apart, so six leave room for the next one.
    ASSERT_TRUE(waitUntil([&] { return model.clashShown(); }, std::chrono::seconds(6)));
    EXPECT_EQ(model.clashText(), QStringLiteral("Port %1 is in use by python3 (PID %2)").arg(port).arg(holder));

    model.reviewPortClash();
    ASSERT_TRUE(store->portConflict());
    EXPECT_EQ(store->portConflict()->port, port);
    EXPECT_EQ(store->portConflict()->project.id, imlet.id);
    // Cleared here, or the last check would find this conflict and not the result of the second
    // review.
    store->setPortConflict(std::nullopt);

    ::kill(holder, SIGTERM);
    // Waits for the port itself first. The six seconds for the model then begin when there is
    // something new to see, and do not include the time the program takes to end.
    ASSERT_TRUE(waitUntil([&] { return !PortScanner::holder(port); }));
    EXPECT_TRUE(waitUntil([&] { return !model.clashShown(); }, std::chrono::seconds(6)));
    model.reviewPortClash();
    // The review has to go by the present state; a clash that is over must not open a conflict.
    EXPECT_FALSE(store->portConflict()) << "nothing to review once the port is free";
}

// A change of the preferred port is a new task: it samples at once instead
// of waiting out the old one's five seconds.
TEST_F(ProjectPageModelTest, ANewPortRestartsTheWatchAtOnce)
{
    const int taken = freeLoopbackPort();
    const pid_t holder = listen(taken, QStringLiteral("elsewhere"));
    ASSERT_GT(holder, 0);
    // It never listens itself, so it can run while the port is taken.
    ProjectRecord imlet = bashImlet("moving", "exec sleep 60\n", freeLoopbackPort());
    storeWith({imlet});
    ProjectPageModel &model = pageFor(imlet);
    EXPECT_FALSE(model.clashShown());

    int asked = 0;
    // Counts the lookups and passes them on to the store, so the model still works with real
    // answers.
    model.setHolderLookup([&](int port, const QUuid &id) {
        ++asked;
        return store->portHolderDescription(port, id);
    });
    // Setting the lookup may itself cause a sample, so counting starts again just before the
    // change.
    asked = 0;
    imlet.preferredPort = taken;
    ASSERT_TRUE(store->save(imlet, false, false));
    // There is no wait between the save and this check: the sample has to happen within the save,
    // and exactly once.
    EXPECT_EQ(asked, 1);
    EXPECT_TRUE(model.clashShown());
    EXPECT_EQ(model.currentClashKey(), uuidText(imlet.id) + "-false-" + QString::number(taken));

    // Starting hides the line at once, and the new task's first sample
    // forgets the clash.
    store->open(imlet, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(imlet.id); }));
    EXPECT_FALSE(model.clashShown());
    // The imlet now runs, so the middle part of the key has turned from false to true, which ends
    // the old watch and starts a new one.
    EXPECT_EQ(model.currentClashKey(), uuidText(imlet.id) + "-true-" + QString::number(taken));
    // clashShown() could be false just because the imlet runs. This asks for the clash itself,
    // which must be forgotten, or the line would come back with old facts after a stop.
    EXPECT_FALSE(model.portClash());
}

// A live run's minutes move with the 30-second refresh, so they are never
// more than half a minute behind and do not change in between.
TEST_F(ProjectPageModelTest, TheStatusTileFollowsTheRefresh)
{
    const int port = freeLoopbackPort();
    const ProjectRecord imlet = bashImlet("ticking", kServeOnPort, port);
    storeWith({imlet});
    store->open(imlet, false);
    // The run must be live before its start time is taken and the model is built.
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(imlet.id, port); }));
    ProjectPageModel &model = pageFor(imlet);
    // Used as the zero of the manual clock, so that the run's age equals the time advanced and
    // nothing else.
    const QDateTime started = store->run(imlet.id)->startedAt();
    // From here on refreshes come from the manual clock, which moves only through advance(), so
    // the real time the test takes does not show in the minutes.
    model.setTimerMaker(clock.timers());
    // Both the timers and the time of day have to come from the same clock; replacing one alone
    // would let refresh and age drift apart.
    model.setClock([&] { return started.addMSecs(clock.now().count()); });
    const auto status = [&] { return model.tileTexts().value("Status").toString(); };
    EXPECT_EQ(status(), "Live · just now");

    // Passes the refreshes at 30 and 60 seconds; at the second one the run is exactly one minute
    // old.
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(status(), "Live · 1 min");
    // Brings the age to 119 seconds, one short of both the second minute and the next refresh.
    clock.advance(std::chrono::seconds(59));
    EXPECT_EQ(status(), "Live · 1 min") << "the last refresh was at 90 seconds";
    // At 120 seconds the refresh and the full second minute fall together, so the tile moves at
    // once.
    clock.advance(std::chrono::seconds(1));
    EXPECT_EQ(status(), "Live · 2 min");
}

}
