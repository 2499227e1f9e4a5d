/*
 * Drives a real store against a registry file in a sandboxed home and checks what its user-facing
 * actions start, open, show, report or save. A test builds records in memory, hands them to
 * storeWith, which writes them and starts a store on that file, then calls an action and reads the
 * outcome from the store, from real processes or from the recorders that stand in for the desktop.
 * Scripts run as real process groups in real time, while some restart tests swap the store's own
 * waits onto a hand-moved clock, so those tests must wait for a process first and advance the
 * clock after. Settings and the process environment are shared by all tests here, so a test that
 * depends on a key clears it before use.
 */
#include "RegistryStore.h"

#include "Defaults.h"
#include "ManagedRun.h"
#include "RunState.h"
#include "Timestamp.h"
#include "support/FakeApps.h"
#include "support/FreePort.h"
#include "support/ManualClock.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>

namespace {

using App = ExternalApps::App;

// The third field is false for the two editors and true for the two terminals. The tests compare
// whole App values as well as ids.
const App kCode{"code.desktop", "Visual Studio Code", false};
// No test installs an entry for this one, so it serves as the editor that cannot be opened.
const App kZed{"dev.zed.Zed.desktop", "Zed", false};
const App kConsole{"org.gnome.Console.desktop", "GNOME Console", true};
const App kGnomeTerminal{"org.gnome.Terminal.desktop", "GNOME Terminal", true};

// Fixture that owns the store together with the recorder and clock it works with. GoogleTest
// builds a new one for each test, so recorded opens start empty, but rows looped over inside one
// test share it.
class RegistryStoreActionsTest : public Sandbox
{
protected:
    // Exists in memory until storeWith writes it. The target and folder are kept as given, tilde
    // included, because several tests check that messages quote the stored form and not the
    // expanded path.
    ProjectRecord imlet(const QString &name, LaunchKind kind, const QString &target,
                        const QString &projectPath = QStringLiteral("~/project"))
    {
        return ProjectRecord(QUuid::createUuid(), name, "", "Other", projectPath, LaunchAction{kind, target},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    // A command imlet whose start script, as Imlet writes them, runs `body`.
    ProjectRecord scriptImlet(const QString &name, const QByteArray &body)
    {
        QDir().mkpath(path(name));
        // The mode makes the script executable. Bodies end in exec, so the shell is replaced by
        // the server or sleep instead of waiting as its parent.
        const QString script = writeFile(name + "/Start " + name + ".command", "#!/bin/bash\n" + body, 0700);
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path(name),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    }

    // Calling this again replaces the previous store, so references and run pointers from an
    // earlier call must not be used afterwards. Loops over rows call it once per row to begin with
    // a fresh store.
    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        // Written before the store starts, so that the store finds these records when it first
        // reads the file.
        writeRegistry(records);
        store = startedStore(registryPath());
        return *store;
    }

    // The lines a script appended to a file of its home, once there are `count`.
    QStringList linesIn(const QString &relative, int count)
    {
        // The result of the wait is ignored on purpose: on a timeout the lines read so far are
        // returned, and the caller's comparison then fails showing them. Skipping empty parts
        // drops the piece after the last newline, so "a\nb\n" counts as two lines.
        QStringList lines;
        waitUntil([&] {
            lines = QString::fromUtf8(readFile(path(relative))).split('\n', Qt::SkipEmptyParts);
            return lines.size() >= count;
        });
        return lines;
    }

    // Signal 0 delivers nothing and just asks whether the target exists; the negative number
    // addresses the whole group. ESRCH is required because kill also fails with EPERM when
    // processes exist that may not be signalled. The && matters too: errno is read only after kill
    // has failed.
    static bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

    void TearDown() override
    {
        // Runs are ended while the store that tracks them still exists, and the store goes before
        // the sandbox is torn down. The check covers a test that ends before it has made a store.
        if (store)
            store->terminateAllRuns();
        store.reset();
        Sandbox::TearDown();
    }

    // Collects the addresses opened and the files revealed, in place of a real browser and file
    // manager.
    RecordingOpener opener;
    // The store's waits may run on this clock, so it outlives the store.
    ManualClock clock;
    // Null until storeWith is called. Members are destroyed in reverse order, so its place after
    // the clock is what keeps the clock alive longer.
    std::unique_ptr<RegistryStore> store;
};

TEST_F(RegistryStoreActionsTest, TheSelectedRecordIsTheListedOneWithTheSelectedID)
{
    const ProjectRecord one = imlet("one", LaunchKind::none, "");
    RegistryStore &s = storeWith({one});
    // Cleared explicitly, so the check does not depend on what a freshly started store has
    // selected.
    s.setSelectedID(std::nullopt);
    EXPECT_FALSE(s.selectedRecord());
    s.setSelectedID(one.id);
    EXPECT_EQ(s.selectedRecord()->id, one.id);
    // An ID that matches no listed record is accepted as a selection but yields no record, so
    // callers must handle an empty result even when something is selected.
    s.setSelectedID(QUuid::createUuid());
    EXPECT_FALSE(s.selectedRecord());
}

// Return, a click and quick open: a stopped imlet starts, a running one
// shows its address or else its output, and none is ever stopped.
TEST_F(RegistryStoreActionsTest, ThePrimaryActionStartsOrShowsButNeverStops)
{
    const ProjectRecord served = scriptImlet("served", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    // A copy keeps the ID, so this is the same imlet with a port added, and runs are looked up
    // under that ID.
    ProjectRecord withPort = served;
    withPort.preferredPort = freeLoopbackPort();
    const ProjectRecord quiet = scriptImlet("quiet", "exec sleep 60\n");
    RegistryStore &s = storeWith({withPort, quiet});
    QSignalSpy outputAsked(&s, &RegistryStore::showOutputRequested);

    {
        SCOPED_TRACE("a stopped imlet starts");
        s.primaryAction(withPort);
        s.primaryAction(quiet);
        // Both runs must exist before the blocks below dereference them; the error message is
        // printed to explain a failed start.
        ASSERT_TRUE(s.run(withPort.id) && s.run(quiet.id)) << s.errorMessage().toStdString();
        EXPECT_TRUE(s.isRunning(quiet.id));
        EXPECT_TRUE(opener.opened.isEmpty());
        EXPECT_EQ(outputAsked.count(), 0);
    }
    {
        SCOPED_TRACE("a running imlet with an address shows it in the browser");
        ManagedRun *run = s.run(withPort.id);
        // The address is known some time after the process starts. Acting before then would take
        // the other branch and ask for the output.
        ASSERT_TRUE(waitUntil([&] { return run->detectedURL().has_value(); }));
        s.primaryAction(withPort);
        EXPECT_EQ(opener.opened, QList<QUrl>{*run->detectedURL()});
        // The same pointer as before shows that the action neither stopped nor replaced the run.
        EXPECT_EQ(s.run(withPort.id), run);
        EXPECT_FALSE(run->isStopping());
        EXPECT_EQ(outputAsked.count(), 0);
    }
    {
        SCOPED_TRACE("a running imlet without one asks for its output");
        // Selecting the other imlet first makes the change of selection to the quiet one visible.
        s.setSelectedID(withPort.id);
        ManagedRun *run = s.run(quiet.id);
        s.primaryAction(quiet);
        EXPECT_EQ(s.selectedID(), quiet.id);
        ASSERT_EQ(outputAsked.count(), 1);
        EXPECT_EQ(outputAsked.at(0).at(0).value<QUuid>(), quiet.id);
        EXPECT_EQ(s.run(quiet.id), run);
        EXPECT_TRUE(run->isRunning());
        EXPECT_FALSE(run->isStopping());
        // Still the one address opened in the block before; asking for output adds none.
        EXPECT_EQ(opener.opened.size(), 1);
    }
}

TEST_F(RegistryStoreActionsTest, RestartBringsTheRunBack)
{
    // This test leaves the store on its own timers, so the pause before the new start passes in
    // real time.
    const ProjectRecord record = scriptImlet("again", "exec sleep 60\n");
    RegistryStore &s = storeWith({record});
    s.open(record, false);
    ManagedRun *first = s.run(record.id);
    ASSERT_TRUE(first);
    s.restart(record);
    ASSERT_TRUE(waitUntil([&] {
        // The run is looked up again at each try, since a restart puts a new object under the same
        // ID. The old pointer is merely compared, not dereferenced, once the restart has begun.
        ManagedRun *now = s.run(record.id);
        return now && now != first && now->isRunning();
    }));
}

// A restart waits for the run to end, looking every 0.2 seconds, and gives
// up at the 25th look; the test's clock decides when those pass, the run's
// processes when the run ends.
TEST_F(RegistryStoreActionsTest, RestartWaitsFiveSecondsForTheRunToEnd)
{
    // One timing case: how the process reacts to SIGTERM, whether the test kills it by hand, and
    // whether a new run is expected.
    struct Row {
        const char *what;
        bool ignoresTerm;
        // Ends it while the clock stands at 4.8 seconds, before the last look.
        bool killAtTheLastMoment;
        bool restarted;
    };
    const Row rows[] = {
        {"a run that ends on SIGTERM comes back at the next look", false, false, true},
        {"a run that ends just before the 25th look comes back at it", true, true, true},
        {"a run still there at the 25th look is left alone", true, false, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A signal ignored by the shell stays ignored across exec, so with the trap line the sleep
        // process also survives SIGTERM and the run lasts until SIGKILL.
        const ProjectRecord record =
            scriptImlet("again", QByteArray(row.ignoresTerm ? "trap '' TERM\n" : "") + "exec sleep 60\n");
        RegistryStore &s = storeWith({record});
        // Set before the restart, so that its looks are timed by the test's clock. The clock is
        // not reset between rows; just the distance advanced from here on counts.
        s.setTimerMaker(clock.timers());
        s.open(record, false);
        ManagedRun *first = s.run(record.id);
        ASSERT_TRUE(first);
        // Kept apart from the run object, because the group is signalled and checked later, when a
        // restart may have replaced that object.
        const pid_t group = first->processGroup();

        s.restart(record);
        EXPECT_TRUE(first->isStopping());
        if (!row.ignoresTerm) {
            // The process ends in real time while the clock stands still, so its end is known
            // before the first look at 0.2 seconds.
            ASSERT_TRUE(waitUntil([&] { return !first->isRunning(); }));
            clock.advance(std::chrono::milliseconds(200));
        } else {
            // 4800 ms covers 24 looks of 200 ms each, which leaves the 25th, at 5000 ms, for the
            // last advance.
            clock.advance(std::chrono::milliseconds(4800));
            // Those two seconds are real ones: moving the test's clock by 4.8 seconds does not
            // bring the SIGKILL forward, so the run is still there to be looked at.
            EXPECT_TRUE(first->isRunning()) << "SIGKILL comes only after two seconds";
            EXPECT_EQ(s.run(record.id), first);
            if (row.killAtTheLastMoment) {
                ::kill(-group, SIGKILL);
                // The store side must have noticed the exit before the clock moves, otherwise the
                // last look would still find a running imlet.
                ASSERT_TRUE(waitUntil([&] { return !first->isRunning(); }));
            }
            clock.advance(std::chrono::milliseconds(200));
        }

        ManagedRun *now = s.run(record.id);
        if (row.restarted) {
            // An assertion and not an expectation, because the next checks dereference the
            // pointer.
            ASSERT_TRUE(now);
            EXPECT_NE(now, first);
            EXPECT_TRUE(now->isRunning());
            EXPECT_TRUE(s.errorMessage().isEmpty()) << s.errorMessage().toStdString();
        } else {
            EXPECT_EQ(s.errorMessage().toStdString(),
                      "again didn't stop within 5 seconds, so it wasn't restarted. Try Stop again.");
            // The run's own stop ends it with SIGKILL; the restart has given up
            // and starts nothing once it has gone.
            ASSERT_TRUE(waitUntil([&] { return !first->isRunning(); }));
            // Gives a look that was wrongly left scheduled the chance to fire. The store still
            // returns the ended run afterwards, so having a run object does not mean that it is
            // running.
            clock.advance(std::chrono::seconds(5));
            EXPECT_EQ(s.run(record.id), first);
            EXPECT_FALSE(s.isRunning(record.id));
        }
        // Ends this row's processes before the next row starts its own, and confirms it by the
        // group and not by the run object.
        s.terminateAllRuns();
        EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
    }
}

// What another program writes into the record while the restart waits (the
// helper, an AI tool, the editor of another window) is what starts.
TEST_F(RegistryStoreActionsTest, RestartStartsTheRecordAsTheRegistryHasItByThen)
{
    // Ignoring SIGTERM holds the restart in its waiting phase, which leaves time to rewrite the
    // registry.
    const ProjectRecord record = scriptImlet("again", "trap '' TERM\nexec sleep 60\n");
    // The script writes a word of its own and its port, so a single line tells whether both the
    // new target and the new port were used. ${PORT-unset} prints "unset" when the variable does
    // not exist.
    const QString edited = writeFile("again/Start edited.command",
                                     "#!/bin/bash\necho \"edited ${PORT-unset}\" >> '" + path("said").toUtf8()
                                         + "'\nexec sleep 60\n",
                                     0700);
    RegistryStore &s = storeWith({record});
    s.setTimerMaker(clock.timers());
    s.open(record, false);
    ManagedRun *first = s.run(record.id);
    ASSERT_TRUE(first);

    s.restart(record);
    // Five looks go by with the run still alive, so the restart is well into its wait when the
    // record changes.
    clock.advance(std::chrono::milliseconds(1000));
    ProjectRecord changed = record;
    changed.launch.target = edited;
    changed.preferredPort = 4321;
    // Goes straight to the file, past the store, and no load() follows: the restart itself has to
    // pick up the change.
    writeRegistry({changed});
    ::kill(-first->processGroup(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return !first->isRunning(); }));
    // The sixth look, at 1200 ms, is the first to find the run ended, and it starts the new one.
    clock.advance(std::chrono::milliseconds(200));

    ASSERT_NE(s.run(record.id), first) << s.errorMessage().toStdString();
    EXPECT_EQ(linesIn("said", 1), QStringList{"edited 4321"});
}

TEST_F(RegistryStoreActionsTest, RestartDoesNotBringBackAnImletRemovedMeanwhile)
{
    const ProjectRecord record = scriptImlet("again", "trap '' TERM\nexec sleep 60\n");
    RegistryStore &s = storeWith({record});
    s.setTimerMaker(clock.timers());
    s.open(record, false);
    ManagedRun *first = s.run(record.id);
    ASSERT_TRUE(first);
    const pid_t group = first->processGroup();

    s.restart(record);
    // The record disappears while the restart is still waiting for the process to end.
    writeRegistry({});
    ::kill(-group, SIGKILL);
    // Both conditions are needed: the group vanishing is the system's view, and isRunning is the
    // store's, which may lag behind it.
    ASSERT_TRUE(waitUntil([&] { return groupGone(group) && !s.isRunning(record.id); }));
    clock.advance(std::chrono::milliseconds(200));
    // Whether the store keeps the ended run or drops it is left open here; what counts is that
    // nothing is running.
    const ManagedRun *now = s.run(record.id);
    EXPECT_TRUE(!now || !now->isRunning());
    EXPECT_FALSE(s.record(record.id));
}

// A stopped imlet is started as any start is, port check included; after a
// stop the port is its own again, so the new start does not check it.
TEST_F(RegistryStoreActionsTest, RestartChecksThePortOnlyOfAStoppedImlet)
{
    // Listens until the test ends, so the port stays taken through every step below. Port 0 lets
    // the system pick a free one.
    QTcpServer outsider;
    ASSERT_TRUE(outsider.listen(QHostAddress::LocalHost, 0));
    ProjectRecord record = scriptImlet("again", "exec sleep 60\n");
    record.preferredPort = outsider.serverPort();
    const ProjectRecord link = imlet("docs", LaunchKind::url, "https://example.com/docs");
    RegistryStore &s = storeWith({record, link});

    // Nothing is running yet, so this is a plain start: it reports the conflict and creates no
    // run.
    s.restart(record);
    ASSERT_TRUE(s.portConflict());
    EXPECT_EQ(s.portConflict()->port, int(outsider.serverPort()));
    EXPECT_FALSE(s.run(record.id));

    // Clears the first conflict, so the last check can tell whether the second restart raised a
    // new one.
    s.setPortConflict(std::nullopt);
    // Passing false starts the imlet although the listener still holds its port.
    s.open(record, false);
    ManagedRun *first = s.run(record.id);
    ASSERT_TRUE(first);
    s.restart(record);
    ASSERT_TRUE(waitUntil([&] {
        ManagedRun *now = s.run(record.id);
        return now && now != first && now->isRunning();
    }));
    // The port is still taken by the listener, so a check during the second restart would have set
    // this again.
    EXPECT_FALSE(s.portConflict());

    // A web address has no process to wait for, so restarting it simply opens it.
    s.restart(link);
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl("https://example.com/docs")});
}

TEST_F(RegistryStoreActionsTest, TheProjectFolderIsCheckedBeforeAnythingOpensIt)
{
    QDir().mkpath(path("project"));
    struct Row {
        const char *what;
        QString projectPath;
        std::optional<QString> folder;
        QString error;
    };
    // The folder comes back expanded while the message quotes the stored text: "~/nowhere" stays
    // as it is. An empty path gets a message of its own, with the imlet's name.
    const Row rows[] = {
        {"a folder that is there, tilde expanded", "~/project", home() + "/project", ""},
        {"a folder that is gone is named as stored", "~/nowhere", std::nullopt,
         "The project folder no longer exists at ~/nowhere."},
        {"no folder at all", "", std::nullopt, "Blank has no project folder."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord record = imlet("Blank", LaunchKind::none, "", row.projectPath);
        // A new store per row keeps one row's error message out of the next.
        RegistryStore &s = storeWith({record});
        EXPECT_EQ(s.projectFolder(record), row.folder);
        EXPECT_EQ(s.errorMessage(), row.error);
    }
}

// One case for the editor test: what is installed, what is done, and the launch, message and
// remembered editor expected from it.
struct AppRow {
    const char *what;
    std::function<void(FakeApps &)> install;
    std::function<void(RegistryStore &, const ProjectRecord &)> action;
    // What the launcher answers. The attempt is recorded either way, so a failed launch still
    // expects an entry and a URI.
    bool launchSucceeds;
    QString error;
    // The entry launched and the one URI it got; none when empty.
    QString entry;
    QString uri;
    // The editor saved in the settings afterwards; nothing is expected there unless the action was
    // given an editor.
    std::optional<QString> storedEditor;
};

TEST_F(RegistryStoreActionsTest, EditorActionsOpenTheFolderOrSayWhyNot)
{
    QDir().mkpath(path("project"));
    const QString folderUri = QUrl::fromLocalFile(home() + "/project").toString();
    const QString notesUri = QUrl::fromLocalFile(home() + "/project/notes.md").toString();
    // Installs just the Code entry, so an action given Zed finds nothing to launch.
    const auto installCode = [](FakeApps &apps) { apps.addEntry("code.desktop", "Code"); };
    const auto nothing = [](FakeApps &) {};
    const AppRow rows[] = {
        {"no editor installed", nothing, [](RegistryStore &s, const ProjectRecord &r) { s.openInEditor(r); }, true,
         "Choose an editor in Settings → General → Apps.", {}, {}, std::nullopt},
        {"the chosen editor opens the folder", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.openInEditor(r); }, true, "", "code.desktop", folderUri,
         std::nullopt},
        {"the chosen editor fails to start", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.openInEditor(r); }, false,
         "Visual Studio Code isn't available. Choose another editor in Settings.", "code.desktop", folderUri,
         std::nullopt},
        {"a folder that is gone opens nothing", installCode,
         [](RegistryStore &s, ProjectRecord r) {
             // The record is taken by value here, so the folder changes in this copy and not in
             // the registry.
             r.projectPath = "~/gone";
             s.openInEditor(r);
         },
         true, "The project folder no longer exists at ~/gone.", {}, {}, std::nullopt},
        {"a given editor opens the folder and is remembered", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.openInEditor(r, kCode); }, true, "", "code.desktop",
         folderUri, "code.desktop"},
        {"a given editor that cannot open it is still remembered", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.openInEditor(r, kZed); }, true, "Zed isn't available.", {},
         {}, "dev.zed.Zed.desktop"},
        {"the launch target in the chosen editor", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.open(r, std::nullopt); }, true, "", "code.desktop",
         notesUri, std::nullopt},
        {"the launch target with no editor", nothing,
         [](RegistryStore &s, const ProjectRecord &r) { s.open(r, std::nullopt); }, true,
         "Choose an editor in Settings → General → Apps.", {}, {}, std::nullopt},
        {"the launch target in a given editor that cannot open it", installCode,
         [](RegistryStore &s, const ProjectRecord &r) { s.open(r, kZed); }, true,
         "Zed isn't available. Choose another editor in Settings.", {}, {}, "dev.zed.Zed.desktop"},
    };
    int made = 0;
    for (const AppRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Settings outlive the store, so an editor remembered by one row would otherwise become
        // the chosen one in the next.
        Defaults::shared().remove(ExternalApps::editorKey);
        // Each row gets a folder of its own, apps-1, apps-2 and so on, so entries installed for an
        // earlier row are not found.
        FakeApps apps(path(QStringLiteral("apps-%1").arg(++made)));
        row.install(apps);
        RecordingLauncher launcher;
        launcher.succeeds = row.launchSucceeds;
        const ProjectRecord record = imlet("Notes", LaunchKind::file, "~/project/notes.md");
        RegistryStore &s = storeWith({record});

        row.action(s, record);
        EXPECT_EQ(s.errorMessage(), row.error);
        // Tells apart two failures: an editor that is not installed leaves no launch at all, while
        // one that fails to start leaves one recorded launch and an error.
        if (row.entry.isEmpty()) {
            EXPECT_TRUE(launcher.launches.isEmpty());
        } else {
            ASSERT_EQ(launcher.launches.size(), 1);
            EXPECT_EQ(launcher.launches[0].entry, row.entry);
            EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl(row.uri)});
        }
        EXPECT_EQ(Defaults::shared().stringValue(ExternalApps::editorKey), row.storedEditor);
    }
}

// Makes a session last updated at the given time, with fresh IDs so that two of them never
// coincide by accident. An empty app means that no terminal was recorded.
SessionEntry session(const QString &updatedAt, const std::optional<QString> &app)
{
    SessionEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.provider = "claude";
    entry.sessionID = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.app = app;
    entry.addedAt = updatedAt;
    entry.updatedAt = updatedAt;
    return entry;
}

TEST_F(RegistryStoreActionsTest, TheProjectOpensInTheChosenOrTheSessionsTerminal)
{
    QDir().mkpath(path("project"));
    struct Row {
        const char *what;
        QStringList programs;
        std::optional<QString> chosen;
        std::optional<QString> sessionApp;
        // The program started; none when empty.
        QString program;
        QString error;
    };
    // The second row has both a setting and a recorded session and expects the setting to win. The
    // last lists x-terminal-emulator at the end and still expects it, so the order of installation
    // does not decide.
    const Row rows[] = {
        {"no terminal at all", {}, std::nullopt, std::nullopt, "", "Your terminal app isn't available."},
        {"the chosen terminal", {"x-terminal-emulator", "kgx", "gnome-terminal"}, kConsole.id, kGnomeTerminal.id,
         "kgx", ""},
        {"the terminal the imlet's latest session was recorded in", {"x-terminal-emulator", "kgx", "gnome-terminal"},
         std::nullopt, kGnomeTerminal.id, "gnome-terminal", ""},
        {"several terminals and none recorded: Terminal", {"kgx", "gnome-terminal", "x-terminal-emulator"},
         std::nullopt, std::nullopt, "x-terminal-emulator", ""},
    };
    int made = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Removed per row for the same reason as the editor: the row that chooses a terminal would
        // decide the rows after it.
        Defaults::shared().remove(ExternalApps::terminalKey);
        FakeApps apps(path(QStringLiteral("apps-%1").arg(++made)));
        for (const QString &program : row.programs)
            apps.addProgram(program);
        if (row.chosen)
            Defaults::shared().setValue(ExternalApps::terminalKey, *row.chosen);
        RecordingLauncher launcher;
        ProjectRecord record = imlet("Notes", LaunchKind::none, "");
        // The January session has no terminal; the March one carries the row's, so the latest
        // session is the one that can decide.
        record.sessions = QList<SessionEntry>{session("2025-01-01T10:00:00.000Z", std::nullopt),
                                              session("2025-03-01T10:00:00.000Z", row.sessionApp)};
        RegistryStore &s = storeWith({record});

        s.openInTerminal(record);
        EXPECT_EQ(s.errorMessage(), row.error);
        if (row.program.isEmpty()) {
            EXPECT_TRUE(launcher.starts.isEmpty());
            continue;
        }
        ASSERT_EQ(launcher.starts.size(), 1);
        // The full path proves that the program came from this row's folder and not from the
        // machine running the test.
        EXPECT_EQ(launcher.starts[0].program, apps.binFolder() + "/" + row.program);
        EXPECT_EQ(launcher.starts[0].folder, home() + "/project");
    }
}

// Session scripts run in the settings' terminal, else the one their session
// (or, newest first, any session) was recorded in; with several to choose
// from and nothing known, the user is asked and the answer does the rest.
TEST_F(RegistryStoreActionsTest, SessionScriptsRunInTheRecordedTerminalOrTheUserIsAsked)
{
    // Two terminals are installed, since with a single one there would be no choice to ask about.
    FakeApps apps(path("apps"));
    apps.addProgram("kgx");
    apps.addProgram("gnome-terminal");
    ProjectRecord older = imlet("older", LaunchKind::none, "");
    // Later as text, earlier as an instant (07:00 UTC), than the newest.
    older.sessions = QList<SessionEntry>{session("2025-01-02T10:00:00.000Z", kConsole.id),
                                         session("2025-03-01T12:00:00+05:00", kConsole.id)};
    ProjectRecord newer = imlet("newer", LaunchKind::none, "");
    // The April session is the newest but names no terminal, so it is passed over. Of those that
    // do, 10:00 UTC on 1 March beats the other imlet's 07:00 UTC.
    newer.sessions = QList<SessionEntry>{session("2025-03-01T10:00:00.000Z", kGnomeTerminal.id),
                                         session("2025-04-01T10:00:00.000Z", std::nullopt)};
    const ProjectRecord none = imlet("none", LaunchKind::none, "");
    RegistryStore &s = storeWith({older, newer, none});

    EXPECT_EQ(s.sessionTerminal(), kGnomeTerminal) << "the newest recorded terminal";
    EXPECT_EQ(s.sessionTerminal(older.sessions->first()), kConsole) << "the session's own first";
    Defaults::shared().setValue(ExternalApps::terminalKey, kConsole.id);
    EXPECT_EQ(s.sessionTerminal(newer.sessions->first()), kConsole) << "the settings' choice over all";
    // Removed again, because the setting would win over the sessions in the steps that follow.
    Defaults::shared().remove(ExternalApps::terminalKey);

    QList<App> ran;
    const auto action = [&ran](const App &terminal) { ran << terminal; };
    s.withSessionTerminal(std::nullopt, kConsole, action);
    EXPECT_EQ(ran, QList<App>{kConsole}) << "a given terminal is used at once";
    s.withSessionTerminal(std::nullopt, std::nullopt, action);
    EXPECT_EQ(ran.last(), kGnomeTerminal);
    EXPECT_FALSE(s.terminalQuestion());

    // Leaves a registry without any session; load() makes the store read it, so no recorded
    // terminal remains to fall back on.
    writeRegistry({none});
    s.load();
    ran.clear();
    QSignalSpy asked(&s, &RegistryStore::terminalQuestionChanged);
    s.withSessionTerminal(std::nullopt, std::nullopt, action);
    // The action is held back until the question is answered.
    EXPECT_TRUE(ran.isEmpty());
    ASSERT_TRUE(s.terminalQuestion());
    EXPECT_EQ(asked.count(), 1);
    // Copied before the store's question is cleared. The copy carries the pending action, so
    // answering through it still runs that action.
    const TerminalQuestion question = *s.terminalQuestion();
    s.setTerminalQuestion(std::nullopt);
    question.go(kConsole);
    EXPECT_EQ(ran, QList<App>{kConsole});
}

// Needs no fixture: the paths are plain text that the test does not create, so the answers rest on
// the names.
TEST(IsPageFileTest, TextAndSourceFilesAreForTheEditor)
{
    struct Row {
        const char *what;
        QString path;
        bool page;
    };
    // An extension off the list can still count when its type is a kind of text, as main.rs does.
    // A picture has a known type that is not text, and .bashrc has no extension, since its dot
    // begins the name.
    const Row rows[] = {
        {"one of the listed extensions", "/p/site/index.html", true},
        {"an extension in capitals", "/p/README.MD", true},
        {"Swift source", "/p/App.swift", true},
        {"no extension", "/p/Makefile", false},
        {"a name that only begins with a dot", "/p/.bashrc", false},
        {"Rust source, a kind of text to the MIME database", "/p/src/main.rs", true},
        {"a shell script", "/p/run.sh", true},
        {"a picture", "/p/logo.png", false},
        {"a compressed archive", "/p/dist.tar.gz", false},
        {"an extension no type knows", "/p/data.qqqzz", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(isPageFile(row.path), row.page);
    }
}

TEST_F(RegistryStoreActionsTest, TheTargetOpensWithTheGivenApplicationOnlyWhenItIsAFileOrAWebAddress)
{
    // Executable, because this one is started as a program and not launched through a desktop
    // entry.
    const QString program = writeFile("bin/viewer", "#!/bin/sh\n", 0755);
    struct Row {
        const char *what;
        LaunchKind kind;
        QString target;
        QString application;
        QString error;
        // What was launched or started, with its one URI or argument.
        QString entry;
        QString uri;
        QString started;
        QString argument;
        bool stamped;
    };
    // The form of the application decides the route: a name or path ending in .desktop is launched
    // with a URI, while a program's path is started with the plain file path as its argument.
    // Refused addresses and command imlets launch nothing and leave no opening time.
    const Row rows[] = {
        {"a web address to a desktop entry", LaunchKind::url, "https://example.com/page?a=1", "firefox.desktop", "",
         "firefox.desktop", "https://example.com/page?a=1", {}, {}, true},
        {"a file to a program, tilde expanded", LaunchKind::file, "~/notes.md", program, "", {}, {}, program,
         home() + "/notes.md", true},
        {"a file to a desktop file", LaunchKind::file, "~/notes.md", home() + "/mine.desktop", "",
         home() + "/mine.desktop", QUrl::fromLocalFile(home() + "/notes.md").toString(), {}, {}, true},
        {"another scheme is refused", LaunchKind::url, "file:///etc/passwd", "firefox.desktop",
         "Imlet could not open file:///etc/passwd. Check the launch target in Edit Imlet.", {}, {}, {}, {}, false},
        {"an address without a host is refused", LaunchKind::url, "https:nothing", "firefox.desktop",
         "Imlet could not open https:nothing. Check the launch target in Edit Imlet.", {}, {}, {}, {}, false},
        {"a command imlet is left alone", LaunchKind::command, "~/Start.command", "firefox.desktop", "", {}, {}, {},
         {}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        RecordingLauncher launcher;
        const ProjectRecord record = imlet("Target", row.kind, row.target);
        RegistryStore &s = storeWith({record});
        s.launchURL(record, row.application);
        EXPECT_EQ(s.errorMessage(), row.error);
        if (row.entry.isEmpty()) {
            EXPECT_TRUE(launcher.launches.isEmpty());
        } else {
            ASSERT_EQ(launcher.launches.size(), 1);
            EXPECT_EQ(launcher.launches[0].entry, row.entry);
            EXPECT_EQ(launcher.launches[0].uris, QList<QUrl>{QUrl(row.uri)});
        }
        if (row.started.isEmpty()) {
            EXPECT_TRUE(launcher.starts.isEmpty());
        } else {
            ASSERT_EQ(launcher.starts.size(), 1);
            EXPECT_EQ(launcher.starts[0].program, row.started);
            EXPECT_EQ(launcher.starts[0].arguments, QStringList{row.argument});
        }
        // Read back from the store, since the local record is a constant copy from before the
        // action and would not show the stamp.
        EXPECT_EQ(s.record(record.id)->lastOpenedAt.has_value(), row.stamped);
        // A given application replaces the default one, so nothing may reach the opener, not even
        // after a refusal.
        EXPECT_TRUE(opener.opened.isEmpty());
    }
}

TEST_F(RegistryStoreActionsTest, TheTargetFileIsShownInTheFileManager)
{
    const QString file = writeFile("docs/a.md", "# A\n");
    const ProjectRecord there = imlet("there", LaunchKind::file, "~/docs/a.md");
    const ProjectRecord gone = imlet("gone", LaunchKind::file, "~/docs/gone.md");
    RegistryStore &s = storeWith({there, gone});

    s.openFile(there);
    // The revealed path is the expanded one, although the record holds it with a tilde.
    EXPECT_EQ(opener.revealed, QStringList{file});
    EXPECT_TRUE(s.errorMessage().isEmpty());

    s.openFile(gone);
    EXPECT_EQ(s.errorMessage(), "The file no longer exists at ~/docs/gone.md.");
    // Still the one file from before: a missing file gives an error and reveals nothing.
    EXPECT_EQ(opener.revealed.size(), 1);
}

TEST_F(RegistryStoreActionsTest, PortClashesAreTheOtherRunningImletsPorts)
{
    const QByteArray serve = "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n";
    ProjectRecord asking = scriptImlet("asking", serve);
    asking.preferredPort = freeLoopbackPort();
    ProjectRecord other = scriptImlet("other", serve);
    other.preferredPort = freeLoopbackPort();
    const ProjectRecord quiet = scriptImlet("quiet", "exec sleep 60\n");
    // Has a port but is left stopped, so it must not show up among the clashes.
    ProjectRecord stopped = scriptImlet("stopped", serve);
    stopped.preferredPort = freeLoopbackPort();
    RegistryStore &s = storeWith({asking, other, quiet, stopped});
    for (const ProjectRecord &r : {asking, other, quiet})
        s.open(r, false);
    // Ports are reported once the servers are up, so both must be live first. The quiet imlet
    // serves nothing and is not waited for.
    ASSERT_TRUE(waitUntil([&] {
        return s.runState(asking.id) == RunState::live && s.runState(other.id) == RunState::live;
    }));

    const QList<RegistryStore::PortClash> clashes = s.portClashes(asking.id);
    // One out of four: the asking imlet itself, the quiet one without a port and the stopped one
    // are all left out.
    ASSERT_EQ(clashes.size(), 1);
    EXPECT_EQ(clashes[0].record.id, other.id);
    EXPECT_EQ(clashes[0].ports, QList<int>{int(*other.preferredPort)});
    // The quiet imlet has no port of its own and still gets both servers, so the list holds what
    // others occupy, not just ports equal to one's own.
    const QList<RegistryStore::PortClash> fromQuiet = s.portClashes(quiet.id);
    ASSERT_EQ(fromQuiet.size(), 2);
    // In the registry's order.
    QList<QUuid> listed;
    for (const ProjectRecord &r : s.projects()) {
        if (r.id == asking.id || r.id == other.id)
            listed << r.id;
    }
    // The extra parentheses keep the commas inside the braces from being read as separators of
    // macro arguments.
    EXPECT_EQ((QList<QUuid>{fromQuiet[0].record.id, fromQuiet[1].record.id}), listed);
}

// A new preferred port is saved and, for a running imlet, taken at once: the
// run comes back with it in PORT, or without one when it was cleared.
TEST_F(RegistryStoreActionsTest, ChangingThePortOfARunningImletRestartsItOnTheNewOne)
{
    const int first = freeLoopbackPort();
    // Drawn again until it differs from the first, because with equal ports the restart could not
    // be told from the original run.
    int second = freeLoopbackPort();
    while (second == first)
        second = freeLoopbackPort();
    // Adds one line per start, so the file is a history of the ports the imlet ran with, and its
    // length counts the starts.
    ProjectRecord record =
        scriptImlet("ported", "echo \"${PORT-unset}\" >> '" + path("said").toUtf8() + "'\nexec sleep 60\n");
    record.preferredPort = first;
    const ProjectRecord idle = scriptImlet("idle", "exec sleep 60\n");
    RegistryStore &s = storeWith({record, idle});
    s.open(record, false);
    // Waiting for the first line matters: a port changed earlier could end the script before it
    // had written anything.
    ASSERT_EQ(linesIn("said", 1), QStringList{QString::number(first)});

    const QString updatedBefore = s.record(record.id)->updatedAt;
    s.changePort(record, second);
    // The saved port is visible as soon as the call returns, while the restart is still on its
    // way.
    EXPECT_EQ(s.record(record.id)->preferredPort, second);
    EXPECT_NE(s.record(record.id)->updatedAt, updatedBefore);
    EXPECT_EQ(s.selectedID(), record.id);
    EXPECT_EQ(linesIn("said", 2), (QStringList{QString::number(first), QString::number(second)}));

    // Takes the record as the store now has it; the local one still carries the first port.
    s.changePort(*s.record(record.id), std::nullopt);
    EXPECT_FALSE(s.record(record.id)->preferredPort);
    // "unset" means that PORT is absent and not merely empty. An empty value would print a blank
    // line, which linesIn drops, and the count of three would not be reached.
    EXPECT_EQ(linesIn("said", 3), (QStringList{QString::number(first), QString::number(second), "unset"}));
    ASSERT_TRUE(waitUntil([&] { return s.run(record.id) && s.run(record.id)->isRunning(); }));

    // A stopped imlet only has its port saved.
    s.changePort(idle, 4444);
    EXPECT_EQ(s.record(idle.id)->preferredPort, 4444);
    // No run object at all, so saving the port did not start the imlet.
    EXPECT_FALSE(s.run(idle.id));
}

}

namespace {

// Only a command imlet with a folder gets a report, and it names what its
// settings file lacks; a setting the environment holds counts as there.
TEST_F(RegistryStoreActionsTest, TheEnvironmentReportIsOnlyForCommandImletsWithAFolder)
{
    // The example file names three settings. API_KEY is in .env and FROM_LOGIN in the environment,
    // which leaves DATABASE_URL as the missing one.
    const ProjectRecord site = scriptImlet("site", "exec sleep 60\n");
    writeFile("site/.env.example", "API_KEY=\nDATABASE_URL=\nFROM_LOGIN=\n");
    writeFile("site/.env", "API_KEY=secret-value\n");
    // Has the same folder but is a web address; the next record is a command without a folder.
    // Each fails one of the two conditions.
    const ProjectRecord page = imlet("page", LaunchKind::url, "https://example.com", path("site"));
    const ProjectRecord bare = imlet("bare", LaunchKind::command, path("site/Start site.command"), "");
    // Set before the store starts, and removed at the end because it applies to the whole test
    // process.
    qputenv("FROM_LOGIN", "set");
    RegistryStore &s = storeWith({site, page, bare});

    const std::optional<EnvCheck::Report> report = s.envReport(site);
    ASSERT_TRUE(report);
    EXPECT_EQ(report->example, ".env.example");
    // When the store has a launch environment of its own, what is missing depends on its contents,
    // so the exact list is checked only without one.
    if (!s.launchEnvironment()) {
        EXPECT_EQ(report->missing, QStringList{"DATABASE_URL"});
    }
    // The message may name settings but must not show their values.
    EXPECT_FALSE(report->message().contains("secret-value"));
    EXPECT_FALSE(s.envReport(page));
    EXPECT_FALSE(s.envReport(bare));
    qunsetenv("FROM_LOGIN");
}

}
