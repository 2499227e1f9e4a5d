/*
 * Checks what RegistryStore does when the port an imlet wants is already held, and how it picks,
 * remembers and overrides ports. Most tests put a real server or a QTcpServer on a port, start a
 * store on a registry written for the test, and then either open the imlet or ask
 * portConflict(record) directly. A conflict found this way is handed to stopHolderAndStart, which
 * ends the holder and starts the imlet, or leaves an error message. Remembered ports sit in
 * Defaults under "lastPorts", keyed by record id, and the tests that loop over rows set that key
 * anew for each row.
 */
#include "RunState.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "Defaults.h"
#include "ProcTable.h"
#include "ManagedRun.h"
#include "OutsideRunFinder.h"
#include "PortScanner.h"
#include "support/OrphanReaper.h"
#include "support/RecordingOpener.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// A zombie counts as ended: it has stopped running and released its sockets, and only waits for
// its parent to reap it.
bool ended(pid_t pid)
{
    const auto s = ProcTable::stat(pid);
    return !s || s->state == 'Z';
}

// Splits on whitespace of any kind, so "12 34\n" gives 12 and 34. Empty text still splits into one
// empty word, which is skipped.
QList<pid_t> pidsIn(const QByteArray &text)
{
    QList<pid_t> pids;
    for (const QByteArray &word : text.simplified().split(' ')) {
        if (!word.isEmpty())
            pids << pid_t(word.toInt());
    }
    return pids;
}

// PORT comes from the environment the imlet is started with. The exec replaces the shell, so the
// server keeps the pid of the script that was started.
const QByteArray kServe = "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n";

// Holders are real processes outside the store: servers started the way a
// terminal or an editor would. The test program stands in for the desktop
// session's systemd (the init of this sandbox may not reap): a group whose
// last members are unreaped zombies never counts as gone.
class PortConflictTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // Set through a static function, so a finder left here would also serve the next test.
        OutsideRunFinder::setFinder({});
        // The pointer is empty when a test ended before it made a store.
        if (store)
            store->terminateAllRuns();
        for (const auto &process : m_processes) {
            if (process->state() != QProcess::NotRunning)
                ::kill(pid_t(process->processId()), SIGKILL);
        }
        // Reaches servers and helpers that are not direct children. The start time is compared
        // first, since the pid of a process that has gone may by now belong to a stranger.
        for (const Known &k : m_known) {
            const auto s = ProcTable::stat(k.pid);
            if (s && s->startTicks == k.startTicks && s->state != 'Z')
                ::kill(k.pid, SIGKILL);
        }
        // Reaps the direct children, which would otherwise stay behind as zombies.
        for (const auto &process : m_processes)
            process->waitForFinished(5000);
        // Stricter than ended(): a zombie still counts as present here, so the wait lasts until
        // the processes have been reaped. After five seconds the teardown goes on regardless.
        waitUntil([this] {
            for (const Known &k : m_known) {
                const auto s = ProcTable::stat(k.pid);
                if (s && s->startTicks == k.startTicks)
                    return false;
            }
            return true;
        }, 5s);
        store.reset();
        Sandbox::TearDown();
    }

    // Hides the helper of the same name in Sandbox to add a preferred port. Without one, the
    // record stays as Sandbox made it.
    ProjectRecord commandImlet(const QString &name, const QByteArray &script, std::optional<int> port = {})
    {
        ProjectRecord record = Sandbox::commandImlet(name, script);
        if (port)
            record.preferredPort = *port;
        return record;
    }

    // A second call starts the new store first and then destroys the old one, so references and
    // run pointers taken from the earlier store must not be used after it.
    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        return *store;
    }

    // Starts `arguments` in `folder` with PORT and PIDS (a file for the pids
    // a script wants to show) set, and waits until it listens on the port.
    QProcess *serve(const QStringList &arguments, int port, const QString &folder = {})
    {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("PORT", QString::number(port));
        environment.insert("PIDS", path("pids"));
        // Removes the pids of an earlier row, which shownPids would otherwise take for those of
        // this script.
        QFile::remove(path("pids"));
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(folder.isEmpty() ? home() : folder);
        process->setStandardOutputFile(QProcess::nullDevice());
        process->setStandardErrorFile(QProcess::nullDevice());
        process->start(arguments.first(), arguments.mid(1));
        EXPECT_TRUE(process->waitForStarted());
        // Noted at once, so that TearDown can end the process even if it never gets to listen.
        keep(pid_t(process->processId()));
        EXPECT_TRUE(waitUntil([&] { return PortScanner::holder(port).has_value(); }))
            << arguments.join(' ').toStdString();
        // The listener may be a child or grandchild of the process started here, which killing
        // that process alone would leave running.
        if (const auto holder = PortScanner::holder(port))
            keep(holder->pid);
        m_processes.push_back(std::move(process));
        // The fixture keeps ownership; the pointer is good until the end of the test.
        return m_processes.back().get();
    }

    // The pids the last started script wrote to $PIDS.
    QList<pid_t> shownPids()
    {
        // The script may write its pids after the port is open, so a held port does not mean that
        // the file is there.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo(path("pids")).size() > 0; }));
        const QList<pid_t> pids = pidsIn(readFile(path("pids")));
        for (const pid_t pid : pids)
            keep(pid);
        return pids;
    }

    // Pid and start time together name one process for good. A process that has already gone is
    // not noted, as there is nothing left to clean up.
    void keep(pid_t pid)
    {
        if (const auto s = ProcTable::stat(pid))
            m_known.push_back({pid, s->startTicks});
    }

    // Wants this port and no other: a run that listens on a second port as well does not pass.
    bool isLiveOn(const QUuid &id, int port) const
    {
        const ManagedRun *run = store->run(id);
        return run && store->runState(id) == RunState::live && run->listeningPorts() == QList<int>{port};
    }

    std::unique_ptr<RegistryStore> store;
    RecordingOpener opener;

private:
    // Start time in clock ticks, as ProcTable reads it, tells a process from a later one with the
    // same pid.
    struct Known {
        pid_t pid;
        unsigned long long startTicks;
    };
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::vector<Known> m_known;
    OrphanReaper m_reaper;
};

// Follows the main path: open finds the port held and starts nothing, the conflict describes the
// holder, and stopHolderAndStart ends it and then brings the imlet up on the same port.
TEST_F(PortConflictTest, HeldPortHoldsTheStartBackUntilTheHolderIsStopped)
{
    const int port = freeLoopbackPort();
    QDir().mkpath(path("elsewhere"));
    QProcess *holder =
        serve({"setsid", "python3", "-m", "http.server", QString::number(port), "--bind", "127.0.0.1"}, port,
              path("elsewhere"));
    // The setsid program runs the server in its own place when it is not a group leader, as here,
    // so the pid QProcess knows is the server's.
    const pid_t holderPid = pid_t(holder->processId());
    const ProjectRecord record = commandImlet("site", kServe, port);
    RegistryStore &s = storeWith({record});
    QSignalSpy activation(&s, &RegistryStore::activationRequested);

    s.open(record, true);
    ASSERT_TRUE(s.portConflict());
    EXPECT_FALSE(s.run(record.id));
    EXPECT_FALSE(s.record(record.id)->lastOpenedAt) << "a held-back start is no opening";
    EXPECT_EQ(activation.count(), 1);

    // A copy, since the conflict kept in the store may change while the holder is being stopped.
    const RegistryStore::PortConflict conflict = *s.portConflict();
    EXPECT_EQ(conflict.project.id, record.id);
    EXPECT_EQ(conflict.port, port);
    EXPECT_EQ(conflict.holder.pid, holderPid);
    EXPECT_EQ(conflict.holder.processGroup, holderPid) << "setsid made it a group of its own";
    EXPECT_EQ(conflict.holder.name, "python3");
    EXPECT_EQ(conflict.details.pid, holderPid);
    EXPECT_EQ(conflict.details.name, "python3");
    // No trace of setsid is left, because the server replaced it in the same process.
    EXPECT_EQ(conflict.details.command, QStringLiteral("python3 -m http.server %1 --bind 127.0.0.1").arg(port));
    EXPECT_EQ(conflict.details.folder, "~/elsewhere");
    EXPECT_TRUE(conflict.details.canStop);
    // Neither the store's own runs nor an imlet's folder match this holder, so both links to an
    // imlet stay empty.
    EXPECT_FALSE(conflict.holderImlet);
    EXPECT_FALSE(conflict.outsideImlet);

    s.stopHolderAndStart(conflict);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
    EXPECT_TRUE(ended(holderPid));
    EXPECT_TRUE(s.errorMessage().isEmpty()) << s.errorMessage().toStdString();
}

// The preferred port is looked at first and the remembered one only without it. A single port is
// checked: in the third row the remembered port is held, yet there is no conflict because the
// preferred one is free.
TEST_F(PortConflictTest, PortRuleDecidesWhichPortIsLookedAt)
{
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    const int heldPort = held.serverPort();
    const int freePort = freeLoopbackPort();

    // An empty conflictOn means that no conflict is expected.
    struct Row {
        const char *what;
        std::optional<int> preferred;
        std::optional<int> remembered;
        std::optional<int> conflictOn;
    };
    const Row rows[] = {
        {"neither port: nothing is looked at", std::nullopt, std::nullopt, std::nullopt},
        {"a held remembered port", std::nullopt, heldPort, heldPort},
        {"the preferred port wins over a held remembered one", freePort, heldPort, std::nullopt},
        {"a held preferred port", heldPort, std::nullopt, heldPort},
    };
    for (const Row &row : rows) {
        const ProjectRecord record = commandImlet("rule", kServe, row.preferred);
        RegistryStore &s = storeWith({record});
        // Defaults is shared, so the previous row's remembered port has to go before this row sets
        // its own or none.
        Defaults::shared().remove("lastPorts");
        if (row.remembered)
            Defaults::shared().setValue("lastPorts", QVariantMap{{uuidText(record.id), *row.remembered}});
        // Given a record, portConflict checks the port on the spot and starts nothing. Without an
        // argument it returns the conflict that a held-back open left.
        const auto conflict = s.portConflict(record);
        EXPECT_EQ(conflict.has_value(), row.conflictOn.has_value()) << row.what;
        if (conflict && row.conflictOn) {
            EXPECT_EQ(conflict->port, *row.conflictOn) << row.what;
            EXPECT_EQ(conflict->holder.pid, ::getpid()) << row.what;
            EXPECT_FALSE(conflict->details.canStop) << "Imlet itself is never a process to stop: " << row.what;
        }
    }
}

// Who a stop reaches: the holder's group only when it is plainly the
// holder's own; otherwise the holder and what it started, or the holder
// alone inside Imlet's own group. The witnesses are the other processes
// the script shows in $PIDS.
TEST_F(PortConflictTest, StoppingAHolderReachesOnlyWhatIsItsOwn)
{
    QDir().mkpath(path("bin"));
    // A stand-in editor: a copy of sleep whose process name is "code".
    ASSERT_TRUE(QFile::copy("/bin/sleep", path("bin/code")));
    QFile::setPermissions(path("bin/code"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The script puts the server into a group led by its sibling, so the leader is not an ancestor
    // of the holder. The parent calls setpgid for the leader as well, so the group exists before
    // the server joins it, whichever process runs first. Only the leader's pid is shown as a
    // witness.
    const QString leaderElsewhere = writeFile("arrange.py", R"(import os, sys, time, http.server
port, pids = int(os.environ["PORT"]), os.environ["PIDS"]
leader = os.fork()
if leader == 0:
    os.setpgid(0, 0)
    time.sleep(600)
    os._exit(0)
os.setpgid(leader, leader)
server = os.fork()
if server == 0:
    os.setpgid(0, leader)
    http.server.HTTPServer(("127.0.0.1", port), http.server.SimpleHTTPRequestHandler).serve_forever()
    os._exit(0)
with open(pids, "w") as f:
    f.write(f"{leader}\n")
os.waitpid(server, 0)
os.waitpid(leader, 0)
)");
    const QString serveAndWait = "python3 -m http.server \"$PORT\" --bind 127.0.0.1 & wait";

    // The command, and whether the processes it shows in $PIDS are expected to outlive the stop.
    struct Row {
        const char *what;
        QStringList command;
        bool witnessesLive;
    };
    // In the first two rows $$ is the shell, which leads the group, and $! the sleeper. In the
    // last row the exec turns the shell into the server, so the sleeper is the holder's own child
    // and still has to live.
    const Row rows[] = {
        {"a group of the holder's own ends whole",
         {"setsid", "sh", "-c", "sleep 600 & echo $$ $! > \"$PIDS\"; " + serveAndWait},
         false},
        {"an editor in the group lives on",
         {"setsid", "sh", "-c", "\"$HOME/bin/code\" 600 & echo $$ $! > \"$PIDS\"; " + serveAndWait},
         true},
        {"a group leader that is no ancestor of the holder lives on", {"setsid", "python3", leaderElsewhere}, true},
        {"inside Imlet's own group only the holder is signalled",
         {"sh", "-c", "sleep 600 & echo $! > \"$PIDS\"; exec python3 -m http.server \"$PORT\" --bind 127.0.0.1"},
         true},
    };
    for (const Row &row : rows) {
        const int port = freeLoopbackPort();
        serve(row.command, port);
        const QList<pid_t> witnesses = shownPids();
        ASSERT_FALSE(witnesses.isEmpty()) << row.what;
        const ProjectRecord record = commandImlet("served", kServe, port);
        RegistryStore &s = storeWith({record});
        s.open(record, true);
        ASSERT_TRUE(s.portConflict()) << row.what;
        const pid_t holder = s.portConflict()->holder.pid;
        // A witness that was itself the holder would make the check below meaningless.
        ASSERT_FALSE(witnesses.contains(holder)) << row.what;

        s.stopHolderAndStart(*s.portConflict());
        EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); })) << row.what;
        EXPECT_TRUE(ended(holder)) << row.what;
        // Looked at once the imlet is live, when the stop is over. A killed witness that nobody
        // has reaped yet counts as ended.
        for (const pid_t witness : witnesses)
            EXPECT_EQ(!ended(witness), row.witnessesLive) << row.what << ", pid " << witness;
        // Ends this row's run while its store still exists, as the next storeWith call replaces
        // it.
        store->terminateAllRuns();
    }
}

// A holder that ignores SIGTERM has to be killed, but only after a grace period, and the imlet
// then starts on the freed port.
TEST_F(PortConflictTest, HolderThatIgnoresTermIsKilledAtThreeSeconds)
{
    const int port = freeLoopbackPort();
    // An ignored signal stays ignored across exec, so the trap set in the shell also protects the
    // python server.
    QProcess *stubborn = serve(
        {"setsid", "sh", "-c", "trap '' TERM; exec python3 -m http.server \"$PORT\" --bind 127.0.0.1"}, port);
    const pid_t holder = pid_t(stubborn->processId());
    const ProjectRecord record = commandImlet("after", kServe, port);
    RegistryStore &s = storeWith({record});
    // Asked for directly, without an open before it: stopHolderAndStart works from the conflict it
    // is given.
    const auto conflict = s.portConflict(record);
    ASSERT_TRUE(conflict);

    QElapsedTimer clock;
    clock.start();
    s.stopHolderAndStart(*conflict);
    ASSERT_TRUE(waitUntil([&] { return ended(holder); }));
    // The server would normally die of SIGTERM almost at once, so an early end would mean that the
    // signal was not ignored. The bound sits half a second below the three seconds in the test's
    // name.
    EXPECT_GE(clock.elapsed(), 2500) << "SIGTERM alone must not have ended it";
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(record.id, port); }));
}

TEST_F(PortConflictTest, HolderThatCannotBeStoppedEndsInAnErrorNotAStart)
{
    // This test program stands for Imlet holding the port itself: it must
    // neither be signalled nor be started onto.
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    const int port = held.serverPort();
    const ProjectRecord record = commandImlet("blocked", kServe, port);
    RegistryStore &s = storeWith({record});
    const auto conflict = s.portConflict(record);
    ASSERT_TRUE(conflict);
    // The holder is this very process, so details.canStop has to be false.
    EXPECT_FALSE(conflict->details.canStop);

    QElapsedTimer clock;
    clock.start();
    s.stopHolderAndStart(*conflict);
    ASSERT_TRUE(waitUntil([&] { return !s.errorMessage().isEmpty(); }));
    // The error comes only after a wait for the port to become free, even for a holder that may
    // not be stopped.
    EXPECT_GE(clock.elapsed(), 3500);
    EXPECT_EQ(s.errorMessage(), QStringLiteral("Port %1 is still in use by %2 (PID %3), so blocked wasn't started. "
                                               "Quit that program or start blocked on another port.")
                                    .arg(port)
                                    .arg(conflict->holder.name)
                                    .arg(::getpid()));
    EXPECT_FALSE(s.run(record.id));
    // The socket still listens, so the holder kept its port throughout.
    EXPECT_TRUE(held.isListening());
}

// The holder can be a run the store started itself. It is then named as an imlet, and stopping it
// goes through that run instead of treating it as a foreign process.
TEST_F(PortConflictTest, PortOfAnotherImletsRunNamesThatImlet)
{
    const int port = freeLoopbackPort();
    const ProjectRecord first = commandImlet("first", kServe, port);
    const ProjectRecord second = commandImlet("second", kServe, port);
    RegistryStore &s = storeWith({first, second});
    s.open(first, true);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(first.id, port); }));
    // Read again after the run was stopped, so the test counts on the store keeping the ended run.
    ManagedRun *firstRun = s.run(first.id);

    EXPECT_FALSE(s.portConflict(first)) << "an imlet's own run on its port is no conflict";

    s.open(second, true);
    ASSERT_TRUE(s.portConflict());
    const RegistryStore::PortConflict conflict = *s.portConflict();
    EXPECT_EQ(conflict.project.id, second.id);
    ASSERT_TRUE(conflict.holderImlet);
    EXPECT_EQ(conflict.holderImlet->id, first.id);
    EXPECT_FALSE(conflict.outsideImlet);
    // The listener is tied to the run by its process group.
    EXPECT_EQ(conflict.holder.processGroup, firstRun->processGroup());
    EXPECT_FALSE(s.run(second.id));

    s.stopHolderAndStart(conflict);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(second.id, port); }));
    EXPECT_FALSE(firstRun->isRunning());
    // Shows that the run was ended as a stop the user asked for, not as a crash.
    EXPECT_TRUE(firstRun->stoppedByUser());
}

// A server the store did not start, but which works inside an imlet's folder, is reported as that
// imlet's outside copy. The match is by folder: the app record is given no preferred port of its
// own.
TEST_F(PortConflictTest, ServerWorkingInsideAnImletsFolderIsItsOutsideCopy)
{
    const int port = freeLoopbackPort();
    ProjectRecord app = commandImlet("app", kServe);
    QDir().mkpath(app.projectPath + "/web");
    // The folder is created through the full path first; the record then names it with a tilde, so
    // the match also has to expand the tilde.
    app.projectPath = "~/projects/app";
    const ProjectRecord other = commandImlet("other", kServe, port);
    RegistryStore &s = storeWith({other, app});
    serve({"setsid", "python3", "-m", "http.server", QString::number(port), "--bind", "127.0.0.1"}, port,
          path("projects/app/web"));

    const auto conflict = s.portConflict(other);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->details.folder, "~/projects/app/web");
    // The holder is no run of this store, so it shows up under outsideImlet only.
    EXPECT_FALSE(conflict->holderImlet);
    ASSERT_TRUE(conflict->outsideImlet);
    EXPECT_EQ(conflict->outsideImlet->id, app.id);
}

// A folder belongs to an imlet when it is the imlet's folder or lies below it, compared by whole
// path parts. With nested imlets the first in the store's order wins, not the deepest.
TEST_F(PortConflictTest, FolderMatchesOnlyWholeFolderNames)
{
    auto imletAt = [this](const QString &name, const QString &folder) {
        ProjectRecord r = commandImlet(name, kServe);
        r.projectPath = folder;
        return r;
    };
    // An empty path is a prefix of any text, so it must be left out of the comparison.
    const ProjectRecord noFolder = imletAt("no folder", "");
    ProjectRecord app = imletAt("app", "~/code/app");
    ProjectRecord nested = imletAt("nested", home() + "/code/app/web");
    // The store lists the newest first; fix the order rather than leave it to
    // the clock.
    app.updatedAt = QStringLiteral("2025-02-01T00:00:00.000Z");
    // One month older than app, so app comes first and also wins for ~/code/app/web, the nested
    // imlet's own folder.
    nested.updatedAt = QStringLiteral("2025-01-01T00:00:00.000Z");
    RegistryStore &s = storeWith({noFolder, app, nested});

    struct Row {
        const char *what;
        QString folder;
        std::optional<QUuid> found;
    };
    const Row rows[] = {
        {"the folder itself", home() + "/code/app", app.id},
        {"a subfolder, written with a tilde", "~/code/app/web/src", app.id},
        {"the first of nested imlets in the store's order", home() + "/code/app/web", app.id},
        {"a folder that only begins with the same letters", "~/code/application", std::nullopt},
        {"a parent folder", "~/code", std::nullopt},
        {"the home folder does not match an imlet without a folder", home(), std::nullopt},
    };
    for (const Row &row : rows) {
        const auto found = s.imlet(row.folder);
        // Compares ids, with an empty value standing for no match, so that found and missing
        // imlets go through the same check.
        EXPECT_EQ(found ? std::optional<QUuid>(found->id) : std::nullopt, row.found) << row.what;
    }
}

// The port that is remembered is the one in the address the server prints, although the run
// listens on a lower one too. It is stored as the whole number, replaces a malformed map and
// outlasts the run.
TEST_F(PortConflictTest, MainPortOfALiveRunIsRememberedWhole)
{
    int lower = freeLoopbackPort();
    int upper = freeLoopbackPort();
    // Two calls may return the same number, since neither port is taken in between.
    while (upper == lower)
        upper = freeLoopbackPort();
    if (upper < lower)
        std::swap(lower, upper);
    // The address the server prints is on its higher port; that one is its
    // main port, not the lowest.
    const ProjectRecord record = commandImlet(
        "two", QStringLiteral("python3 -m http.server %1 --bind 127.0.0.1 >/dev/null 2>&1 &\n"
                              "echo \"  Local:   http://localhost:%2/\"\n"
                              "exec python3 -m http.server %2 --bind 127.0.0.1 >/dev/null 2>&1\n")
                   .arg(lower)
                   .arg(upper)
                   .toUtf8());
    RegistryStore &s = storeWith({record});
    const QString other = uuidText(QUuid::createUuid());
    // A stored value of another shape counts as empty and is replaced whole.
    Defaults::shared().setValue("lastPorts", QVariantMap{{other, "not a port"}, {uuidText(record.id), 1234}});
    // The text under the other key spoils the whole map, so even the valid 1234 of this record is
    // not read.
    EXPECT_FALSE(s.rememberedPort(record));

    s.open(record, false);
    EXPECT_TRUE(waitUntil([&] { return s.rememberedPort(record) == upper; }));
    const ManagedRun *run = s.run(record.id);
    ASSERT_TRUE(run);
    // Listening ports are expected in ascending order, which is why the two numbers were sorted
    // first.
    EXPECT_EQ(run->listeningPorts(), (QList<int>{lower, upper}));
    // The entry of the other id is gone: the malformed map was not merged but replaced.
    EXPECT_EQ(Defaults::shared().integerMap("lastPorts"), (QMap<QString, qint64>{{uuidText(record.id), upper}}));

    // The remembered port outlives the run and is the one the next start
    // is checked against.
    s.stop(record.id);
    // The stop ends later than the call, and the port can be taken over only after that.
    ASSERT_TRUE(waitUntil([&] { return !s.isRunning(record.id); }));
    EXPECT_EQ(s.rememberedPort(record), upper);
    QTcpServer held;
    // Retried, because the port may stay busy for a moment after the run has ended.
    ASSERT_TRUE(waitUntil([&] { return held.listen(QHostAddress::LocalHost, quint16(upper)); }));
    const auto conflict = s.portConflict(record);
    ASSERT_TRUE(conflict);
    EXPECT_EQ(conflict->port, upper);
}

// The stored map is read as a whole: a single value that is no integer makes it count as empty,
// and so does a value that is no map.
TEST_F(PortConflictTest, RememberedPortReadsOnlyAMapOfIntegers)
{
    const ProjectRecord record = commandImlet("reader", kServe);
    RegistryStore &s = storeWith({record});
    const QString id = uuidText(record.id);
    struct Row {
        const char *what;
        QVariant stored;
        std::optional<int> remembered;
    };
    const Row rows[] = {
        {"nothing stored", QVariant(), std::nullopt},
        {"a text instead of a map", QStringLiteral("5173"), std::nullopt},
        {"a map with one value that is no integer", QVariantMap{{id, 5173}, {"other", "x"}}, std::nullopt},
        {"a map of integers", QVariantMap{{id, 5173}, {"other", 3000}}, 5173},
        {"a map without this imlet", QVariantMap{{"other", 3000}}, std::nullopt},
    };
    for (const Row &row : rows) {
        Defaults::shared().remove("lastPorts");
        // An invalid QVariant stands for nothing stored, so the key then stays removed.
        if (row.stored.isValid())
            Defaults::shared().setValue("lastPorts", row.stored);
        EXPECT_EQ(s.rememberedPort(record), row.remembered) << row.what;
    }
}

// The third argument of start decides what becomes of the chosen port: false uses it for this
// start only, true writes it into the record as the preferred port.
TEST_F(PortConflictTest, ChosenPortIsUsedOnceOrKept)
{
    const int preferred = freeLoopbackPort();
    int chosen = freeLoopbackPort();
    // The two ports have to differ, or the checks could not tell which one was used.
    while (chosen == preferred)
        chosen = freeLoopbackPort();
    const ProjectRecord once = commandImlet("once", kServe, preferred);
    const ProjectRecord kept = commandImlet("kept", kServe, preferred);
    RegistryStore &s = storeWith({once, kept});

    s.start(once, chosen, false);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(once.id, chosen); }));
    EXPECT_EQ(s.record(once.id)->preferredPort, preferred);
    s.stop(once.id);
    // Both starts that follow need ports which this run must first give up.
    ASSERT_TRUE(waitUntil([&] { return !s.isRunning(once.id); }));
    s.open(once, false);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(once.id, preferred); })) << "the chosen port was for one start";
    s.stop(once.id);
    ASSERT_TRUE(waitUntil([&] { return !s.isRunning(once.id); }));

    const QString updatedBefore = s.record(kept.id)->updatedAt;
    s.start(kept, chosen, true);
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(kept.id, chosen); }));
    EXPECT_EQ(s.record(kept.id)->preferredPort, chosen);
    // Keeping a port does not count as an edit. A new time would also move the imlet up, as the
    // store lists the newest first.
    EXPECT_EQ(s.record(kept.id)->updatedAt, updatedBefore);
    EXPECT_EQ(s.selectedID(), kept.id);
}

// The launch target does not exist, so the start fails before the chosen port is used. The port
// must be dropped then, or a later start would pick it up by surprise.
TEST_F(PortConflictTest, OneTimePortOfAStartThatFailedIsNotKept)
{
    ProjectRecord record = commandImlet("missing", kServe, freeLoopbackPort());
    record.launch.target = "~/gone/Start missing.command";
    RegistryStore &s = storeWith({record});
    s.start(record, freeLoopbackPort(), false);
    EXPECT_EQ(s.errorMessage(),
              "Imlet could not find ~/gone/Start missing.command. Check the launch target in Edit Imlet.");
    EXPECT_FALSE(s.hasOneTimePort(record.id));
}

// With a on port 40000, start is 39999 and b asks for 40001, so the search passes over both and
// can answer 40002 at the earliest.
TEST_F(PortConflictTest, FreePortSkipsEveryListener)
{
    QTcpServer a, b;
    ASSERT_TRUE(a.listen(QHostAddress::LocalHost, 0));
    const int start = a.serverPort() - 1;
    b.listen(QHostAddress::LocalHost, quint16(start + 2));
    // The registry is empty: freePort works from the record it is handed, which the store does not
    // know.
    storeWith({});
    ProjectRecord record = commandImlet("x", "");
    const auto found = store->freePort(record, start, false);
    ASSERT_TRUE(found);
    EXPECT_GT(*found, start);
    EXPECT_NE(*found, int(a.serverPort()));
    EXPECT_NE(*found, int(b.serverPort()));
    // Nothing lies above the last port; no untried port is offered instead.
    EXPECT_EQ(store->freePort(record, 65535, false), std::nullopt);

    // Without a run, preferred or remembered port the search starts at 3000;
    // a port no socket can have counts as none.
    EXPECT_GT(store->freePort(record, 0, true).value_or(0), 3000);
    record.preferredPort = 70000;
    // Here value_or(0) turns a missing answer into 0, which fails the comparison instead of
    // reading an empty optional.
    EXPECT_GT(store->freePort(record, 0, true).value_or(0), 3000);
    record.preferredPort = 41000;
    EXPECT_GT(store->freePort(record, 0, true).value_or(0), 41000);
}

// "Another port" for a running imlet starts after the port its run listens
// on; without a listening run, after the preferred port, then after the one
// remembered from its last run. Each start lies far from the others, so the
// answer shows which one the search began at.
TEST_F(PortConflictTest, FreePortStartsFromTheRunsPortThenTheRememberedOne)
{
    // Keeps the highest window within the port range: 64000 + 1000 + 199 is 65199, still below
    // 65535.
    int base = freeLoopbackPort();
    while (base > 64000)
        base = freeLoopbackPort();
    // With a base of 50000 the three searches can end in 50001 to 50199, 50501 to 50699 and 51001
    // to 51199, which do not overlap.
    const int running = base, preferred = base + 500, remembered = base + 1000;
    struct Row {
        const char *what;
        bool runListens;
        // Wide enough for 4294967297, which is out of range as a port but would become 1 if it
        // were cut down to an int.
        std::optional<qint64> preferred;
        int searchedAfter;
    };
    const Row rows[] = {
        {"the run's port comes first", true, preferred, running},
        {"without a run, the preferred port", false, preferred, preferred},
        {"without a run or a preferred port, the remembered one", false, std::nullopt, remembered},
        {"a preferred port out of range counts as none", false, 4294967297LL, remembered},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        QDir().mkpath(path("free"));
        // The script listens on a fixed port and ignores PORT, so the first row's run is on
        // `running` even though the record prefers another port.
        const QByteArray body =
            QStringLiteral("#!/bin/bash\nexec python3 -m http.server %1 --bind 127.0.0.1\n").arg(running).toUtf8();
        const QString script = writeFile("free/Start free.command", body, 0700);
        ProjectRecord record(QUuid::createUuid(), "free", "", "Codex", path("free"),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
        record.preferredPort = row.preferred;
        RegistryStore &s = storeWith({record});
        // The record has a new id in each row, so the remembered port is stored under that id each
        // time.
        Defaults::shared().setValue("lastPorts", QVariantMap{{uuidText(record.id), remembered}});
        if (row.runListens) {
            s.open(record, false);
            ASSERT_TRUE(waitUntil([&] { return isLiveOn(record.id, running); })) << s.errorMessage().toStdString();
        }

        const std::optional<int> found = s.freePort(record, 0, true);
        ASSERT_TRUE(found);
        EXPECT_GT(*found, row.searchedAfter);
        // The upper bound is what proves the starting point; without it, a search begun at a lower
        // port could pass as well.
        EXPECT_LE(*found, row.searchedAfter + 199);
        // Frees the `running` port and ends the run before the next row replaces the store.
        s.terminateAllRuns();
    }
}

// The first quietStart uses up the one-time port, so the second, with the same record, falls back
// to the preferred 4100.
TEST_F(PortConflictTest, PortOverrideIsUsedOnceThenThePreferredPort)
{
    ProjectRecord record = commandImlet("x", "");
    record.preferredPort = 4100;
    storeWith({record});
    store->setOneTimePort(record.id, 4200);
    EXPECT_EQ(store->quietStart(record).value("PORT"), "4200");
    EXPECT_EQ(store->quietStart(record).value("PORT"), "4100");
}

// Other programs write the registry: a preferred port outside 1…65535 is no
// port at all, neither for the start's PORT, nor for the port the conflict
// check looks at, nor for the port an outside copy is expected on. Each
// then does what it does for a record without one.
TEST_F(PortConflictTest, APreferredPortOutsideTheRangeIsNoPortAnywhere)
{
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    const int remembered = held.serverPort();
    // Shared with the finder, which outlives a single row and runs on a scan's thread. The
    // semaphore is released after the search was noted, so the test reads the list only once it
    // has been written.
    auto searched = std::make_shared<QList<OutsideRunFinder::Search>>();
    auto scanned = std::make_shared<QSemaphore>();
    // Answers with no copies at all; the test is interested only in the search the store hands
    // over. It is set before the first store starts.
    OutsideRunFinder::setFinder([searched, scanned](const OutsideRunFinder::Search &search) {
        *searched << search;
        scanned->release();
        return QMap<QUuid, OutsideRun>{};
    });

    struct Row {
        const char *what;
        qint64 preferred;
        std::optional<int> port; // what the start gets; nothing: no PORT
    };
    const Row rows[] = {
        {"two to the 32 plus one, which an int makes port 1", 4294967297LL, std::nullopt},
        {"past the int range, which a clamp makes INT_MAX", 2147483648LL, std::nullopt},
        {"one past the last port", 65536, std::nullopt},
        {"zero", 0, std::nullopt},
        {"negative", -80, std::nullopt},
        {"the first port", 1, 1},
        {"the last port", 65535, 65535},
    };
    for (const Row &row : rows) {
        ProjectRecord record = commandImlet("range", kServe);
        record.preferredPort = row.preferred;
        RegistryStore &s = storeWith({record});
        Defaults::shared().setValue("lastPorts", QVariantMap{{uuidText(record.id), remembered}});

        const QMap<QString, QString> environment = s.quietStart(record);
        EXPECT_EQ(environment.contains("PORT"), row.port.has_value()) << row.what;
        // value() gives an empty string for a missing key, which matches the empty QString
        // expected when no PORT is set.
        EXPECT_EQ(environment.value("PORT"), row.port ? QString::number(*row.port) : QString()) << row.what;

        // Without a usable preferred port the remembered one is checked, and
        // it is held here.
        const auto conflict = s.portConflict(record);
        // This process holds the remembered port throughout the test, so checking that port is
        // bound to give a conflict.
        if (!row.port) {
            ASSERT_TRUE(conflict) << row.what;
            EXPECT_EQ(conflict->port, remembered) << row.what;
        } else {
            // Port 1 or 65535 may happen to be held on the machine, so a conflict is accepted
            // here, but only on the preferred port. One on the remembered port would show that the
            // preferred one was ignored.
            EXPECT_TRUE(!conflict || conflict->port == *row.port) << row.what;
        }

        // Safe to empty before the scan begins, since the previous row's search was already noted
        // and awaited.
        searched->clear();
        s.scanOutsideRuns();
        ASSERT_TRUE(waitUntil([&] { return scanned->tryAcquire(); })) << row.what;
        ASSERT_EQ(searched->size(), 1) << row.what;
        // The same rule as for the start and the conflict check: a usable preferred port is
        // searched for, otherwise the remembered one.
        EXPECT_EQ(searched->first().ports.value(record.id), row.port ? *row.port : remembered) << row.what;
    }
}

}
