#include "StopTarget.h"
#include "OutsideRunFinder.h"
#include "ProcTable.h"
#include "ProcessSignals.h"
#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <csignal>
#include <linux/sched.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// ---------------------------------------------------------------- whom a stop reaches

TEST(StopTargetRules, SignalsAGroupOnlyWhenItIsTheCopysOwn)
{
    using Reach = StopTarget::Reach;
    struct Row {
        const char *what;
        pid_t group;
        QStringList members;
        bool leaderIsAncestor;
        Reach reach;
    };
    const pid_t own = 500;
    const Row rows[] = {
        {"a group of its own", 900, {"npm", "node"}, true, Reach::group},
        {"a group below 2", 1, {"systemd", "node"}, true, Reach::process},
        {"Imlet's own group", own, {"imlet-app", "node"}, true, Reach::process},
        {"an editor's group", 900, {"code", "node"}, true, Reach::processAndDescendants},
        {"an AI tool's group, named in capitals", 900, {"Claude", "node"}, true, Reach::processAndDescendants},
        {"a group with another Imlet in it", 900, {"imlet", "node"}, true, Reach::processAndDescendants},
        {"a group led by a process that did not start the copy", 900, {"bash", "node"}, false,
         Reach::processAndDescendants},
    };
    for (const Row &row : rows)
        EXPECT_EQ(StopTarget::reach(row.group, own, row.members, row.leaderIsAncestor), row.reach) << row.what;
}

TEST(StopTargetRules, DescendantsAreEveryProcessBelow)
{
    const QList<StopTarget::Parentage> table{
        {1, 0}, {10, 1}, {11, 10}, {12, 11}, {13, 10}, {20, 1}, {21, 20},
    };
    EXPECT_EQ(StopTarget::descendants(10, table), (QList<pid_t>{11, 13, 12}));
    EXPECT_TRUE(StopTarget::descendants(12, table).isEmpty());
    // A table read while processes come and go can hold a loop.
    EXPECT_EQ(StopTarget::descendants(30, {{30, 31}, {31, 30}}), (QList<pid_t>{31}));
}

// ---------------------------------------------------------------- real processes

char *const kSleeper[] = {const_cast<char *>("sleep"), const_cast<char *>("600"), nullptr};

// One round of going round the numbers: a child that ends at once unless it
// got `wanted`, in which case it becomes the sleeper. With vfork the parent
// waits until the child has ended or become the sleeper, and nothing is
// copied, so a round costs little.
[[gnu::noinline]] pid_t roundFor(pid_t wanted)
{
    const pid_t pid = ::vfork();
    if (pid == 0) {
        if (::getpid() == wanted) {
            ::setsid();
            ::execv("/bin/sleep", kSleeper);
        }
        ::_exit(0);
    }
    return pid;
}

// Starts `sleep 600` as a child of the test, in a session of its own, with
// the number `wanted`, which must be free; -1 when it cannot be had. The
// number is asked for outright where the system lets us choose it, else
// taken by going round the numbers until it comes up again.
pid_t sleeperWithNumber(pid_t wanted)
{
    pid_t tid = wanted;
    clone_args args{};
    args.exit_signal = SIGCHLD;
    args.set_tid = reinterpret_cast<__u64>(&tid);
    args.set_tid_size = 1;
    const long cloned = ::syscall(SYS_clone3, &args, sizeof args);
    if (cloned == 0) {
        ::setsid();
        ::execv("/bin/sleep", kSleeper);
        ::_exit(127);
    }
    if (cloned == wanted)
        return wanted;

    // Going round takes one start per number; only a small range is worth it.
    QFile maxFile(QStringLiteral("/proc/sys/kernel/pid_max"));
    const int pidMax = maxFile.open(QIODevice::ReadOnly) ? maxFile.readAll().trimmed().toInt() : 0;
    if (pidMax <= 0 || pidMax > 65536)
        return -1;
    for (int tries = 0; tries < 2 * pidMax; ++tries) {
        const pid_t pid = roundFor(wanted);
        if (pid < 0)
            return -1;
        if (pid == wanted)
            return pid;
        ::waitpid(pid, nullptr, 0);
    }
    return -1;
}

bool gone(pid_t pid)
{
    return !ProcessSignals::processExists(pid);
}

// Real process groups as a terminal, an editor or an AI tool leaves them:
// each test starts a group and asks whom a stop of one process in it
// reaches.
class StopTargetTest : public ProcessSandbox
{
protected:
    // A copy of a program under another name, the way an editor or an AI
    // tool shows in the process table.
    QString programNamed(const QString &name)
    {
        const QString copy = path(QStringLiteral("bin/") + name);
        QDir().mkpath(path(QStringLiteral("bin")));
        QFile::remove(copy);
        EXPECT_TRUE(QFile::copy(QStringLiteral("/bin/sleep"), copy));
        QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        return copy;
    }
};

// The group goes as a whole: the server, whoever leads it, and a helper
// left in the group that no longer runs below either.
TEST_F(StopTargetTest, AServerInAGroupOfItsOwnReachesTheGroup)
{
    const QByteArray group = "python3 -m http.server 0 --bind 127.0.0.1 >/dev/null 2>&1 &\n"
                             "echo $! > \"$1/server-$N\"\n"
                             "( sleep 600 & echo $! > \"$1/stray-$N\" )\n"
                             "touch \"$1/ready-$N\"\n"
                             "wait\n";
    const struct {
        const char *what;
        bool leader; // the stop is for the group's leader, else for the server it started
    } rows[] = {
        {"a server that leads its group", true},
        {"a server its group's leader started", false},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t leader = startScript(group);
        ASSERT_GT(leader, 1);
        const pid_t server = pidIn(QStringLiteral("server-%1").arg(lastScript()));
        const pid_t stray = pidIn(QStringLiteral("stray-%1").arg(lastScript()));
        ASSERT_TRUE(waitUntil([&] { return ProcTable::stat(stray) && ProcTable::stat(stray)->ppid != leader; }));

        StopTarget target = StopTarget::process(row.leader ? leader : server, leader);
        EXPECT_EQ(target.reach(), StopTarget::Reach::group);
        EXPECT_FALSE(target.isGone());
        target.send(SIGTERM);

        EXPECT_TRUE(waitUntil([&] { return target.isGone(); }));
        EXPECT_TRUE(gone(leader));
        EXPECT_TRUE(gone(server));
        EXPECT_TRUE(gone(stray)) << "a member that is nobody's descendant goes with the group";
    }
}

// The group is shared with a program that works in the project all day; a
// stop of the copy must leave it and whoever leads the group alone.
TEST_F(StopTargetTest, AChildInAGroupWithAnEditorReachesItselfAndWhatItStarted)
{
    const QString child = writeFile(QStringLiteral("scripts/child.command"),
                                    "#!/bin/bash\n"
                                    "sleep 600 &\n"
                                    "echo $! > \"$1/descendant-$2\"\n"
                                    "while :; do sleep 0.05; done\n",
                                    0700);
    const struct {
        const char *what;
        const char *editor;
    } rows[] = {
        {"an editor", "code"},
        {"an AI tool, named in capitals", "Claude"},
        {"an editor's helper, whose name the kernel cuts at 15 characters", "Code Helper (Plugin)"},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        const QString editor = programNamed(QString::fromUtf8(row.editor));
        ASSERT_TRUE(OutsideRunFinder::isIgnoredName(QString::fromUtf8(row.editor)));
        const QByteArray body = "\"" + QFile::encodeName(editor) + "\" 600 &\n"
                                "echo $! > \"$1/editor-$N\"\n"
                                "\"" + QFile::encodeName(child) + "\" \"$1\" \"$N\" &\n"
                                "echo $! > \"$1/child-$N\"\n"
                                "touch \"$1/ready-$N\"\n"
                                "wait\n";
        const pid_t leader = startScript(body);
        ASSERT_GT(leader, 1);
        const int n = lastScript();
        const pid_t editorPid = pidIn(QStringLiteral("editor-%1").arg(n));
        const pid_t childPid = pidIn(QStringLiteral("child-%1").arg(n));
        const pid_t descendant = pidIn(QStringLiteral("descendant-%1").arg(n));
        ASSERT_TRUE(waitUntil([&] { return ProcTable::name(editorPid) == QString::fromUtf8(row.editor); }))
            << ProcTable::name(editorPid).toStdString();

        StopTarget target = StopTarget::process(childPid, leader);
        EXPECT_EQ(target.reach(), StopTarget::Reach::processAndDescendants);
        target.send(SIGTERM);

        EXPECT_TRUE(waitUntil([&] { return target.isGone(); }));
        EXPECT_TRUE(gone(childPid));
        EXPECT_TRUE(gone(descendant));
        EXPECT_FALSE(gone(editorPid)) << "the editor lives on";
        EXPECT_FALSE(gone(leader)) << "so does whoever leads the group";
        EXPECT_TRUE(ProcessSignals::groupExists(leader));
    }
}

// A stop remembers each process it reaches by its number and its start. A
// process that ended gives its number back, and the next process to get it
// is a stranger, however long the stop goes on.
TEST_F(StopTargetTest, ANumberReusedByAnotherProcessIsNeverSignalled)
{
    const QString child = writeFile(QStringLiteral("scripts/child.command"),
                                    "#!/bin/bash\n"
                                    "sleep 600 &\n"
                                    "echo $! > \"$1/descendant-$2\"\n"
                                    "while :; do sleep 0.05; done\n",
                                    0700);
    const QString editor = programNamed(QStringLiteral("code"));
    const QByteArray editorsGroup = "\"" + QFile::encodeName(editor) + "\" 600 &\n"
                                    "\"" + QFile::encodeName(child) + "\" \"$1\" \"$N\" &\n"
                                    "echo $! > \"$1/child-$N\"\n"
                                    "touch \"$1/ready-$N\"\n"
                                    "wait\n";
    enum class Ends { process, descendant };
    const struct {
        const char *what;
        bool inOwnGroup; // in the test's own group, which a stop reaches one process at a time
        Ends ends;
        StopTarget::Reach reach;
    } rows[] = {
        {"a process alone, in Imlet's own group", true, Ends::process, StopTarget::Reach::process},
        {"a process in an editor's group", false, Ends::process, StopTarget::Reach::processAndDescendants},
        {"a process that process started", false, Ends::descendant, StopTarget::Reach::processAndDescendants},
    };
    for (const auto &row : rows) {
        SCOPED_TRACE(row.what);
        pid_t stopped = -1;
        pid_t group = -1;
        pid_t descendant = -1;
        if (row.inOwnGroup) {
            stopped = startScript("touch \"$1/ready-$N\"\nexec sleep 600\n", false);
            group = ::getpgrp();
        } else {
            group = startScript(editorsGroup);
            stopped = pidIn(QStringLiteral("child-%1").arg(lastScript()));
            descendant = pidIn(QStringLiteral("descendant-%1").arg(lastScript()));
        }
        ASSERT_GT(stopped, 1);
        StopTarget target = StopTarget::process(stopped, group);
        ASSERT_EQ(target.reach(), row.reach);

        const pid_t ends = row.ends == Ends::process ? stopped : descendant;
        ASSERT_GT(ends, 1);
        ::kill(ends, SIGKILL);
        ASSERT_TRUE(waitUntil([&] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(ends)); }))
            << "the number must come free";
        const pid_t stranger = sleeperWithNumber(ends);
        if (stranger < 0) {
            GTEST_SKIP() << "this system gives no way to have process number " << ends << " again";
        }
        killAtEnd(stranger);

        if (row.reach == StopTarget::Reach::process) {
            EXPECT_TRUE(target.isGone()) << "a stranger with the number is not the process";
        }
        target.send(SIGKILL);

        // Had the stop's SIGKILL reached the stranger, it would have ended by
        // it, whatever comes after.
        ::kill(stranger, SIGTERM);
        int status = 0;
        ASSERT_EQ(::waitpid(stranger, &status, 0), stranger);
        ASSERT_TRUE(WIFSIGNALED(status));
        EXPECT_EQ(WTERMSIG(status), SIGTERM) << "the stranger got the stop's signal";
    }
}

}
