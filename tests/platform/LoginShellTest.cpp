/*
 * Runs LoginShell against real shell scripts written into the sandbox, so output, exit status and
 * process state come from live processes. One half checks which shell is picked from the SHELL
 * variable, the account's entry and a list file; the other checks what a run reports when it ends
 * normally, dies by a signal, reaches its limit or cannot start. Scripts that outlive a call leave
 * their pids in files, and the tests read these back and look them up in /proc to learn who
 * survived.
 */
#include "LoginShell.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// A process that still runs; a zombie nobody reaps has ended all the same.
bool isRunning(pid_t pid)
{
    // The stat line reads "pid (name) state ...", and the name may itself hold spaces and
    // parentheses, so the state letter is found from the last ')'. In "42 (sh) S 1" that is index
    // 6, and the letter sits two further on, at 8.
    QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
    // No stat file means the pid is gone altogether, which counts as ended just like a zombie.
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = file.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close >= 0 && stat.size() > close + 2 && stat.at(close + 2) != 'Z';
}

// Gives -1 when the file cannot be opened and 0 when it holds no number, as when a script has
// created it but written nothing yet. A caller must therefore test for a value above 0 before it
// signals the pid.
pid_t pidFrom(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? pid_t(file.readAll().trimmed().toInt()) : -1;
}

// Scripts are written with mode 0755 because they are executed directly through their "#!" line,
// not handed to sh as an argument.
class LoginShellTest : public Sandbox
{
protected:
    QString script(const QString &name, const QByteArray &body)
    {
        return writeFile(QStringLiteral("bin/") + name, "#!/bin/sh\n" + body, 0755);
    }
};

TEST_F(LoginShellTest, ChoosesTheFirstListedShellOfAKnownKind)
{
    struct Row {
        const char *name;
        std::optional<QString> shellVariable;
        std::optional<QString> account;
        QByteArray shells;
        QString expected;
    };
    // Holds /bin/bash before /usr/bin/bash, a restricted shell and a program that is no shell, so
    // a row can tell a match on the whole path from a match on part of the name.
    const QByteArray debian = "# /etc/shells: valid login shells\n/bin/sh\n/bin/bash\n/usr/bin/bash\n/bin/rbash\n"
                              "/bin/dash\n/usr/bin/tmux\n/usr/bin/zsh\n";
    const Row rows[] = {
        {"listed SHELL wins over the account", QStringLiteral("/usr/bin/zsh"), QStringLiteral("/bin/bash"), debian,
         QStringLiteral("/usr/bin/zsh")},
        {"unlisted SHELL falls to the account", QStringLiteral("/home/x/bin/zsh"), QStringLiteral("/bin/dash"), debian,
         QStringLiteral("/bin/dash")},
        {"listed program that is no shell we drive", QStringLiteral("/usr/bin/tmux"), QStringLiteral("/bin/sh"), debian,
         QStringLiteral("/bin/sh")},
        {"rbash is not taken for bash", QStringLiteral("/bin/rbash"), std::nullopt, debian, QStringLiteral("/bin/bash")},
        {"nothing fits gives bash", std::nullopt, QStringLiteral("/usr/sbin/nologin"), debian,
         QStringLiteral("/bin/bash")},
        {"relative SHELL is never taken", QStringLiteral("zsh"), QStringLiteral("/usr/bin/bash"), debian + "zsh\n",
         QStringLiteral("/usr/bin/bash")},
        {"spaces around an entry are ignored", std::nullopt, QStringLiteral("/usr/local/bin/fish"),
         "  /usr/local/bin/fish  \n", QStringLiteral("/usr/local/bin/fish")},
        {"a commented-out entry is not listed", QStringLiteral("/bin/zsh"), QStringLiteral("/bin/dash"),
         "# /bin/zsh\n/bin/dash\n", QStringLiteral("/bin/dash")},
        {"no list at all gives bash", QStringLiteral("/bin/zsh"), QStringLiteral("/bin/zsh"), QByteArray(),
         QStringLiteral("/bin/bash")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A null QByteArray stands for a list file that does not exist, so nothing is written and
        // the path leads nowhere. An empty but non-null one would still be written as an empty
        // file.
        const QString shells = row.shells.isNull() ? path(QStringLiteral("no/shells"))
                                                   : writeFile(QStringLiteral("etc/shells"), row.shells);
        EXPECT_EQ(LoginShell::choose(row.shellVariable, row.account, shells), row.expected);
    }
}

TEST_F(LoginShellTest, PathTakesTheShellVariable)
{
    const QString zsh = script(QStringLiteral("zsh"), "exit 0\n");
    const QString shells = writeFile(QStringLiteral("etc/shells"), QFile::encodeName(zsh) + "\n");
    // qgetenv gives an empty array both for an unset variable and for an empty one, so whether
    // SHELL was set has to be remembered separately to restore it exactly.
    const bool wasSet = qEnvironmentVariableIsSet("SHELL");
    const QByteArray saved = qgetenv("SHELL");
    qputenv("SHELL", QFile::encodeName(zsh));
    const QString chosen = LoginShell::path(shells);
    // The environment belongs to the whole test process, so it is put back before the result is
    // judged.
    if (wasSet)
        qputenv("SHELL", saved);
    else
        qunsetenv("SHELL");
    EXPECT_EQ(chosen, zsh);
}

TEST_F(LoginShellTest, ReportsOutputAndHowTheShellEnded)
{
    struct Row {
        const char *name;
        QByteArray body;
        QByteArray output;
        std::optional<int> exitStatus;
        bool succeeded;
    };
    // printf repeats its format for each argument, so "a b" split in two would show as "a|b|". The
    // NUL row gives its length, 8, because a QByteArray built from the bare literal would stop
    // after "A=1".
    const Row rows[] = {
        {"arguments arrive one by one", "printf '%s|' \"$@\"\n", "-l|-c|a b|", 0, true},
        {"binary output is kept whole", "printf 'A=1\\0B=2\\0'\n", QByteArray("A=1\0B=2\0", 8), 0, true},
        {"a non-zero exit is reported", "printf partial; exit 3\n", "partial", 3, false},
        {"a shell killed by a signal has no status", "printf x; kill -9 $$\n", "x", std::nullopt, false},
        {"standard error is not read", "echo noise >&2; printf out\n", "out", 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const QString shell = script(QStringLiteral("shell"), row.body);
        const LoginShell::Result result =
            LoginShell::run(shell, {QStringLiteral("-l"), QStringLiteral("-c"), QStringLiteral("a b")}, 60s);
        EXPECT_TRUE(result.started);
        EXPECT_FALSE(result.timedOut);
        EXPECT_EQ(result.output, row.output);
        EXPECT_EQ(result.exitStatus, row.exitStatus);
        EXPECT_EQ(result.succeeded(), row.succeeded);
    }
}

TEST_F(LoginShellTest, RunsInASessionOfItsOwnReadingNothing)
{
    // cat would wait for ever on any standard input but /dev/null.
    const QString shell = script(QStringLiteral("shell"), "cat\necho $$\ncut -d' ' -f5,6 /proc/$$/stat\n");
    const LoginShell::Result result = LoginShell::run(shell, {}, 60s);
    ASSERT_TRUE(result.succeeded());
    // The shell's stat gives its process group as field 5 and its session as field 6. With cat
    // reading nothing, just the pid line and the "group session" line are left.
    const QList<QByteArray> lines = result.output.trimmed().split('\n');
    ASSERT_EQ(lines.size(), 2);
    const QByteArray pid = lines[0];
    EXPECT_EQ(pid.toInt(), result.pid);
    EXPECT_EQ(lines[1], pid + ' ' + pid) << "process group and session are the shell's own";
    EXPECT_NE(pid.toInt(), ::getpgrp());
}

TEST_F(LoginShellTest, TheLimitEndsTheWholeGroup)
{
    // Both ignore SIGTERM, as an interactive bash does: only the SIGKILL that
    // follows ends them.
    const QString childPid = path(QStringLiteral("child.pid"));
    const QString shellPid = path(QStringLiteral("shell.pid"));
    // An ignored signal stays ignored across exec, so the sleep inherits the trap. exec also keeps
    // the pid, so the number the child wrote before it is still that of the sleep. The final wait
    // keeps the shell itself alive until the limit.
    const QByteArray body = "trap '' TERM\n"
                            "sh -c 'echo $$ > \"$1\"; exec sleep 1000' child '" + QFile::encodeName(childPid) + "' &\n"
                            "echo $$ > '" + QFile::encodeName(shellPid) + "'\n"
                            "printf 'PATH=/x\\0'\n"
                            "wait\n";
    const QString shell = script(QStringLiteral("shell"), body);
    const LoginShell::Result result = LoginShell::run(shell, {}, 2s);
    EXPECT_TRUE(result.started);
    EXPECT_TRUE(result.timedOut);
    EXPECT_FALSE(result.succeeded());
    ASSERT_TRUE(QFile::exists(childPid)) << "the background child had not started within the limit";
    EXPECT_EQ(pidFrom(shellPid), result.pid);
    const pid_t child = pidFrom(childPid);
    // A killed process does not vanish at once, and the orphaned child may stay a zombie for a
    // while, so this polls and relies on isRunning counting a zombie as ended.
    EXPECT_TRUE(waitUntil([&] { return !isRunning(child) && !isRunning(result.pid); }));
}

TEST_F(LoginShellTest, ABackgroundProcessHoldingTheOutputDoesNotHoldTheRun)
{
    const QString holderPid = path(QStringLiteral("holder.pid"));
    const QString shell = script(QStringLiteral("shell"), "sleep 1000 &\necho $! > '" + QFile::encodeName(holderPid)
                                                              + "'\nprintf done\n");
    // With this long a limit, a read that waited for the pipe's end would be
    // reported as timed out.
    const LoginShell::Result result = LoginShell::run(shell, {}, 60s);
    const pid_t holder = pidFrom(holderPid);
    // Taken before the kill below, which would otherwise decide the answer.
    const bool holderLived = holder > 0 && isRunning(holder);
    // kill with 0 would signal the test's own process group and with -1 every process it may
    // signal, and pidFrom can return both.
    if (holder > 0)
        ::kill(holder, SIGKILL);
    EXPECT_TRUE(result.succeeded());
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.output, "done");
    EXPECT_TRUE(holderLived) << "a normal end leaves the profile's own background work alone";
}

TEST_F(LoginShellTest, AShellThatCannotStart)
{
    // With no execute bit set, exec fails even for root, so this row fails to start whoever runs
    // the tests.
    const QString notExecutable = writeFile(QStringLiteral("bin/plain"), "#!/bin/sh\nexit 0\n", 0644);
    for (const QString &shell : {path(QStringLiteral("bin/missing")), notExecutable}) {
        SCOPED_TRACE(shell.toStdString());
        const LoginShell::Result result = LoginShell::run(shell, {}, 60s);
        EXPECT_FALSE(result.started);
        EXPECT_FALSE(result.succeeded());
        EXPECT_TRUE(result.output.isEmpty());
    }
}

}
