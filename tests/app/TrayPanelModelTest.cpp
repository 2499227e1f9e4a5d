/*
 * Checks what the tray panel shows and does, in two halves. The first writes records to a
 * registry, starts a store of real bash scripts on it and reads the sections, rows and port
 * conflicts that TrayPanelModel derives from it. Processes start and end in their own time, so
 * those tests poll with waitUntil before they compare. The second half needs no store: it joins
 * the model to a KeepAwake whose time and timers come from a manual clock, so hours pass in one
 * call. In both halves the model is destroyed before the object it points to.
 */
#include "TrayPanelModel.h"

#include "Defaults.h"
#include "KeepAwake.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "SleepInhibitor.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ListenerSandbox.h"
#include "support/ManualClock.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Makes a record that opens a web address built from its name. It has no process to start, which
// is why the tests use it for rows that can never be running.
ProjectRecord link(const QString &name, const QString &summary = {}, bool favorite = false)
{
    ProjectRecord record(QUuid::createUuid(), name, summary, QStringLiteral("Other"), QString(),
                         LaunchAction{LaunchKind::url, QStringLiteral("https://example.com/") + name}, std::nullopt,
                         std::nullopt, favorite, QStringLiteral("2025-03-01T09:00:00.000Z"),
                         QStringLiteral("2025-03-01T09:00:00.000Z"));
    return record;
}

// Works on a copy that keeps the id, so the result still stands for the same imlet in the store.
ProjectRecord favorite(ProjectRecord record)
{
    record.isFavorite = true;
    return record;
}

QStringList namesOf(const QList<ProjectRecord> &records)
{
    QStringList names;
    for (const ProjectRecord &record : records)
        names << record.name;
    return names;
}

// What the panel shows: each section's title and its rows' names.
QStringList shown(const TrayPanelModel &model)
{
    QStringList lines;
    for (const QVariant &section : model.sections()) {
        const QVariantMap map = section.toMap();
        QStringList rows;
        for (const QVariant &row : map.value("rows").toList())
            rows << row.toMap().value("name").toString();
        // Rows and the section's empty text are joined with nothing between them, which reads well
        // as long as one of the two is empty: "Results: " and "No matches" give "Results: No
        // matches".
        lines << map.value("title").toString() + ": " + rows.join(", ") + map.value("emptyText").toString();
    }
    // The text for a panel without sections comes as a line of its own, without a title.
    if (!model.emptyText().isEmpty())
        lines << model.emptyText();
    return lines;
}

// The panel over a started store of real `#!/bin/bash` imlets.
class TrayPanelModelTest : public ListenerSandbox
{
protected:
    void TearDown() override
    {
        // The model holds a plain pointer to the store, so it goes before the base class clears
        // up.
        model.reset();
        ListenerSandbox::TearDown();
    }

    // The store lists the newest change first: the records are stamped so
    // that its order is the order given.
    TrayPanelModel &panelOver(QList<ProjectRecord> records)
    {
        // Each record is stamped a minute before the one ahead of it: index 0 gets 12:00 and index
        // 2 gets 11:58. The list is a copy, so the caller's records keep their old stamps and the
        // tests compare ids and names.
        const QDateTime newest = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
        for (qsizetype i = 0; i < records.size(); ++i)
            records[i].updatedAt = timestampFormatter().string(newest.addSecs(-60 * i));
        storeWith(records);
        model = std::make_unique<TrayPanelModel>();
        model->setStore(store.get());
        return *model;
    }

    // Returns false if the run is never seen running in time. It suits scripts that stay up; one
    // that exits at once can be over between two polls.
    bool startAndWait(const ProjectRecord &record)
    {
        store->open(record, false);
        return waitUntil([&] { return store->isRunning(record.id); });
    }

    // Reads the record from the store again on each call, so the values follow its present state.
    // An id the store doesn't know gives an empty map, whose values read as empty text and false.
    QVariantMap row(const QUuid &id) const
    {
        const std::optional<ProjectRecord> record = store->record(id);
        return record ? model->rowValues(*record) : QVariantMap();
    }

    std::unique_ptr<TrayPanelModel> model;
};

TEST_F(TrayPanelModelTest, RunningAndFavoritesInTheStoresOrderAndARunMovesBetweenThem)
{
    // With exec, sleep takes the place of the shell, so the process that was started is the one
    // that has to be stopped.
    const ProjectRecord server = favorite(bashImlet("server", "exec sleep 60\n"));
    const ProjectRecord worker = bashImlet("worker", "exec sleep 60\n");
    const ProjectRecord docs = link("docs", {}, true);
    const ProjectRecord tool = favorite(bashImlet("tool", "exec sleep 60\n"));
    const ProjectRecord other = link("other");
    TrayPanelModel &panel = panelOver({server, worker, docs, tool, other});

    // There is no Running section while nothing runs, and worker and other, which are neither
    // running nor favourites, appear nowhere.
    EXPECT_EQ(shown(panel), QStringList{"Favorites: server, docs, tool"});
    EXPECT_TRUE(panel.liveText().isEmpty());
    EXPECT_EQ(namesOf(panel.startableFavorites()), (QStringList{"server", "tool"})) << "a link is not started";

    ASSERT_TRUE(startAndWait(worker));
    // Attached after the worker has started, so the count covers changes from here on.
    QSignalSpy changes(&panel, &TrayPanelModel::listsChanged);
    ASSERT_TRUE(startAndWait(server));
    EXPECT_GE(changes.count(), 1);
    EXPECT_EQ(shown(panel), (QStringList{"Running: server, worker", "Favorites: docs, tool"}))
        << "a running favourite is under Running only, in the store's order";
    EXPECT_EQ(panel.liveText(), "2 live");
    EXPECT_EQ(namesOf(panel.startableFavorites()), QStringList{"tool"});

    // Stopping the server puts it back at the head of the favourites, its place in the store,
    // rather than at their end.
    store->stop(server.id);
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(server.id); }));
    EXPECT_EQ(shown(panel), (QStringList{"Running: worker", "Favorites: server, docs, tool"}));
    EXPECT_EQ(panel.liveText(), "1 live");
}

TEST_F(TrayPanelModelTest, NothingRunningAndNoFavouriteAsksForAStar)
{
    TrayPanelModel &panel = panelOver({link("docs"), bashImlet("worker", "exec sleep 60\n")});
    // With no run and no favourite there are no sections at all, just the one hint.
    EXPECT_EQ(shown(panel), QStringList{"Star an imlet to keep it here."});
    EXPECT_TRUE(panel.liveText().isEmpty());
    EXPECT_FALSE(panel.showsStartFavorites());
}

TEST_F(TrayPanelModelTest, SearchFindsNameOrSummaryAsTypedAndShowsAtMostEight)
{
    QList<ProjectRecord> records{link("webapp"), link("Notes", "a wiki for the team"), link("my site"),
                                 favorite(link("starred"))};
    // Padding to two digits gives "batch 01" to "batch 20", more than twice what the results show
    // at once.
    for (int i = 1; i <= 20; ++i)
        records << link(QStringLiteral("batch %1").arg(i, 2, 10, QChar('0')));
    TrayPanelModel &panel = panelOver(records);

    struct Row {
        const char *catches;
        QString query;
        QStringList shown;
    };
    // For the single space, webapp and starred don't match. Notes matches through its summary and
    // my site through its name, which leaves six of the eight places for batches.
    const Row rows[] = {
        {"capitals find a name in lower case", "WEB", {"Results: webapp"}},
        {"a summary alone is enough", "wiki", {"Results: Notes"}},
        {"one space is a query, not trimmed to nothing", " ", {"Results: Notes, my site, batch 01, batch 02, "
                                                               "batch 03, batch 04, batch 05, batch 06"}},
        {"only the first eight in the store's order", "batch", {"Results: batch 01, batch 02, batch 03, batch 04, "
                                                                "batch 05, batch 06, batch 07, batch 08"}},
        {"the whole query is contained, not its words", "site my", {"Results: No matches"}},
        {"nothing found", "zzz", {"Results: No matches"}},
        {"clearing the query brings the sections back", "", {"Favorites: starred"}},
    };
    // The rows share one panel and build on each other: the last one shows that an empty query
    // undoes the search left by the row before it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        panel.setQuery(row.query);
        EXPECT_EQ(shown(panel), row.shown);
    }
    panel.setQuery("batch");
    EXPECT_EQ(panel.searchResults().size(), 20) << "the limit is the view's, the search finds all";
}

TEST_F(TrayPanelModelTest, ARowsSubtitleAddressAndPillFollowItsRun)
{
    const int port = freeLoopbackPort();
    const ProjectRecord site = bashImlet("site", kServeOnPort, port);
    const ProjectRecord broken = bashImlet("broken", "echo failing\nexit 3\n");
    const ProjectRecord stopped = bashImlet("stopped", "exec sleep 60\n");
    const ProjectRecord docs = link("docs");
    ProjectRecord nothing = link("nothing");
    // Replaces the web address, leaving a record with nothing to launch; its row then has the
    // category App and no pill.
    nothing.launch = LaunchAction::none();
    panelOver({site, broken, stopped, docs, nothing});

    ASSERT_TRUE(startAndWait(stopped));
    store->stop(stopped.id);
    // This script exits with 3 at once, so the wait looks for a run that exists and has ended.
    // Waiting for it to be running could miss it.
    store->open(broken, false);
    ASSERT_TRUE(waitUntil([&] {
        const ManagedRun *run = store->run(broken.id);
        return run && !run->isRunning();
    }));
    // Running isn't enough for the address: it stays empty until the listening port has been
    // found, hence the second wait.
    ASSERT_TRUE(startAndWait(site));
    ASSERT_TRUE(waitUntil([&] { return !row(site.id).value("address").toString().isEmpty(); }))
        << "a served address shows once the run has found it";
    // stop() was only a request; the row shows its final state once the process has ended.
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(stopped.id); }));

    struct Row {
        const char *catches;
        QUuid id;
        QString subtitle;
        bool warns;
        QString addressText;
        bool pillShown;
        QString pillTitle;
    };
    // Two imlets have ended, but only the one that exited with 3 by itself warns. The one ended by
    // stop() goes back to its category.
    const Row rows[] = {
        {"a running imlet has no subtitle, its port and Stop", site.id, "", false, QStringLiteral(":%1").arg(port),
         true, "Stop"},
        {"a run that failed by itself warns", broken.id, "Last run failed", true, "", true, "Start"},
        {"a run the user stopped shows the category", stopped.id, "App", false, "", true, "Start"},
        {"a link opens", docs.id, "Link", false, "", true, "Open"},
        {"nothing to launch: no pill", nothing.id, "App", false, "", false, ""},
    };
    for (const Row &expected : rows) {
        SCOPED_TRACE(expected.catches);
        // Read afresh for each expected row, after the waits above have settled all three runs.
        const QVariantMap values = row(expected.id);
        EXPECT_EQ(values.value("subtitle").toString(), expected.subtitle);
        EXPECT_EQ(values.value("subtitleWarns").toBool(), expected.warns);
        EXPECT_EQ(values.value("addressText").toString(), expected.addressText);
        EXPECT_EQ(values.value("pillShown").toBool(), expected.pillShown);
        EXPECT_EQ(values.value("pillTitle").toString(), expected.pillTitle);
    }
    EXPECT_EQ(row(site.id).value("addressHelp").toString(), "Open " + row(site.id).value("address").toString());
    EXPECT_EQ(row(site.id).value("openHelp").toString(), "Open site in Imlet");

    RecordingOpener opener;
    model->openAddress(row(site.id).value("address").toString());
    // Must not reach the opener, so exactly one address is recorded, the one with the site's port.
    model->openAddress("file:///etc/passwd");
    ASSERT_EQ(opener.opened.size(), 1) << "only a web address goes to the desktop";
    EXPECT_EQ(opener.opened.first().port(), port);
}

TEST_F(TrayPanelModelTest, ThePillStartsAStoppedImletAndStopsARunningOne)
{
    const ProjectRecord worker = bashImlet("worker", "echo started > started.txt\nexec sleep 60\n");
    panelOver({worker});

    // The same call starts or stops, depending on whether the imlet is running at that moment.
    model->toggle(uuidText(worker.id));
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(worker.id); })) << store->errorMessage().toStdString();
    // The file proves that the script itself got under way. Its relative path lands in the imlet's
    // own project folder.
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(path("projects/worker/started.txt")); }));

    model->toggle(uuidText(worker.id));
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(worker.id); }));
    EXPECT_EQ(row(worker.id).value("subtitle").toString(), "App") << "a stop the user asked for is no failure";

    // Neither a text that is no id nor an id without a record may have an effect; the stopped
    // worker has to stay stopped.
    model->toggle(QStringLiteral("not an id"));
    model->toggle(uuidText(QUuid::createUuid()));
    EXPECT_FALSE(store->isRunning(worker.id));
}

TEST_F(TrayPanelModelTest, StartFavoritesShowsEveryPortConflictOneAfterAnother)
{
    const int firstPort = freeLoopbackPort();
    // The first port is occupied before another free one is asked for; otherwise both calls could
    // return the same number.
    ASSERT_GT(listen(firstPort, "elsewhere/one"), 0);
    const int secondPort = freeLoopbackPort();
    ASSERT_GT(listen(secondPort, "elsewhere/two"), 0);
    const ProjectRecord first = favorite(bashImlet("first", kServeOnPort, firstPort));
    const ProjectRecord free = favorite(bashImlet("free", "echo started > started.txt\nexec sleep 60\n"));
    const ProjectRecord second = favorite(bashImlet("second", kServeOnPort, secondPort));
    const ProjectRecord plain = bashImlet("plain", "echo started > started.txt\nexec sleep 60\n");
    // The order matters: a conflict, a favourite that can start, a second conflict, then an imlet
    // that is no favourite.
    panelOver({first, free, second, plain});
    ASSERT_TRUE(model->showsStartFavorites());

    model->startFavorites();
    // Asserted rather than expected, because the next lines read through the optional, which must
    // not be empty.
    ASSERT_TRUE(store->portConflict());
    EXPECT_EQ(store->portConflict()->project.id, first.id);
    EXPECT_EQ(store->portConflict()->port, firstPort);
    // Of three favourites, one conflict is on show, one waits behind it and one could start, so
    // the waiting count is 1.
    EXPECT_EQ(model->waitingFavorites(), 1);
    EXPECT_TRUE(waitUntil([&] { return store->isRunning(free.id); })) << "a favourite without a conflict starts";
    EXPECT_FALSE(store->isRunning(plain.id)) << "only favourites";

    // The user closes the first sheet: the second conflict takes its place.
    store->setPortConflict(std::nullopt);
    // The next conflict may be raised a little after the first is cleared, so the test polls for
    // it.
    ASSERT_TRUE(waitUntil([&] { return store->portConflict().has_value(); }));
    EXPECT_EQ(store->portConflict()->project.id, second.id);
    EXPECT_EQ(store->portConflict()->port, secondPort);
    EXPECT_EQ(model->waitingFavorites(), 0);

    store->setPortConflict(std::nullopt);
    // Lets the event loop run for a moment, so that a conflict raised late would still be seen.
    QTest::qWait(50);
    EXPECT_FALSE(store->portConflict()) << "each conflict is shown once";
    EXPECT_FALSE(store->isRunning(first.id));
    EXPECT_FALSE(store->isRunning(second.id));
}

TEST_F(TrayPanelModelTest, AWaitingFavouriteThatWasStartedMeanwhileIsLeftAlone)
{
    const int firstPort = freeLoopbackPort();
    ASSERT_GT(listen(firstPort, "elsewhere/one"), 0);
    const int secondPort = freeLoopbackPort();
    const pid_t holder = listen(secondPort, "elsewhere/two");
    // The negated number is later given to kill(), which then signals the whole process group.
    // With 0 that would be the test's own group, so the test must end here if no listener started.
    ASSERT_GT(holder, 0);
    const ProjectRecord first = favorite(bashImlet("first", kServeOnPort, firstPort));
    const ProjectRecord second = favorite(bashImlet("second", kServeOnPort, secondPort));
    panelOver({first, second});

    model->startFavorites();
    ASSERT_EQ(model->waitingFavorites(), 1);
    // Its holder goes and the user starts it by hand before closing the sheet.
    ::kill(-holder, SIGTERM);
    // The port is free only once the holder has really ended, so opening is tried again on each
    // poll until the imlet runs.
    ASSERT_TRUE(waitUntil([&] {
        store->open(second, false);
        return store->isRunning(second.id);
    }));
    // Closing the first sheet brings up the turn of the second favourite. It is already running,
    // so it leaves the queue without a conflict being shown.
    store->setPortConflict(std::nullopt);
    ASSERT_TRUE(waitUntil([&] { return model->waitingFavorites() == 0; }));
    EXPECT_FALSE(store->portConflict());
}

TEST_F(TrayPanelModelTest, TheButtonsAskTheApplication)
{
    const ProjectRecord docs = link("docs", {}, true);
    TrayPanelModel &panel = panelOver({docs});
    QSignalSpy opens(&panel, &TrayPanelModel::openAppRequested);
    QSignalSpy quits(&panel, &TrayPanelModel::quitRequested);

    // A known row asks for the application with that id and openApp() asks with an empty text. The
    // unknown id emits nothing, so the two signals sit at positions 0 and 1.
    panel.openRow(uuidText(docs.id));
    panel.openApp();
    panel.openRow(uuidText(QUuid::createUuid()));
    panel.quit();

    ASSERT_EQ(opens.count(), 2) << "a row of no imlet opens nothing";
    EXPECT_EQ(opens.at(0).at(0).toString(), uuidText(docs.id));
    EXPECT_EQ(opens.at(1).at(0).toString(), QString());
    EXPECT_EQ(quits.count(), 1);
}

// Answers at once, as a desktop that grants every inhibitor.
class GrantingInhibitor : public SleepInhibitor
{
public:
    void hold() override
    {
        // Emits only on a real change, and after the flag is set, so a listener that asks isHeld()
        // gets the new answer. release() mirrors this.
        if (!held) {
            held = true;
            emit heldChanged();
        }
    }
    void release() override
    {
        if (held) {
            held = false;
            emit heldChanged();
        }
    }
    bool isHeld() const override { return held; }
    bool held = false;
};

class TrayPanelKeepAwakeTest : public Sandbox
{
protected:
    QDateTime now() const
    {
        // A fixed start plus the time the manual clock has counted: 09:26 at first, 10:26 after an
        // advance of 3600 seconds.
        return QDateTime(QDate(2026, 3, 14), QTime(9, 26), Qt::UTC).addMSecs(clock.now().count());
    }
    void make()
    {
        // The current time and the timers come from the same manual clock, so a timer falls due
        // exactly when now() reaches its end.
        keepAwake.emplace(inhibitor, Defaults::shared(), [this] { return now(); }, clock.timers());
        model.emplace();
        model->setClock([this] { return now(); });
        model->setKeepAwake(&*keepAwake);
    }
    void TearDown() override
    {
        // The model points to the KeepAwake object, which in turn uses the fixture's inhibitor and
        // clock; they are taken down in that order.
        model.reset();
        keepAwake.reset();
        Sandbox::TearDown();
    }
    static QString shortTime(const QDateTime &at)
    {
        // Formats with the machine's locale and time zone, so the expected text is computed
        // instead of written out as a fixed time.
        return QLocale().toString(at.toLocalTime().time(), QLocale::ShortFormat);
    }

    ManualClock clock;
    GrantingInhibitor inhibitor;
    std::optional<KeepAwake> keepAwake;
    std::optional<TrayPanelModel> model;
};

TEST_F(TrayPanelKeepAwakeTest, TheRowFollowsTheChoiceTheSettingAndTheRuns)
{
    // The numbers passed to chooseKeepAwake() are positions in this list: 0 is Off and 3 is Until
    // I Turn It Off.
    ASSERT_EQ(TrayPanelModel::keepAwakeChoices(),
              (QStringList{"Off", "For 1 Hour", "For 4 Hours", "Until I Turn It Off"}));
    struct Row {
        const char *catches;
        bool setting;
        bool appsRunning;
        int choice;
        bool filled;
        QString label;
        QString status; // "until+N": "Until " and the time N seconds from now
    };
    // Filled tells whether the computer is kept awake for whatever reason, while the label follows
    // the manual choice alone. That is why runs with the setting on give a filled row labelled
    // Off.
    const Row rows[] = {
        {"off with the setting on", true, false, 0, false, "Off", "Turns on while imlets run"},
        {"off with the setting off", false, false, 0, false, "Off", "Off"},
        {"only runs keep it awake: the label stays Off", true, true, 0, true, "Off", "On while imlets run"},
        {"runs with the setting off keep nothing awake", false, true, 0, false, "Off", "Off"},
        {"for an hour", false, false, 1, true, "On", "until+3600"},
        {"for four hours while runs run", true, true, 2, true, "On", "until+14400"},
        {"until turned off", false, false, 3, true, "On", "Until you turn it off"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        // The setting is stored before the objects are built, so they start out with it.
        Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), row.setting);
        make();
        keepAwake->setAppsRunning(row.appsRunning);
        model->chooseKeepAwake(row.choice);
        EXPECT_EQ(model->keepAwakeFilled(), row.filled);
        EXPECT_EQ(model->keepAwakeLabel(), row.label);
        QString status = row.status;
        // The six characters of "until+" are cut off and the rest read as seconds: "until+14400"
        // becomes the time four hours on, 13:26 UTC in local form.
        if (status.startsWith("until+"))
            status = "Until " + shortTime(now().addSecs(status.mid(6).toInt()));
        EXPECT_EQ(model->keepAwakeStatus(), status);
    }
}

TEST_F(TrayPanelKeepAwakeTest, AnHourThatHasPassedFallsBackToTheSetting)
{
    // With the setting off, nothing else can keep the computer awake once the hour is over.
    Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), false);
    make();
    QSignalSpy changes(&*model, &TrayPanelModel::keepAwakeStateChanged);
    model->chooseKeepAwake(1);
    EXPECT_EQ(model->keepAwakeStatus(), "Until " + shortTime(now().addSecs(3600)));
    EXPECT_GE(changes.count(), 1);

    // Cleared so that the next count covers the end of the hour and not the choice that began it.
    changes.clear();
    clock.advance(3600s);
    EXPECT_GE(changes.count(), 1) << "the panel hears the end";
    EXPECT_FALSE(model->keepAwakeFilled());
    EXPECT_EQ(model->keepAwakeLabel(), "Off");
    EXPECT_EQ(model->keepAwakeStatus(), "Off");

    // No new choice is made: the status has to follow the stored setting when it is next read.
    Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), true);
    EXPECT_EQ(model->keepAwakeStatus(), "Turns on while imlets run");

    // Choice 0 ends even the choice without a time limit. 7 lies outside the four choices, so the
    // mode stays as it was.
    model->chooseKeepAwake(3);
    model->chooseKeepAwake(0);
    EXPECT_EQ(keepAwake->manualMode(), KeepAwake::Mode::off);
    model->chooseKeepAwake(7);
    EXPECT_EQ(keepAwake->manualMode(), KeepAwake::Mode::off) << "no such choice changes nothing";
}

} // namespace
