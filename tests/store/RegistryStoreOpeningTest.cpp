/*
 * Runs a store over a registry file written into a sandbox and checks what opening, stopping,
 * removing and toggling records does to real shell processes, to the registry on disk and to the
 * calls recorded in place of the desktop. A test builds its records, passes them to storeWith,
 * which writes the registry before the store starts, and then acts on the store. Processes start
 * and end in their own time, so checks on them poll with waitUntil, while checks on messages and
 * records follow the call directly. Scripts that must stay alive sleep or loop, and the tests stop
 * or terminate them before they finish.
 */
#include "RunState.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "ManagedRun.h"
#include "support/FakeApps.h"
#include "support/RecordingLauncher.h"
#include "support/RecordingOpener.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>

#include <algorithm>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>

namespace {

// A free port on loopback, picked by the kernel.
class RegistryStoreOpeningTest : public Sandbox
{
protected:
    // Each call draws a new UUID, so a caller has to keep the returned record to look it up by id
    // later. The project folder is the sandbox root unless the test overwrites it.
    ProjectRecord otherImlet(const QString &name, LaunchKind kind, const QString &target)
    {
        return ProjectRecord(QUuid::createUuid(), name, "", "Other", path("."), LaunchAction{kind, target},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    std::unique_ptr<RegistryStore> storeWith(const QList<ProjectRecord> &records)
    {
        // The records reach the store only through this file, so it has to be written before the
        // store starts.
        writeRegistry(records);
        return startedStore(registryPath());
    }

    // Signal 0 delivers nothing and only asks whether the group -group still has a process. Just
    // ESRCH counts as gone: EPERM would mean that processes exist but may not be signalled. The
    // group must be above 1, since kill(-1, 0) addresses nearly all processes and kill(0, 0) the
    // test's own group.
    static bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

    RecordingOpener opener;
};

TEST_F(RegistryStoreOpeningTest, StartsTheScriptWithItsPortAndGoesLive)
{
    // Variables the app itself may have from the terminal or AI tool it was
    // started from; none of them may reach the script.
    for (const char *inherited : {"CLAUDECODE", "CODEX_THREAD_ID", "GEMINI_CLI", "OPENCODE", "OLDPWD", "SHLVL"})
        qputenv(inherited, "1");
    const int port = freeLoopbackPort();
    ProjectRecord record = commandImlet("server", "python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    // The script names no port itself, so it can listen on this one only if the store passes it on
    // as PORT.
    record.preferredPort = port;
    auto store = storeWith({record});

    store->open(record, true);
    ASSERT_TRUE(store->errorMessage().isEmpty()) << store->errorMessage().toStdString();
    ManagedRun *run = store->run(record.id);
    ASSERT_TRUE(run);
    EXPECT_TRUE(store->isRunning(record.id));
    // The run exists as soon as open returns, but the server needs time to bind its port, so this
    // state is polled for.
    ASSERT_TRUE(waitUntil([&] { return store->runState(record.id) == RunState::live; }));
    EXPECT_EQ(run->listeningPorts(), QList<int>{port});

    // What the script was started with, before its own shell added anything.
    QStringList environment;
    // A process group has the pid of its leader as its id, which is why it can stand in the /proc
    // path. The entries there are separated by NUL bytes; the empty piece after the last one
    // matches none of the checks below.
    for (const QByteArray &entry : readFile(QStringLiteral("/proc/%1/environ").arg(run->processGroup())).split('\0'))
        environment << QString::fromUtf8(entry);
    EXPECT_TRUE(environment.contains(QStringLiteral("PORT=%1").arg(port)));
    EXPECT_TRUE(environment.contains("TERM=xterm-256color"));
    EXPECT_TRUE(environment.contains("IMLET_MANAGED=1"));
    for (const char *removed : {"PWD", "OLDPWD", "SHLVL", "_", "CLAUDECODE", "CODEX_THREAD_ID", "GEMINI_CLI", "OPENCODE"}) {
        // The equals sign makes the whole name count: PWD= does not match a variable whose name
        // merely begins with PWD.
        const QString prefix = QString::fromLatin1(removed) + '=';
        EXPECT_FALSE(std::any_of(environment.begin(), environment.end(),
                                 [&](const QString &e) { return e.startsWith(prefix); }))
            << removed;
    }
    EXPECT_TRUE(store->record(record.id)->lastOpenedAt.has_value());

    store->stop(record.id);
    // Taken before the wait, so the lambda compares a plain number and does not depend on the run
    // object once the run has ended.
    const pid_t group = run->processGroup();
    // Both halves are needed: the store must report the end, and the server started by the shell
    // must be gone along with the shell.
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(record.id) && groupGone(group); }));
    EXPECT_EQ(store->runState(record.id), RunState::stopped);
}

TEST_F(RegistryStoreOpeningTest, OpeningARunningImletStartsNoSecondRun)
{
    const ProjectRecord record = commandImlet("sleeper", "sleep 60\n");
    auto store = storeWith({record});
    store->open(record, true);
    ManagedRun *first = store->run(record.id);
    ASSERT_TRUE(first);

    store->open(record, true);
    // The same pointer shows that the second open neither replaced nor restarted the run.
    EXPECT_EQ(store->run(record.id), first);
    store->terminateAllRuns();
}

TEST_F(RegistryStoreOpeningTest, TargetsAreCheckedAgainWhenOpened)
{
    struct Row {
        const char *what;
        LaunchKind kind;
        QString target;
        QString message; // empty: opened without a message
        bool handedToDesktop;
    };
    const QString script = writeFile("notes.txt", "text");
    // The same notes.txt is accepted as a file and refused as a start script, so the kind decides
    // and not whether the target exists. The expected messages repeat the target with its tilde,
    // as stored.
    const Row rows[] = {
        {"web address", LaunchKind::url, "https://example.org/", "", true},
        {"another scheme never reaches the opener", LaunchKind::url, "javascript:alert(1)",
         "Imlet could not open javascript:alert(1). Check the launch target in Edit Imlet.", false},
        {"a file", LaunchKind::file, "~/notes.txt", "", true},
        {"a start script that is no .command file", LaunchKind::command, "~/notes.txt",
         "Imlet could not open ~/notes.txt. Check the launch target in Edit Imlet.", false},
        {"a missing start script is named as stored", LaunchKind::command, "~/gone/Start.command",
         "Imlet could not find ~/gone/Start.command. Check the launch target in Edit Imlet.", false},
    };
    for (const Row &row : rows) {
        const ProjectRecord record = otherImlet(row.what, row.kind, row.target);
        auto store = storeWith({record});
        // The opener outlives the store of each row. Without clearing, the address opened by the
        // first row would still be there when the second expects nothing.
        opener.opened.clear();
        store->open(record, true);
        EXPECT_EQ(store->errorMessage(), row.message) << row.what;
        EXPECT_EQ(!opener.opened.isEmpty(), row.handedToDesktop) << row.what;
        EXPECT_FALSE(store->run(record.id)) << row.what;
    }
}

TEST_F(RegistryStoreOpeningTest, OpeningAnImletWithoutActionChangesNothing)
{
    const ProjectRecord record = otherImlet("nothing", LaunchKind::none, "");
    auto store = storeWith({record});
    // Comparing the raw bytes also catches a rewrite that changes no more than a timestamp.
    const QByteArray before = readFile(registryPath());
    store->open(record, true);
    EXPECT_EQ(readFile(registryPath()), before);
    EXPECT_FALSE(store->record(record.id)->lastOpenedAt);
}

TEST_F(RegistryStoreOpeningTest, RemovingARunningImletStopsItAndForgetsItOnceItEnds)
{
    const ProjectRecord keep = otherImlet("keep", LaunchKind::none, "");
    // The ignored TERM is inherited by the sleep, so a plain TERM ends neither process and the run
    // is still there for the checks right after remove. The ready file is created after the trap,
    // so its presence proves that the trap is set.
    const ProjectRecord record = commandImlet("doomed", "trap '' TERM\ntouch \"$HOME/ready\"\nsleep 60 & wait\n");
    auto store = storeWith({keep, record});
    store->open(record, false);
    ManagedRun *run = store->run(record.id);
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("ready")); }));
    // Selecting the record that is about to go makes remove move the selection, here to the one
    // that is left.
    store->setSelectedID(record.id);

    store->remove(record);
    EXPECT_EQ(store->notice(), "Removed doomed");
    EXPECT_EQ(store->selectedID(), keep.id);
    EXPECT_FALSE(store->record(record.id));
    EXPECT_EQ(store->run(record.id), run) << "a run that is still stopping stays until it ends";
    // Read while the store still holds the run; once it has forgotten it, the pointer must not be
    // used.
    const pid_t group = run->processGroup();
    EXPECT_TRUE(waitUntil([&] { return !store->run(record.id); }));
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

TEST_F(RegistryStoreOpeningTest, OnlyAScriptInsideTheStartScriptsFolderIsDeleted)
{
    auto store = storeWith({});
    const QString folder = store->startScriptsFolder();
    QDir().mkpath(folder);
    ::chmod(QFile::encodeName(folder).constData(), 0700);
    const QString kept = folder + "/Kept (12345678).command";
    // This relative path has to name the same file as kept above. Otherwise the last check would
    // look for a file that never existed and prove nothing.
    writeFile(".local/share/Imlet/Start Scripts/Kept (12345678).command", "#!/bin/sh\n");
    const QString outside = writeFile("precious.command", "#!/bin/sh\n");
    QFile::link(outside, folder + "/Link.command");

    struct Row {
        const char *what;
        QString target;
        QString mustSurvive;
    };
    // The first two targets begin with the folder's own path, so comparing prefixes would accept
    // them although they lead outside. For the link, only the file it points to has to survive;
    // the link itself is not checked.
    const Row rows[] = {
        {"dot-dot out of the folder", folder + "/../projects.json", registryPath()},
        {"a link inside the folder", folder + "/Link.command", outside},
        {"a file elsewhere", outside, outside},
    };
    for (const Row &row : rows) {
        store->startScriptInApp(otherImlet(row.what, LaunchKind::command, row.target));
        EXPECT_TRUE(QFileInfo::exists(row.mustSurvive)) << row.what;
    }
    // The counterpart to the rows above: a regular file in the folder does get deleted, so the
    // others did not survive merely because nothing is ever removed.
    store->startScriptInApp(otherImlet("kept", LaunchKind::command, kept));
    EXPECT_FALSE(QFileInfo::exists(kept));
}

TEST_F(RegistryStoreOpeningTest, TogglingAStoppingImletDoesNothing)
{
    const ProjectRecord record =
        commandImlet("stubborn", "trap '' TERM\ntouch \"$HOME/ready\"\nwhile :; do sleep 1; done\n");
    auto store = storeWith({record});
    store->open(record, false);
    ManagedRun *run = store->run(record.id);
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("ready")); }));
    store->stop(record.id);
    // The toggle below must meet a run that is still stopping, so the test ends here if the run is
    // already gone.
    ASSERT_TRUE(store->isStopping(record.id));
    store->toggle(record);
    EXPECT_EQ(store->run(record.id), run);
    EXPECT_TRUE(store->isStopping(record.id));
    // The loop has no exit and ignores TERM, so it takes some other signal to get here.
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(record.id); }));
}

TEST_F(RegistryStoreOpeningTest, FailedRunIsHandedToTheNotifierButAStoppedOneIsNot)
{
    const ProjectRecord failing = commandImlet("failing", "echo broken\nexit 3\n");
    // With exec the sleep replaces the shell, so the run's own process is the one being stopped.
    const ProjectRecord stopped = commandImlet("stopped", "exec sleep 60\n");
    auto store = storeWith({failing, stopped});
    QList<QUuid> reported;
    // Connected before the first open, so that even a script failing at once is recorded.
    QObject::connect(store.get(), &RegistryStore::runFailed, [&](const ProjectRecord &r, ManagedRun *) { reported << r.id; });

    store->open(failing, false);
    store->open(stopped, false);
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(failing.id); }));
    EXPECT_EQ(store->runState(failing.id), RunState::failed);
    store->stop(stopped.id);
    ASSERT_TRUE(waitUntil([&] { return !store->isRunning(stopped.id); }));
    EXPECT_EQ(store->runState(stopped.id), RunState::stopped);
    // Comparing the whole list also rules out a second report for the same failure.
    EXPECT_EQ(reported, QList<QUuid>{failing.id});
}

// A start someone else asked for opens no page here: the quiet mark makes
// the next start of that imlet, and only that one, a quiet one.
TEST_F(RegistryStoreOpeningTest, AQuietMarkIsUsedByTheNextStartOnly)
{
    auto quietImlet = [&](const QString &name) {
        QDir().mkpath(path(name));
        const QString said = path(name + "/said");
        // Each start appends one line with three fields. The :- form writes unset for a variable
        // that is missing or empty, and %%:* cuts from the first colon on, so /a:/b:/c gives /a.
        // The sleep keeps the run alive until the test stops it.
        const QString script = writeFile(name + "/Start " + name + ".command",
                                         "#!/bin/bash\necho \"${BROWSER:-unset}|${IMLET_QUIET_UNTIL:-unset}|"
                                         "${PATH%%:*}\" >> '" + said.toUtf8() + "'\nexec sleep 60\n",
                                         0700);
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path(name),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    };
    const ProjectRecord shared = quietImlet("shared"), other = quietImlet("other");
    auto store = storeWith({shared, other});
    const QString shims = store->quietStartFolder();

    // Each start in turn: which imlet is marked first, which one starts,
    // and whether that start is quiet.
    struct Step {
        const char *what;
        const ProjectRecord *marked;
        const ProjectRecord &started;
        bool quiet;
    };
    // The order matters, because one store serves all steps and a mark carries over between them:
    // the mark set for other in the third step is still waiting when other starts in the fourth.
    const Step steps[] = {
        {"the start after the mark is quiet", &shared, shared, true},
        {"the mark is used up", nullptr, shared, false},
        {"another imlet's mark leaves this one alone", &other, shared, false},
        {"that other imlet's start has it", nullptr, other, true},
    };
    QMap<QUuid, int> said;
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.marked)
            store->markNextStartQuiet(step.marked->id);
        const ProjectRecord &record = step.started;
        store->open(record, false);
        ASSERT_TRUE(store->run(record.id)) << store->errorMessage().toStdString();
        // Counts the earlier starts of this imlet, which is the index of the line this start will
        // write: 0, 1 and 2 for shared, then 0 for other.
        const int line = said[record.id]++;
        const QString file = path(record.name + "/said");
        QStringList words;
        ASSERT_TRUE(waitUntil([&] {
            const QList<QByteArray> lines = readFile(file).split('\n');
            if (lines.size() <= line + 1)
                return false;
            words = QString::fromUtf8(lines.at(line)).split('|');
            return true;
        }));
        ASSERT_EQ(words.size(), 3);
        EXPECT_EQ(words[0], step.quiet ? "none" : "unset");
        // Only whether the variable is set is compared, as its value is not fixed here.
        EXPECT_EQ(words[1] != "unset", step.quiet) << words[1].toStdString();
        EXPECT_EQ(words[2] == shims, step.quiet) << words[2].toStdString();
        store->stop(record.id);
        // Opening a running imlet starts nothing, so without this wait the next step might get no
        // new line to read.
        ASSERT_TRUE(waitUntil([&] { return !store->isRunning(record.id); }));
    }
    store->terminateAllRuns();
}

TEST_F(RegistryStoreOpeningTest, RevealingAMissingFolderSaysWhere)
{
    ProjectRecord record = otherImlet("gone", LaunchKind::none, "");
    // Stored with a tilde, and the message below must show it that way instead of the expanded
    // path.
    record.projectPath = "~/nowhere";
    auto store = storeWith({record});
    store->revealInFinder(record);
    EXPECT_EQ(store->errorMessage(), "The project folder no longer exists at ~/nowhere.");
    EXPECT_TRUE(opener.revealed.isEmpty());
}

}

namespace {

TEST_F(RegistryStoreOpeningTest, LegacySessionsReopenByTheirKind)
{
    const QString launcher = writeFile("Resume.command", "#!/bin/bash\n", 0700);
    // The one terminal that runs scripts, so nobody is asked.
    FakeApps apps(path("apps"));
    const QString terminal = apps.addProgram("gnome-terminal");
    RecordingLauncher started;
    struct Row {
        const char *what;
        SessionLaunchKind kind;
        QString target;
        bool ranInTerminal;
        bool openedLink;
    };
    const Row rows[] = {
        {"a launcher script runs in a terminal", SessionLaunchKind::command, launcher, true, false},
        {"a missing script fails", SessionLaunchKind::command, path("gone.command"), false, false},
        {"a web chat opens its link", SessionLaunchKind::url, "https://claude.ai/chat/1", false, true},
        {"text that is no link fails", SessionLaunchKind::url, "not a link", false, false},
    };
    for (const Row &row : rows) {
        // The record has no launch action of its own, so whatever gets opened or started comes
        // from its session.
        ProjectRecord record = otherImlet(row.what, LaunchKind::none, "");
        record.session = SessionReference{SessionProvider::claude, "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", row.kind,
                                          row.target};
        auto store = storeWith({record});
        opener.opened.clear();
        started.starts.clear();
        store->openChatLink(record);
        EXPECT_EQ(!started.starts.isEmpty(), row.ranInTerminal) << row.what;
        if (row.ranInTerminal) {
            EXPECT_EQ(started.starts[0].program, terminal);
            // The double dash ends the terminal's own options, so the script after it is taken as
            // the command to run.
            EXPECT_EQ(started.starts[0].arguments, (QStringList{"--", launcher})) << row.what;
        }
        EXPECT_EQ(!opener.opened.isEmpty(), row.openedLink) << row.what;
        // Rows two and four expect neither a terminal nor a link, so for them failed is true and
        // an error must be set. Both get the same text, whatever their target was.
        const bool failed = !row.ranInTerminal && !row.openedLink;
        EXPECT_EQ(store->errorMessage().isEmpty(), !failed) << row.what;
        if (failed) {
            EXPECT_EQ(store->errorMessage(), "Imlet could not reopen this Claude Code session. Run the skill again "
                                             "from that session to refresh the link.")
                << row.what;
        }
    }
}

}
