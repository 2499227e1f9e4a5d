/*
 * Checks the life of started imlets with real processes: how live runs are written to
 * Running.json, how a later launch finds leftover process groups in it, how stopping goes from
 * SIGTERM to SIGKILL, and where run logs go. The fixture owns the stores it starts, the process
 * groups it spawns and the reaper that collects dead children. Starting a store is what reads the
 * record, so tests write the record first, and a second store in one test plays the next launch.
 * Scripts that need time to set up announce through a file in the sandbox's home that they are
 * ready.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "ProcTable.h"
#include "ManagedRun.h"
#include "support/OrphanReaper.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <memory>
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Handed to spawned programs, whose scripts reach the sandbox through $HOME.
extern char **environ;

using namespace std::chrono_literals;

namespace {

// Signal 0 sends nothing and just asks whether the group exists; EPERM means it does but may not
// be signalled. Zombies count as members. The group must be above 1, as kill() reads 0 as the
// caller's own group and -1 as every process.
bool groupPresent(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

// Alive and not merely waiting to be reaped.
bool processRuns(pid_t pid)
{
    // Empty once the pid is gone; Z is the kernel's state letter for a zombie, which has ended but
    // still holds its pid.
    const auto stat = ProcTable::stat(pid);
    return stat && stat->state != 'Z';
}

// The kernel draws this id anew at each boot. Pids start over then, so a recorded group means
// something only beside the boot it was seen in. Trimmed because the line ends in a line feed.
QString bootID()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    file.open(QIODevice::ReadOnly);
    return QString::fromLatin1(file.readAll()).trimmed();
}

// Real processes in process groups of their own, with the test program
// standing in for the session's systemd: a group of unreaped zombies never
// counts as gone. The leaders of the store's runs are left to the runs for a
// second; the groups the test starts itself have nobody else to reap them.
class RunRecordsTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Tells the reaper which pids a run waits for itself, looked up afresh in the stores on
        // each call.
        m_reaper.setAwaited([this](pid_t pid) {
            for (const auto &store : m_stores) {
                for (const ManagedRun *run : store->runs()) {
                    if (run->processGroup() == pid)
                        return true;
                }
            }
            return false;
        });
        // Reads the flag at each call, so a test can hold back reaping and release it midway.
        m_reaper.setHold([this] { return !m_reapOrphans; });
    }

    // Runs and spawned groups are signalled first, then the reaper gets up to ten seconds to
    // collect them. The stores go after that, because the reaper's callback walks them, and the
    // sandbox goes last, once the processes that write into it have been dealt with.
    void TearDown() override
    {
        for (const auto &store : m_stores)
            store->terminateAllRuns();
        for (const pid_t group : m_spawned)
            ::kill(-group, SIGKILL);
        m_reaper.settle(10s);
        m_stores.clear();
        Sandbox::TearDown();
    }

    // Starts the program as the leader of a new session; its pid names its group.
    pid_t spawnGroup(const std::vector<std::string> &arguments)
    {
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
        // The pointers lead into the caller's strings, which outlive the call. posix_spawnp wants
        // char * and a null pointer at the end.
        std::vector<char *> argv;
        for (const std::string &argument : arguments)
            argv.push_back(const_cast<char *>(argument.c_str()));
        argv.push_back(nullptr);
        pid_t pid = -1;
        // Returns the error number itself rather than setting errno, and looks the program up in
        // PATH.
        const int error = ::posix_spawnp(&pid, argv[0], nullptr, &attributes, argv.data(), environ);
        posix_spawnattr_destroy(&attributes);
        EXPECT_EQ(error, 0) << arguments.front();
        if (error != 0)
            return -1;
        // Kept on success alone: with -1 in the list the teardown would call kill(1, SIGKILL).
        m_spawned.push_back(pid);
        return pid;
    }

    // A shell script in a group of its own that touches `ready` once it is set up.
    pid_t spawnScript(const QByteArray &body, const QString &ready)
    {
        const pid_t pid = spawnGroup({"/bin/sh", "-c", body.toStdString()});
        // Waits so that the test doesn't look at, or signal, a shell that hasn't yet done its
        // setup.
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(ready); })) << body.toStdString();
        return pid;
    }

    struct Listener {
        pid_t group = -1;
        int port = 0;
    };

    // A server on 127.0.0.1 in a group of its own; with `ignoreTerm` it
    // lives through SIGTERM.
    Listener spawnListener(bool ignoreTerm = false)
    {
        const QString portFile = path(QStringLiteral("port-%1").arg(++m_files));
        // Port 0 lets the kernel pick a free port. The number is written to a second name and
        // renamed into place, so the waiting test never reads a half-written file. With ignoreTerm
        // the signal is ignored before that, so the port file also shows that the listener is
        // already deaf to it.
        const std::string program = std::string("import os, signal, socket, sys, time\n")
            + (ignoreTerm ? "signal.signal(signal.SIGTERM, signal.SIG_IGN)\n" : "")
            + "s = socket.socket()\n"
              "s.bind(('127.0.0.1', 0))\n"
              "s.listen()\n"
              "open(sys.argv[1] + '.new', 'w').write(str(s.getsockname()[1]))\n"
              "os.replace(sys.argv[1] + '.new', sys.argv[1])\n"
              "time.sleep(120)\n";
        Listener listener;
        listener.group = spawnGroup({"python3", "-c", program, portFile.toStdString()});
        EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(portFile); }));
        listener.port = readFile(portFile).toInt();
        return listener;
    }

    // A record entry that names the group exactly as a run of ours would.
    static QJsonObject entryFor(pid_t group, const QString &name)
    {
        QJsonObject entry{
            {"projectID", uuidText(QUuid::createUuid())},
            {"name", name},
            {"processGroup", qint64(group)},
            {"bootID", bootID()},
        };
        // A group whose leader has gone has no start time or ticks to read, so its entry lacks
        // both fields; the tests use that as a case of its own.
        if (const auto seconds = ProcTable::startTime(group))
            entry.insert("started", *seconds);
        if (const auto stat = ProcTable::stat(group))
            entry.insert("startTicks", qint64(stat->startTicks));
        return entry;
    }

    QString runningRecord() const { return path(".local/share/Imlet/Running.json"); }

    // Call it before a store is started, since the start reads the file. The default mode lets
    // nobody but the owner write.
    void writeRecord(const QJsonArray &entries, mode_t mode = 0600)
    {
        writeFile(".local/share/Imlet/Running.json", QJsonDocument(entries).toJson(QJsonDocument::Compact), mode);
    }

    // The folder comes from a counter and not from the name, so names with slashes or 300 letters
    // can be used without touching the project path.
    ProjectRecord commandImlet(const QString &name, const QByteArray &script)
    {
        const QString folder = "projects/" + QString::number(++m_files);
        QDir().mkpath(path(folder));
        const QString scriptPath = writeFile(folder + "/Start.command", "#!/bin/sh\n" + script, 0700);
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path(folder),
                             LaunchAction{LaunchKind::command, scriptPath}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    }

    // Writes the registry before starting a store on it. The store stays owned by m_stores until
    // teardown; the returned pointer holds even when the vector grows, as the vector moves the
    // unique_ptr and not the store.
    RegistryStore *storeWith(const QList<ProjectRecord> &records, const QString &registry = {})
    {
        const QString at = registry.isEmpty() ? registryPath() : registry;
        ProjectRegistry content;
        content.projects = records;
        QDir().mkpath(QFileInfo(at).absolutePath());
        QFile file(at);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(RegistryCodec::encode(content));
        file.close();
        m_stores.push_back(startedStore(at));
        return m_stores.back().get();
    }

    // Starts another store at every call and empties the registry file first, so keep the pointer
    // when one store is meant.
    RegistryStore *store() { return storeWith({}); }

    QString logsRoot() const { return path(".local/state/Imlet/Logs"); }

    bool m_reapOrphans = true;
    RecordingOpener opener;

private:
    std::vector<std::unique_ptr<RegistryStore>> m_stores;
    std::vector<pid_t> m_spawned;
    // Declared after the stores its callback walks, and so destroyed before them.
    OrphanReaper m_reaper;
    int m_files = 0;
};

// ---------------------------------------------------------------- the record of live runs

TEST_F(RunRecordsTest, ALiveRunIsRecordedUntilItEnds)
{
    const ProjectRecord record = commandImlet("sleeper", "sleep 60\n");
    RegistryStore *s = storeWith({record});
    s->open(record, false);
    ASSERT_TRUE(s->errorMessage().isEmpty()) << s->errorMessage().toStdString();
    ManagedRun *run = s->run(record.id);
    ASSERT_TRUE(run);
    const pid_t group = run->processGroup();

    ASSERT_TRUE(QFileInfo::exists(runningRecord()));
    EXPECT_EQ(modeOf(runningRecord()), 0600u);
    const QJsonArray entries = QJsonDocument::fromJson(readFile(runningRecord())).array();
    ASSERT_EQ(entries.size(), 1);
    const QJsonObject entry = entries.first().toObject();
    EXPECT_EQ(entry.value("projectID").toString(), uuidText(record.id));
    EXPECT_EQ(entry.value("name").toString(), "sleeper");
    EXPECT_EQ(entry.value("processGroup").toInteger(), group);
    EXPECT_EQ(entry.value("bootID").toString(), bootID());
    ASSERT_TRUE(ProcTable::stat(group));
    EXPECT_EQ(quint64(entry.value("startTicks").toInteger()), ProcTable::stat(group)->startTicks);
    // Without a start time the two sides are 0 and -1, so a missing one can't pass as equal.
    EXPECT_EQ(entry.value("started").toInteger(), ProcTable::startTime(group).value_or(-1));

    // The log of this start lies in the imlet's own private folder.
    const QFileInfo log(run->logURL().toLocalFile());
    EXPECT_EQ(log.absolutePath(), logsRoot() + "/sleeper (" + uuidText(record.id).left(8) + ")");
    EXPECT_TRUE(log.isFile());
    EXPECT_EQ(modeOf(log.absoluteFilePath()), 0600u);
    EXPECT_EQ(modeOf(log.absolutePath()), 0700u);

    // Removed while it still runs, it is recorded without its old name.
    s->remove(record);
    EXPECT_EQ(s->recordedRun(*run).name, "An imlet");

    // Nothing else in the test ends the sleep, so the removal itself must stop the run.
    EXPECT_TRUE(waitUntil([&] { return !s->run(record.id) && !groupPresent(group); }));
    EXPECT_FALSE(QFileInfo::exists(runningRecord()));
    // A run that reports once more after its end brings nothing back.
    s->recordRuns();
    EXPECT_FALSE(QFileInfo::exists(runningRecord()));
}

// ---------------------------------------------------------------- leftovers

TEST_F(RunRecordsTest, OnlyGroupsThatAreStillOursBecomeLeftovers)
{
    const Listener web = spawnListener();
    // exec puts sleep in the shell's place under the same pid, so the leader stays alive and its
    // start ticks hold.
    const pid_t sleeper = spawnScript("touch \"$HOME/sleeper\"; exec sleep 60", path("sleeper"));
    // The leader has exited and been reaped; the child it left keeps the group.
    const pid_t orphaned = spawnScript("sleep 60 & touch \"$HOME/orphaned\"", path("orphaned"));
    // The entries are made from what the process table holds at that time, so both leaders have to
    // be reaped before entryFor looks.
    ASSERT_TRUE(waitUntil([&] { return !ProcTable::stat(orphaned); }));
    const pid_t ended = spawnGroup({"true"});
    ASSERT_TRUE(waitUntil([&] { return !ProcTable::stat(ended); }));

    // Accepted although no leader is left to compare: the kernel doesn't give a pid out again
    // while a group still bears that number.
    QJsonObject leaderGone = entryFor(orphaned, "leader gone, group alive");
    QJsonObject ticksOff = entryFor(sleeper, "leader started at other ticks");
    // One tick off, say 5001 recorded and 5000 read, means that another process now has the
    // number.
    ticksOff["startTicks"] = ticksOff["startTicks"].toInteger() + 1;
    QJsonObject otherBoot = entryFor(sleeper, "recorded in another boot");
    otherBoot["bootID"] = "00000000-0000-0000-0000-000000000000";
    QJsonObject noBoot = entryFor(sleeper, "no boot recorded");
    noBoot.remove("bootID");
    // Signals to these three would hit the test program itself, every process it may signal, or
    // its own group again, as kill() reads -1 and 0 in special ways.
    const QJsonObject ownGroup = entryFor(::getpgrp(), "our own group");
    const QJsonObject init = entryFor(1, "group 1");
    const QJsonObject zero = entryFor(0, "group 0");
    const QJsonObject gone = entryFor(ended, "no process left");
    QJsonObject listening = entryFor(web.group, "web");
    writeRecord({leaderGone, ticksOff, otherBoot, noBoot, ownGroup, init, zero, gone, listening});

    const QList<RegistryStore::Leftover> leftovers = store()->leftovers();
    QStringList names;
    for (const auto &leftover : leftovers)
        names << leftover.name;
    ASSERT_EQ(names, QStringList({"leader gone, group alive", "web"}));
    EXPECT_EQ(leftovers[0].processGroup, orphaned);
    EXPECT_TRUE(leftovers[0].ports.isEmpty());
    EXPECT_EQ(leftovers[1].processGroup, web.group);
    EXPECT_EQ(leftovers[1].ports, QList<int>{web.port});
    EXPECT_FALSE(QFileInfo::exists(runningRecord())) << "read once, then gone";
}

TEST_F(RunRecordsTest, RecordsOthersCouldHaveWrittenOrThatDoNotReadOfferNothing)
{
    const Listener web = spawnListener();
    // The first four rows share these bytes, so the mode alone decides about them.
    const QByteArray good = QJsonDocument(QJsonArray{entryFor(web.group, "web")}).toJson(QJsonDocument::Compact);
    struct Row {
        const char *what;
        QByteArray content;
        mode_t mode;
        bool offered;
    };
    // Any write bit outside the owner's rules the record out: 0620 has it for the group, 0602 for
    // others, 0666 for both, while 0644 lets them just read.
    const Row rows[] = {
        {"readable by others is fine", good, 0644, true},
        {"writable by everybody", good, 0666, false},
        {"writable by the group", good, 0620, false},
        {"writable by others", good, 0602, false},
        {"not a list", "{\"projectID\": 1}", 0600, false},
        {"an entry without a valid id", "[{\"projectID\":\"x\",\"name\":\"a\",\"processGroup\":5}]", 0600, false},
        {"a group that is no whole number",
         "[{\"projectID\":\"" + uuidText(QUuid::createUuid()).toLatin1() + "\",\"name\":\"a\",\"processGroup\":5.5}]",
         0600, false},
    };
    for (const Row &row : rows) {
        writeFile(".local/share/Imlet/Running.json", row.content, row.mode);
        const bool offered = !store()->leftovers().isEmpty();
        EXPECT_EQ(offered, row.offered) << row.what;
        // What was not read stays until the next record of live runs replaces it.
        EXPECT_EQ(QFileInfo::exists(runningRecord()), !row.offered) << row.what;
    }
}

TEST_F(RunRecordsTest, StoppingALeftoverEndsItsGroup)
{
    const Listener web = spawnListener();
    writeRecord({entryFor(web.group, "web")});
    RegistryStore *s = store();
    ASSERT_EQ(s->leftovers().size(), 1);

    s->stopLeftovers(s->leftovers());
    // A single leftover is named in the notice, which is there as the call returns; the group may
    // take a little longer to end.
    EXPECT_EQ(s->notice(), "Stopped web");
    EXPECT_TRUE(waitUntil([&] { return !groupPresent(web.group); }));
}

TEST_F(RunRecordsTest, LeftoversThatIgnoreTermAreKilledAndStrangersAreSpared)
{
    const Listener stubborn = spawnListener(true);
    const pid_t stranger = spawnScript("touch \"$HOME/stranger\"; exec sleep 60", path("stranger"));
    writeRecord({entryFor(stubborn.group, "stubborn")});
    RegistryStore *s = store();
    ASSERT_EQ(s->leftovers().size(), 1);

    // A group the store never found and checked is not its to signal.
    QList<RegistryStore::Leftover> chosen = s->leftovers();
    // Added by hand with a live group that no record names, as a caller might pass a list the
    // store didn't make.
    chosen.append({"stranger", stranger, {}});
    s->stopLeftovers(chosen);
    // Counts the entries passed in, two here, and gives a number in place of names.
    EXPECT_EQ(s->notice(), "Stopped 2 leftover apps");
    EXPECT_TRUE(waitUntil([&] { return !groupPresent(stubborn.group); }));
    // Asked after the stubborn group is gone, when SIGTERM and SIGKILL have both been sent.
    EXPECT_TRUE(processRuns(stranger));
}

// ---------------------------------------------------------------- stopping everything at quit

TEST_F(RunRecordsTest, StopAllAnswersOnceEveryGroupHasEnded)
{
    const ProjectRecord plain = commandImlet("plain", "sleep 60\n");
    // The '"$HOME"' in the middle closes the shell's single quotes, lets the shell put the path in
    // and opens them again. The file is made after SIGTERM is ignored.
    const ProjectRecord stubborn = commandImlet(
        "stubborn", "exec python3 -c 'import signal, time\nsignal.signal(signal.SIGTERM, signal.SIG_IGN)\n"
                    "open(\"'\"$HOME\"'/stubborn\", \"w\").close()\ntime.sleep(120)'\n");
    RegistryStore *s = storeWith({plain, stubborn});
    s->open(plain, false);
    s->open(stubborn, false);
    ASSERT_EQ(s->runningRuns().size(), 2) << s->errorMessage().toStdString();
    // Without this wait SIGTERM could reach python before it ignores the signal, and the SIGKILL
    // path would go untested.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("stubborn")); }));
    QList<pid_t> groups;
    for (const ManagedRun *run : s->runningRuns())
        groups << run->processGroup();

    int answers = 0;
    bool allGoneAtAnswer = false;
    s->stopAll([&] {
        ++answers;
        // Looked at inside the callback, because a check after the wait could find groups gone
        // that were still there at the answer.
        allGoneAtAnswer = std::none_of(groups.begin(), groups.end(), groupPresent);
    });
    EXPECT_EQ(answers, 0) << "the answer comes later, never during the call";
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    EXPECT_TRUE(allGoneAtAnswer);

    // With nothing left to wait for the answer comes at the next tick, and
    // the first wait never answers a second time.
    int later = 0;
    s->stopAll([&] { ++later; });
    EXPECT_EQ(later, 0);
    ASSERT_TRUE(waitUntil([&] { return later > 0; }));
    EXPECT_TRUE(waitUntil([&] { return s->runningRuns().isEmpty(); }));
    EXPECT_EQ(answers, 1);
    EXPECT_EQ(later, 1);
}

TEST_F(RunRecordsTest, StopAllGivesUpOnAGroupThatNeverEnds)
{
    // Unreaped, the child the script leaves behind keeps the group present
    // through every signal.
    m_reapOrphans = false;
    // The leader waits for its sleep, so both are alive when the signals come. Once the leader is
    // dead, the dead sleep falls to the test program as a zombie that nobody collects.
    const ProjectRecord record = commandImlet("undying", "sleep 60 &\ntouch \"$HOME/ready\"\nwait\n");
    RegistryStore *s = storeWith({record});
    s->open(record, false);
    ManagedRun *run = s->run(record.id);
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("ready")); }));
    const pid_t group = run->processGroup();

    int answers = 0;
    bool presentAtAnswer = false;
    // The answer has to come from a time limit here, since the group can't end while reaping is
    // held.
    s->stopAll([&] {
        ++answers;
        presentAtAnswer = groupPresent(group);
    });
    ASSERT_TRUE(waitUntil([&] { return answers > 0; }));
    EXPECT_TRUE(presentAtAnswer);

    // With the zombies collected the group vanishes and the run can end; that late end must not
    // bring a second answer.
    m_reapOrphans = true;
    EXPECT_TRUE(waitUntil([&] { return !s->isRunning(record.id); }));
    EXPECT_EQ(answers, 1);
}

// What the application does as it quits: every run is stopped there and
// then, so none is left in the record for the next launch to offer as a
// leftover, whether it ended on SIGTERM or needed SIGKILL.
TEST_F(RunRecordsTest, AQuitThatStoppedEveryRunLeavesNoneRecorded)
{
    const QString folder = path("projects/quit");
    QDir().mkpath(folder);
    auto bashImlet = [&](const QString &name, const QByteArray &body) {
        const QString script = writeFile("projects/quit/" + name + ".command", "#!/bin/bash\n" + body, 0700);
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", folder, LaunchAction{LaunchKind::command, script},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    };
    const ProjectRecord plain = bashImlet("plain", "exec sleep 60\n");
    // A signal ignored by trap '' stays ignored across exec, so the sleep is deaf to SIGTERM too.
    const ProjectRecord deaf = bashImlet("deaf", "trap '' TERM\ntouch \"$HOME/deaf\"\nexec sleep 60\n");
    RegistryStore *s = storeWith({plain, deaf});
    s->open(plain, false);
    s->open(deaf, false);
    ASSERT_EQ(s->runningRuns().size(), 2) << s->errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("deaf")); }));
    ASSERT_TRUE(QFileInfo::exists(runningRecord()));
    QList<pid_t> groups;
    for (const ManagedRun *run : s->runningRuns())
        groups << run->processGroup();

    // Does its work before it returns: the checks below follow with no wait.
    s->terminateAllRuns();

    EXPECT_FALSE(QFileInfo::exists(runningRecord()));
    for (const pid_t group : groups) {
        for (const pid_t member : ProcTable::groupMembers(group))
            EXPECT_FALSE(processRuns(member)) << "group " << group << " still has " << member;
    }
    EXPECT_TRUE(store()->leftovers().isEmpty()) << "the next launch found runs this one had stopped";
}

// ---------------------------------------------------------------- run logs

TEST_F(RunRecordsTest, LogFoldersAreNamedAfterTheImletAndItsId)
{
    struct Row {
        const char *what;
        QString name;
        QString folder; // before " (<first 8 of the id>)"
    };
    // In these rows a slash, a colon or a control character turns into one "-", and dots stay:
    // "../../x" gives "..-..-x", a single folder name that can't climb. The text with NUL needs
    // the length 3, or it would end at the NUL.
    const Row rows[] = {
        {"colon and slash", "Plan: A/B", "Plan- A-B"},
        {"a name that climbs out", "../../x", "..-..-x"},
        {"tab and line feed", "a\tb\nc", "a-b-c"},
        {"NUL", QString::fromUtf16(u"a\u0000b", 3), "a-b"},
        {"escape and delete", QString::fromUtf16(u"a\u001B[31m\u007F"), "a-[31m-"},
        {"a plain name with spaces", "My site", "My site"},
    };
    RegistryStore *s = store();
    for (const Row &row : rows) {
        const ProjectRecord record = commandImlet(row.name, "");
        QString error;
        const QString log = s->makeLogFile(record, &error);
        EXPECT_TRUE(error.isEmpty()) << row.what << ": " << error.toStdString();
        const QString folder = logsRoot() + '/' + row.folder + " (" + uuidText(record.id).left(8) + ")";
        EXPECT_EQ(QFileInfo(log).absolutePath(), folder) << row.what;
        EXPECT_TRUE(QFileInfo(log).isFile()) << row.what;
    }
    // Two imlets of one name keep their logs apart.
    const ProjectRecord a = commandImlet("twin", ""), b = commandImlet("twin", "");
    QString error;
    EXPECT_NE(QFileInfo(s->makeLogFile(a, &error)).absolutePath(), QFileInfo(s->makeLogFile(b, &error)).absolutePath());
}

// A folder name may hold 255 bytes. The name is cut to what fits beside the
// id, and only between whole characters as the user sees them.
TEST_F(RunRecordsTest, ALongNameIsCutToFitTheLogFolder)
{
    // Man, zero-width joiner, woman, zero-width joiner, girl.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D"
                                             "\xF0\x9F\x91\xA7");
    const QString accented = QString::fromUtf8("e\xCC\x81"); // e and a combining acute accent
    struct Row {
        const char *what;
        QString name;
        QString kept; // the name part of the folder
    };
    // The suffix " (", eight characters of the id and ")" takes 11 bytes, so 244 are left. 244 / 3
    // gives 81 euro signs or accented letters (243 bytes). One family is 4+3+4+3+4 = 18 bytes, so
    // 13 of them take 234 and a fourteenth would make 252.
    const Row rows[] = {
        {"300 letters", QString(300, 'a'), QString(244, 'a')},
        {"a name that just fits", QString(244, 'b'), QString(244, 'b')},
        {"three-byte characters, 244 bytes falling inside one", QString(300, QChar(0x20AC)),
         QString(81, QChar(0x20AC))},
        {"a letter and its accent stay together", accented.repeated(150), accented.repeated(81)},
        {"an emoji family is one character", family.repeated(20), family.repeated(13)},
        {"a slash replaced before the cut", "/" + QString(299, 'c'), "-" + QString(243, 'c')},
    };
    RegistryStore *s = store();
    for (const Row &row : rows) {
        const ProjectRecord record = commandImlet(row.name, "");
        QString error;
        const QString log = s->makeLogFile(record, &error);
        EXPECT_TRUE(error.isEmpty()) << row.what << ": " << error.toStdString();
        const QString folder = QFileInfo(QFileInfo(log).absolutePath()).fileName();
        const QString expected = row.kept + " (" + uuidText(record.id).left(8) + ")";
        EXPECT_EQ(folder.toStdString(), expected.toStdString()) << row.what;
        // The limit counts bytes as stored on disk, not the characters QString counts.
        EXPECT_LE(QFile::encodeName(folder).size(), 255) << row.what;
        EXPECT_TRUE(QFileInfo(log).isFile()) << row.what;
    }
}

// The way the fault met the user: every start of an imlet with a long name
// failed with "File name too long".
TEST_F(RunRecordsTest, AnImletWithALongNameStarts)
{
    const QString folder = path("projects/long");
    QDir().mkpath(folder);
    const QString script = writeFile("projects/long/Start.command", "#!/bin/bash\necho started\nexec sleep 60\n", 0700);
    const ProjectRecord record(QUuid::createUuid(), QString(300, 'n'), "", "Codex", folder,
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               timestampNow(), timestampNow());
    RegistryStore *s = storeWith({record});
    s->open(record, false);
    EXPECT_TRUE(s->errorMessage().isEmpty()) << s->errorMessage().toStdString();
    ManagedRun *run = s->run(record.id);
    ASSERT_TRUE(run);
    // Output in the log shows that the script ran and that its log file could be opened under the
    // long name.
    EXPECT_TRUE(waitUntil([&] { return readFile(run->logURL().toLocalFile()).contains("started"); }));
}

TEST_F(RunRecordsTest, LogsLieWithTheStateOfTheDefaultRegistryElseBesideIt)
{
    struct Row {
        const char *what;
        QString registry;
        QString logs;
    };
    const Row rows[] = {
        {"the default registry", path(".local/share/Imlet/projects.json"), logsRoot()},
        {"the default registry spelled with dots", path(".local/share/./x/../Imlet/projects.json"), logsRoot()},
        {"a registry elsewhere", path("elsewhere/projects.json"), path("elsewhere/Logs")},
        {"another name in the default folder", path(".local/share/Imlet/other.json"), path(".local/share/Imlet/Logs")},
    };
    // The path with x/../ resolves in the file system just when x is a folder.
    QDir().mkpath(path(".local/share/x"));
    for (const Row &row : rows) {
        RegistryStore *s = storeWith({}, row.registry);
        EXPECT_EQ(QDir::cleanPath(s->logsDirectory()), row.logs) << row.what;
        QString error;
        const QString log = s->makeLogFile(commandImlet("x", ""), &error);
        EXPECT_TRUE(log.startsWith(row.logs + '/')) << row.what << ": " << log.toStdString();
    }
}

TEST_F(RunRecordsTest, StartsWithinOneSecondGetFilesOfTheirOwn)
{
    RegistryStore *s = store();
    // Retried on the rare chance that the clock turns a second in between.
    for (int attempt = 0; attempt < 20; ++attempt) {
        const ProjectRecord record = commandImlet("quick", "");
        QString error;
        const QString first = s->makeLogFile(record, &error);
        const QString second = s->makeLogFile(record, &error);
        const QString stem = QFileInfo(first).completeBaseName();
        // The second name began with another time; a new record, with an empty folder of its own,
        // gets the next try.
        if (!QFileInfo(second).completeBaseName().startsWith(stem))
            continue;
        EXPECT_EQ(QFileInfo(second).fileName(), stem + "-2.log");
        EXPECT_TRUE(QFileInfo(first).isFile());
        EXPECT_TRUE(QFileInfo(second).isFile());
        const QString third = QFileInfo(s->makeLogFile(record, &error)).fileName();
        // The third start may already fall into the next second, and then there is no number to
        // check.
        if (third.startsWith(stem)) {
            EXPECT_EQ(third, stem + "-3.log");
        }
        return;
    }
    FAIL() << "two starts never fell into one second";
}

TEST_F(RunRecordsTest, OnlyTheThreeNewestLogsRemainByTheirModificationTime)
{
    RegistryStore *s = store();
    const ProjectRecord record = commandImlet("kept", "");
    const QString folder = ".local/state/Imlet/Logs/kept (" + uuidText(record.id).left(8) + ")/";
    // Names that sort after today's, as after a move to a time zone further
    // west; only the modification time tells which files are new.
    struct Old {
        const char *name;
        int year; // of its modification time
        bool kept;
    };
    // The file just made and those of 2024 and 2023 are the three that stay. Judged by name, the
    // ones called 2097 to 2099 would win instead.
    const Old old[] = {
        {"2097-01-01 00-00-00.log", 2020, false},
        {"2098-01-01 00-00-00.log", 2021, false},
        {"2099-01-01 00-00-00.log", 2022, false},
        {"2001-01-01 00-00-00.log", 2023, true},
        {"2000-01-01 00-00-00.log", 2024, true},
    };
    for (const Old &file : old) {
        const QString at = writeFile(folder + file.name, "output\n");
        QFile handle(at);
        ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
        // Set after the content is written, as writing would renew the time.
        ASSERT_TRUE(handle.setFileTime(QDateTime(QDate(file.year, 6, 1), QTime(12, 0)), QFileDevice::FileModificationTime));
    }
    const QString notes = writeFile(folder + "notes.txt", "mine\n");

    QString error;
    const QString log = s->makeLogFile(record, &error);
    EXPECT_TRUE(QFileInfo(log).isFile()) << "the file just made is never trimmed";
    EXPECT_EQ(readFile(log), QByteArray());
    for (const Old &file : old)
        EXPECT_EQ(QFileInfo::exists(path(folder + file.name)), file.kept) << file.name;
    EXPECT_TRUE(QFileInfo::exists(notes)) << "only logs are counted and removed";
    EXPECT_EQ(QDir(path(folder)).entryList({"*.log"}, QDir::Files).size(), 3);
}

TEST_F(RunRecordsTest, ALogFolderThatCannotBeMadeStopsTheStart)
{
    // A plain file at this path makes creating any folder below it fail.
    writeFile(".local/state/Imlet/Logs", "a file where the folder belongs");
    const ProjectRecord record = commandImlet("blocked", "sleep 60\n");
    RegistryStore *s = storeWith({record});
    QString error;
    // An empty path together with an error text is how makeLogFile reports failure.
    EXPECT_TRUE(s->makeLogFile(record, &error).isEmpty());
    EXPECT_FALSE(error.isEmpty());

    // Without a log nothing is started: there is a message but no run and no record.
    s->open(record, false);
    EXPECT_TRUE(s->errorMessage().startsWith("Imlet could not start blocked. ")) << s->errorMessage().toStdString();
    EXPECT_FALSE(s->run(record.id));
    EXPECT_FALSE(QFileInfo::exists(runningRecord()));
}

}
