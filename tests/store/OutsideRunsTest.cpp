/*
 * Checks how RegistryStore finds, lists and stops copies of an imlet that were started by hand
 * rather than by the store. A test writes a registry, starts a store on it and launches real
 * python3 processes in the imlet's folder; a scan then ties them to the record and fills
 * outsideRuns() and the status file. Scans and stops finish later, so the tests wait for the
 * store's visible state to change. The last two tests swap in a scripted finder through a static
 * setter, to fix the order in which overlapping scans return.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "ManagedRun.h"
#include "OutsideRunFinder.h"
#include "ProcessSignals.h"
#include "PortScanner.h"
#include "support/OrphanReaper.h"
#include "support/RecordingOpener.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSemaphore>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// Owns one store and the processes a test starts by hand. Those processes lead sessions of their
// own, apart from the store's runs, so TearDown ends them itself.
class OutsideRunsTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The finder is set through a static function and would otherwise carry over into the next
        // test.
        OutsideRunFinder::setFinder({});
        if (m_store) {
            m_store->terminateAllRuns();
            m_store.reset();
        }
        for (QProcess *process : m_processes) {
            // A process that has already been reaped must not be signalled, as its number may
            // belong to something else by then. The minus sign addresses the whole group, which
            // has the same number as the process because of the setsid in startByHand.
            if (process->state() != QProcess::NotRunning) {
                ::kill(-pid_t(process->processId()), SIGKILL);
                // Reaps the child before its QProcess is deleted.
                process->waitForFinished(5000);
            }
            delete process;
        }
        // These have left the groups killed above, so they are signalled one by one.
        for (const pid_t orphan : m_orphans)
            ::kill(orphan, SIGKILL);
        // Comes after the kills, because a process can only be reaped once it has ended.
        m_reaper.settle(5s);
        Sandbox::TearDown();
    }

    // The registry has to be on disk before the store starts and reads it. The reference stays
    // valid until TearDown resets m_store or a second call replaces it.
    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        m_store = startedStore(registryPath());
        return *m_store;
    }

    // A copy started by hand in a terminal: a session of its own, working in `folder`.
    QProcess *startByHand(const QStringList &arguments, const QString &folder)
    {
        QDir().mkpath(folder);
        auto *process = new QProcess;
        // Listed before it is started, so TearDown also cleans up after a start that fails.
        m_processes.append(process);
        process->setProgram("python3");
        process->setArguments(arguments);
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child between fork and exec. The new session makes the child its own group
        // leader, so its pid and its group id are the same number; the tests and TearDown both
        // count on that.
        process->setChildProcessModifier([] { ::setsid(); });
        process->start();
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // Python code in `before` runs ahead of the server, for instance to change how a signal is
    // handled. Returning only once the port has a holder means that a scan begun afterwards can
    // see the server.
    QProcess *serveByHand(int port, const QString &folder, const QByteArray &before = {})
    {
        // The arg() call binds to the literal alone, so a %1 inside `before` would stay as it is.
        const QString code = QString::fromUtf8(before) + QStringLiteral(
            "import http.server, sys\n"
            "http.server.test(HandlerClass=http.server.SimpleHTTPRequestHandler, port=%1, bind='127.0.0.1')\n")
                                                             .arg(port);
        QProcess *process = startByHand({"-c", code}, folder);
        EXPECT_TRUE(waitUntil([port] { return PortScanner::holder(port).has_value(); }));
        return process;
    }

    // Reads the file afresh on each call. Content that is no JSON object, or has no "runs" array,
    // gives an empty list, which looks the same as an imlet without entries.
    QList<QJsonObject> statusEntries(const QUuid &id) const
    {
        QList<QJsonObject> found;
        const QJsonArray runs =
            QJsonDocument::fromJson(readFile(m_store->statusFilePath())).object().value("runs").toArray();
        for (const QJsonValue &entry : runs) {
            if (entry.toObject().value("id").toString() == uuidText(id))
                found << entry.toObject();
        }
        return found;
    }

    // Asks for exactly one entry: a copy listed twice, or listed next to a managed run of the same
    // imlet, does not count.
    bool listedOutside(const QUuid &id) const
    {
        const QList<QJsonObject> entries = statusEntries(id);
        return entries.size() == 1 && entries.first().value("state").toString() == "outside";
    }

    // Exit status and exit code are meaningful only after QProcess has noticed the end, so callers
    // wait here before they read them.
    static bool finished(QProcess *process)
    {
        return waitUntil([process] { return process->state() == QProcess::NotRunning; });
    }

    std::unique_ptr<RegistryStore> m_store;
    // Owned here as raw pointers and deleted in TearDown.
    QList<QProcess *> m_processes;
    // Pids of processes that moved to a session of their own and have no QProcess to end them
    // through.
    QList<pid_t> m_orphans;
    RecordingOpener m_opener;
    // Children a copy leaves behind when it ends come to the test to reap.
    OrphanReaper m_reaper;
};

// Follows one copy from the periodic watch through the list and the status file to a stop given on
// the command line.
TEST_F(OutsideRunsTest, ACopyStartedByHandIsListedAndTheBridgeStopsIt)
{
    const ProjectRecord record = commandImlet("site", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    const int port = freeLoopbackPort();
    // The server works in a subfolder, so finding it shows that a copy need not sit in the project
    // folder itself.
    QProcess *copy = serveByHand(port, record.projectPath + "/web");

    store.startOutsideWatch(RegistryStore::outsideWatchInterval);
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns().contains(record.id); }));
    const OutsideRun found = store.outsideRuns().value(record.id);
    EXPECT_EQ(found.pid, pid_t(copy->processId()));
    // Pid and group agree because startByHand made the copy a session leader.
    EXPECT_EQ(found.processGroup, pid_t(copy->processId()));
    EXPECT_EQ(found.port, port);
    EXPECT_EQ(found.name, "python3");
    EXPECT_TRUE(listedOutside(record.id)) << "the scan's new list rewrites the status file";
    EXPECT_EQ(statusEntries(record.id).first().value("url").toString(), QStringLiteral("http://localhost:%1/").arg(port));

    store.handleCLICommand("stop", record.id);
    ASSERT_TRUE(finished(copy));
    EXPECT_EQ(copy->exitStatus(), QProcess::CrashExit);
    // On Unix QProcess reports the number of the ending signal as the exit code of a crashed
    // process. SIGTERM here means that the polite signal was enough and no SIGKILL followed.
    EXPECT_EQ(copy->exitCode(), SIGTERM);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == "Stopped site"; }));
    EXPECT_FALSE(store.outsideRuns().contains(record.id));
    EXPECT_TRUE(statusEntries(record.id).isEmpty());
    EXPECT_FALSE(store.run(record.id)) << "a stop from the command line starts nothing";
}

// The counterpart of the stop above: the copy ignores SIGTERM, so the stop has to go on to
// SIGKILL, and it still ends in the same notice.
TEST_F(OutsideRunsTest, ACopyThatIgnoresSigtermIsKilled)
{
    const ProjectRecord record = commandImlet("stubborn", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    const int port = freeLoopbackPort();
    // The signal is ignored before the server opens its port. As serveByHand waits for the port,
    // the copy is sure to be immune by the time it is stopped.
    QProcess *copy = serveByHand(port, record.projectPath, "import signal\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n");
    store.scanOutsideRuns();
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns().contains(record.id); }));

    store.stopOutsideRun(record);
    ASSERT_TRUE(finished(copy));
    EXPECT_EQ(copy->exitStatus(), QProcess::CrashExit);
    EXPECT_EQ(copy->exitCode(), SIGKILL);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == "Stopped stubborn"; }));
    EXPECT_FALSE(store.outsideRuns().contains(record.id));
}

// Stopping ends the process that was found, but a child keeps the port. The store must then report
// the child, keep the entry and leave out the start that was asked for.
TEST_F(OutsideRunsTest, ACopyThatOutlivesItsStopStaysListedAndNothingStartsOnItsPort)
{
    const ProjectRecord record = commandImlet("stayer", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    const int port = freeLoopbackPort();
    // The listener hands its socket to a child in a session of its own, which
    // no signal to the copy's group reaches.
    QProcess *copy = startByHand({"-c", QStringLiteral("import os, socket, time\n"
                                                       "s = socket.socket()\n"
                                                       "s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)\n"
                                                       "s.bind(('127.0.0.1', %1))\n"
                                                       "s.listen()\n"
                                                       "if os.fork() == 0:\n"
                                                       "    os.setsid()\n"
                                                       "    open('child.pid.tmp', 'w').write(str(os.getpid()))\n"
                                                       "    os.rename('child.pid.tmp', 'child.pid')\n"
                                                       "    time.sleep(120)\n"
                                                       "    os._exit(0)\n"
                                                       "time.sleep(120)\n")
                                               .arg(port)},
                                 record.projectPath);
    const QString pidFile = record.projectPath + "/child.pid";
    // The script writes the pid under another name and renames the file, so once child.pid exists
    // it holds the whole number.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(pidFile); }));
    const pid_t child = readFile(pidFile).toInt();
    // The child has a session of its own, so the group kill in TearDown would miss it.
    m_orphans << child;
    store.scanOutsideRuns();
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns().contains(record.id); }));
    // Both processes hold the listening socket. The scan has to name the parent here, as the
    // message further down is expected to name the child instead.
    ASSERT_EQ(store.outsideRuns().value(record.id).pid, pid_t(copy->processId()));

    // The second argument asks for a start after the stop, which is what makes the missing run
    // below worth checking.
    store.stopOutsideRun(record, true);
    ASSERT_TRUE(finished(copy));
    const QString message = QStringLiteral("stayer is still running outside Imlet (PID %1).").arg(child);
    ASSERT_TRUE(waitUntil([&] { return store.errorMessage() == message; }))
        << store.errorMessage().toStdString();
    EXPECT_TRUE(store.outsideRuns().contains(record.id));
    EXPECT_FALSE(store.run(record.id)) << "nothing is started onto the held port";
    EXPECT_TRUE(store.notice().isEmpty());
    EXPECT_TRUE(ProcessSignals::processExists(child));
}

// The server's pid differs from its group id, which is the tool's. A signal to the whole group
// would end the tool too, so the stop has to single out the server.
TEST_F(OutsideRunsTest, ACopyInAnAIToolsGroupIsStoppedWithoutTheTool)
{
    const ProjectRecord record = commandImlet("assisted", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    const int port = freeLoopbackPort();
    // The tool leads the group and starts the server without a group of its own.
    QProcess *tool = startByHand({"-c", QStringLiteral("import ctypes, subprocess, sys, time\n"
                                                       "ctypes.CDLL(None).prctl(15, b'claude', 0, 0, 0)\n"
                                                       "subprocess.Popen([sys.executable, '-m', 'http.server', '%1',"
                                                       " '--bind', '127.0.0.1'])\n"
                                                       "time.sleep(120)\n")
                                               .arg(port)},
                                 record.projectPath);
    // Popen returns before the server listens; the held port is the sign that a scan can find it.
    ASSERT_TRUE(waitUntil([port] { return PortScanner::holder(port).has_value(); }));
    store.scanOutsideRuns();
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns().contains(record.id); }));
    const OutsideRun copy = store.outsideRuns().value(record.id);
    // Makes sure the setup is the intended one: the entry names the server, while its group is the
    // tool's.
    ASSERT_NE(copy.pid, pid_t(tool->processId()));
    ASSERT_EQ(copy.processGroup, pid_t(tool->processId()));

    store.stopOutsideRun(record);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == "Stopped assisted"; })) << store.errorMessage().toStdString();
    EXPECT_FALSE(ProcessSignals::processExists(copy.pid));
    EXPECT_EQ(tool->state(), QProcess::Running) << "the AI tool that shares the group lives on";
}

TEST_F(OutsideRunsTest, StartingTheImletInImletDropsItsOutsideEntry)
{
    const ProjectRecord record = commandImlet("both", "touch \"$HOME/started\"\nexec sleep 60\n");
    RegistryStore &store = storeWith({record});
    const int port = freeLoopbackPort();
    serveByHand(port, record.projectPath);
    store.scanOutsideRuns();
    // Waits for the list in memory and for the status file, so the later checks start from a state
    // in which both show the copy.
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns().contains(record.id) && listedOutside(record.id); }));

    store.open(record, false);
    ASSERT_TRUE(store.run(record.id));
    // Nothing is left to look for: the list empties and the file follows.
    store.scanOutsideRuns();
    // Checked without waiting: with the only imlet running in the store, the list has to be empty
    // by the time scanOutsideRuns returns.
    EXPECT_TRUE(store.outsideRuns().isEmpty());
    const QList<QJsonObject> entries = statusEntries(record.id);
    // The entry that remains is that of the store's own run.
    ASSERT_EQ(entries.size(), 1);
    EXPECT_NE(entries.first().value("state").toString(), "outside");
}

// With nothing to stop, the second argument alone decides: false leaves the imlet alone, true
// opens it before the call returns.
TEST_F(OutsideRunsTest, StopAndStartWithoutACopyOpensTheImlet)
{
    const ProjectRecord record = commandImlet("fresh", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    store.stopOutsideRun(record, false);
    EXPECT_FALSE(store.run(record.id));
    store.stopOutsideRun(record, true);
    ASSERT_TRUE(store.run(record.id));
    EXPECT_TRUE(store.run(record.id)->isRunning());
}

// Scans overlap; a result that arrives after a newer one was applied must
// not bring back what the newer one no longer saw.
TEST_F(OutsideRunsTest, AnOlderScanArrivingLateIsDropped)
{
    const ProjectRecord record = commandImlet("overlap", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});

    // Shared between the test and the threads the scans run on, hence the semaphore and the
    // atomics. The semaphore starts at zero, so the first call blocks until the test releases it.
    struct Script {
        QSemaphore firstMayReturn;
        std::atomic<int> calls{0};
        std::atomic<bool> firstReturned{false};
    };
    // The finder keeps a reference of its own, so these members last as long as a scan may still
    // use them.
    auto script = std::make_shared<Script>();
    // Makes a result that can be told apart by its port: run(3001) is one entry with port 3001 and
    // pid and group 7001.
    const auto run = [&record](int port) {
        return QMap<QUuid, OutsideRun>{{record.id, OutsideRun{4000 + port, 4000 + port, port, "node", std::nullopt}}};
    };
    OutsideRunFinder::setFinder([script, run](const OutsideRunFinder::Search &) {
        // The number of the call picks the result: the first scan gives port 3001, the second 3002
        // and the third 3003.
        const int call = ++script->calls;
        if (call == 1) {
            script->firstMayReturn.acquire();
            // Set just before the result is handed back, so it does not yet mean that the store
            // has received it.
            script->firstReturned = true;
        }
        return run(3000 + call);
    });

    QList<QMap<QUuid, OutsideRun>> published;
    // Records each published list, because a stale one that is soon replaced would not show in the
    // final state.
    QObject::connect(&store, &RegistryStore::outsideRunsChanged, [&] { published << store.outsideRuns(); });

    store.scanOutsideRuns(); // blocks in the finder
    // The second scan begins only once the first is inside the finder; the
    // pool could otherwise run them in either order.
    ASSERT_TRUE(waitUntil([&] { return script->calls.load() == 1; }));
    store.scanOutsideRuns();
    // The second result has to be applied while the first scan still sits in the finder.
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns() == run(3002); }));
    script->firstMayReturn.release();
    ASSERT_TRUE(waitUntil([&] { return script->firstReturned.load(); }));
    // A newer scan, begun after the stale one came back, is applied after it.
    store.scanOutsideRuns();
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns() == run(3003); }));
    for (const auto &map : published)
        EXPECT_NE(map, run(3001)) << "the first scan's late result was published";
}

// A finished stop must outdate scans begun before it, just as a newer scan does. Here the slow
// scan still reports the copy after the copy has gone.
TEST_F(OutsideRunsTest, AScanBegunBeforeAStopEndedCannotBringTheCopyBack)
{
    const ProjectRecord record = commandImlet("gone", "exec sleep 60\n");
    const ProjectRecord other = commandImlet("other", "exec sleep 60\n");
    RegistryStore &store = storeWith({record, other});
    QProcess *copy = startByHand({"-c", "import time\ntime.sleep(120)\n"}, record.projectPath);
    const pid_t pid = pid_t(copy->processId());
    // Nobody listens on the port, so the stop is done once the copy has gone.
    const OutsideRun entry{pid, pid, freeLoopbackPort(), "python3", std::nullopt};
    // Belongs to another imlet, so the later scan changes the list in a way the test can wait for.
    const OutsideRun elsewhere{4001, 4001, 4001, "node", std::nullopt};

    struct Script {
        QSemaphore firstMayReturn;
        std::atomic<int> calls{0};
        std::atomic<bool> firstReturned{false};
    };
    auto script = std::make_shared<Script>();
    const QUuid id = record.id, otherID = other.id;
    OutsideRunFinder::setFinder([script, id, otherID, entry, elsewhere](const OutsideRunFinder::Search &) {
        if (++script->calls == 1) {
            script->firstMayReturn.acquire();
            script->firstReturned = true;
            return QMap<QUuid, OutsideRun>{{id, entry}};
        }
        return QMap<QUuid, OutsideRun>{{otherID, elsewhere}};
    });
    // Puts the entry in the list directly, as the scripted finder would hold back the scan that
    // reports it.
    store.setOutsideRuns({{record.id, entry}});
    store.scanOutsideRuns(); // saw the copy, and is slow to say so

    store.stopOutsideRun(record);
    ASSERT_TRUE(waitUntil([&] { return store.notice() == "Stopped gone"; }));
    // Recording starts after the stop is done, when a list that names the copy can only be a wrong
    // return.
    QList<QMap<QUuid, OutsideRun>> published;
    QObject::connect(&store, &RegistryStore::outsideRunsChanged, [&] { published << store.outsideRuns(); });
    script->firstMayReturn.release();
    ASSERT_TRUE(waitUntil([&] { return script->firstReturned.load(); }));
    // Its result shows that the store has moved on to a later scan, after which the recorded lists
    // are checked.
    store.scanOutsideRuns();
    ASSERT_TRUE(waitUntil([&] { return store.outsideRuns() == QMap<QUuid, OutsideRun>{{otherID, elsewhere}}; }));
    for (const auto &map : published)
        EXPECT_FALSE(map.contains(record.id)) << "the stopped copy came back";
}

}
