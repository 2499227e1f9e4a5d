/*
 * Starts real child processes and compares what ProcTable reads about them with what the test
 * knows: parent, group, session, arguments, working folder and sockets. The Child class gives each
 * one a process group of its own and ends that group when it goes out of scope, so no sleep
 * outlives its test. The ProcTableRules tests need no process and feed the name and cgroup rules
 * with fixed strings, and the last test reads desktop entries written into the sandbox.
 */
#include "ProcTable.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

// A child in a process group of its own, killed with its group at the end.
class Child
{
public:
    // Spawns argv[0] as a path, with no search through PATH, and in the folder cwd if one is
    // given. A failed spawn leaves pid() at -1, which tests check before relying on it.
    explicit Child(const QStringList &argv, const QString &cwd = QString())
    {
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        if (!cwd.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(cwd).constData());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group numbered like the child's own pid, which is what lets the
        // destructor signal it as -m_pid.
        posix_spawnattr_setpgroup(&attr, 0);
        // Owns the encoded arguments that raw points into, so it must live until the spawn. It is
        // filled completely before the pointers are taken, as appending could move the contents.
        QList<QByteArray> bytes;
        for (const QString &arg : argv)
            bytes.append(QFile::encodeName(arg));
        std::vector<char *> raw;
        for (QByteArray &b : bytes)
            raw.push_back(b.data());
        // The argument vector must end in a null pointer.
        raw.push_back(nullptr);
        if (posix_spawn(&m_pid, raw[0], &actions, &attr, raw.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    ~Child()
    {
        // After a failed spawn -m_pid would be 1, the pid of init. Waiting for the child after the
        // kill reaps it, so its pid is gone from /proc once the destructor returns.
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    // A copy would kill and reap the same pid a second time, when it may already belong to another
    // process.
    Child(const Child &) = delete;
    Child &operator=(const Child &) = delete;
    pid_t pid() const { return m_pid; }

private:
    pid_t m_pid = -1;
};

using ProcTableTest = Sandbox;

TEST_F(ProcTableTest, StatOfANameWithParentheses)
{
    // comm may hold ") (", so the fields must be read after the last ')'.
    QDir().mkpath(path(QStringLiteral("bin")));
    const QString odd = path(QStringLiteral("bin/a) b (c"));
    // The kernel takes a process's name from the path it was executed by, so running sleep through
    // this link gives it the odd name.
    ASSERT_TRUE(QFile::link(QStringLiteral("/bin/sleep"), odd));
    Child child({odd, QStringLiteral("60")});
    ASSERT_GT(child.pid(), 0);
    ASSERT_TRUE(waitUntil([&] { return ProcTable::name(child.pid()) == QStringLiteral("a) b (c"); }));

    const auto s = ProcTable::stat(child.pid());
    ASSERT_TRUE(s);
    EXPECT_EQ(s->ppid, ::getpid());
    EXPECT_EQ(s->pgrp, child.pid());
    // The child got a new group but no new session, so it shares the test's.
    EXPECT_EQ(s->session, ::getsid(0));
    EXPECT_GT(s->startTicks, 0u);
    EXPECT_TRUE(ProcTable::allPids().contains(child.pid()));
    EXPECT_EQ(ProcTable::groupMembers(child.pid()), QList<pid_t> {child.pid()});
    // The executable is the file behind the link, not the oddly named link it was started by.
    EXPECT_EQ(ProcTable::executable(child.pid()), QFileInfo(QStringLiteral("/bin/sleep")).canonicalFilePath());
}

TEST_F(ProcTableTest, GroupMembersAndArguments)
{
    // The shell stays as the parent of its sleep; an empty argument in the
    // middle is kept.
    Child shell({QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 60; :"), QStringLiteral("x"),
                 QString(), QStringLiteral("y")});
    // The forked child carries the shell's arguments until it has exec'd sleep.
    const QStringList sleepArguments{QStringLiteral("sleep"), QStringLiteral("60")};
    // Two members alone are not enough, since the second may still be the forked shell. The ':'
    // after the sleep is there so that the shell has something left to do and does not replace
    // itself with sleep.
    ASSERT_TRUE(waitUntil([&] {
        const QList<pid_t> members = ProcTable::groupMembers(shell.pid());
        return members.size() == 2 && ProcTable::arguments(members.last()) == sleepArguments;
    }));
    const QList<pid_t> members = ProcTable::groupMembers(shell.pid());
    EXPECT_EQ(members.first(), shell.pid());
    EXPECT_EQ(ProcTable::stat(members.last())->ppid, shell.pid());
    EXPECT_EQ(ProcTable::arguments(members.last()), (QStringList {QStringLiteral("sleep"), QStringLiteral("60")}));
    EXPECT_EQ(ProcTable::arguments(shell.pid()),
              (QStringList {QStringLiteral("/bin/sh"), QStringLiteral("-c"), QStringLiteral("sleep 60; :"),
                            QStringLiteral("x"), QString(), QStringLiteral("y")}));
}

TEST_F(ProcTableTest, WorkingFolderThatWasRemoved)
{
    const QString folder = path(QStringLiteral("gone soon"));
    QDir().mkpath(folder);
    Child child({QStringLiteral("/bin/sleep"), QStringLiteral("60")}, folder);
    ASSERT_TRUE(waitUntil([&] { return ProcTable::workingFolder(child.pid()) == folder; }));
    ASSERT_TRUE(QDir(folder).removeRecursively());
    // Once the folder is removed, Linux adds " (deleted)" to the link in /proc. The answer must
    // still be the plain path.
    EXPECT_EQ(ProcTable::workingFolder(child.pid()), folder);
}

TEST_F(ProcTableTest, SocketInodesOfThisProcess)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    struct stat info {};
    ASSERT_EQ(::fstat(fd, &info), 0);
    // /proc lists a socket as "socket:[number]", and that number is the inode fstat gives for the
    // descriptor.
    EXPECT_TRUE(ProcTable::socketInodes(::getpid()).contains(info.st_ino));
    ::close(fd);
    EXPECT_FALSE(ProcTable::socketInodes(::getpid()).contains(info.st_ino));
}

TEST_F(ProcTableTest, ProcessThatEnded)
{
    pid_t gone;
    {
        Child child({QStringLiteral("/bin/sleep"), QStringLiteral("60")});
        // Leaving this scope kills and reaps the child, so the lookups below find no entry at all,
        // not even a zombie.
        gone = child.pid();
    }
    EXPECT_FALSE(ProcTable::stat(gone));
    EXPECT_FALSE(ProcTable::arguments(gone));
    EXPECT_FALSE(ProcTable::workingFolder(gone));
    EXPECT_FALSE(ProcTable::startTime(gone));
    EXPECT_FALSE(ProcTable::appName(gone));
    EXPECT_TRUE(ProcTable::name(gone).isEmpty());
    EXPECT_TRUE(ProcTable::socketInodes(gone).isEmpty());
}

TEST(ProcTableRules, WidenName)
{
    // The kernel keeps 15 bytes of a name, so only a name of exactly 15 can have been cut.
    // "clickhouse-serv" has 15 and is widened by the first candidate whose file name continues it;
    // "redis-server-x" has 14 and stays although argv[0] would continue it. In the multibyte row
    // byte 15 is the first half of a two-byte character, so the comparison has to work on bytes.
    const struct {
        const char *name;
        QByteArray comm, argv0, exe;
        QString shown;
    } rows[] = {
        {"cut name widened from argv[0]", "clickhouse-serv", "/usr/bin/clickhouse-server", "/usr/bin/clickhouse",
         QStringLiteral("clickhouse-server")},
        {"cut name widened from the executable", "clickhouse-serv", "clickhouse", "/usr/bin/clickhouse-server",
         QStringLiteral("clickhouse-server")},
        {"argv[0] tried before the executable", "code helper (pl", "code helper (plugin)", "/opt/code helper (plx)",
         QStringLiteral("code helper (plugin)")},
        {"a name of 14 is never cut", "redis-server-x", "redis-server-xyz", "", QStringLiteral("redis-server-x")},
        {"neither continues the name", "kworker/u60:0-i", "", "", QStringLiteral("kworker/u60:0-i")},
        {"a title that does not start with the name", "node-something1", "npm run dev", "/usr/bin/node",
         QStringLiteral("node-something1")},
        {"multibyte character cut by the kernel", "caf\xc3\xa9-server-l\xc3", "/x/caf\xc3\xa9-server-l\xc3\xa9ng", "",
         QStringLiteral("caf\u00e9-server-l\u00e9ng")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ProcTable::widenName(row.comm, row.argv0, row.exe), row.shown) << row.name;
}

TEST(ProcTableRules, DesktopIdCandidates)
{
    // A unit is named app-, an optional launcher, the id and a number. The launcher cannot be told
    // from an id with dashes, so the whole is tried first and then what follows each dash:
    // "firefox-esr", then "esr". An escaped dash, \x2d, is no such border, which is why "chrome"
    // alone is not offered.
    const struct {
        const char *name;
        QString cgroup;
        QStringList ids;
    } rows[] = {
        {"scope with a launcher",
         QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4711.scope"),
         {QStringLiteral("gnome-org.gnome.Terminal"), QStringLiteral("org.gnome.Terminal")}},
        {"escaped dash in the id", QStringLiteral("/app.slice/app-gnome-google\\x2dchrome-99.scope"),
         {QStringLiteral("gnome-google-chrome"), QStringLiteral("google-chrome")}},
        {"unescaped dashes tried as tails", QStringLiteral("/app.slice/app-firefox-esr-12.scope"),
         {QStringLiteral("firefox-esr"), QStringLiteral("esr")}},
        {"service with an instance", QStringLiteral("/app.slice/app-org.kde.konsole@3a1b.service"),
         {QStringLiteral("org.kde.konsole")}},
        {"slice around a tab's scope",
         QStringLiteral("/app.slice/app-org.gnome.Terminal.slice/vte-spawn-0f3c.scope"),
         {QStringLiteral("org.gnome.Terminal")}},
        {"innermost app unit first",
         QStringLiteral("/app.slice/app-org.gnome.Terminal.slice/app-gnome-code-5.scope"),
         {QStringLiteral("gnome-code"), QStringLiteral("code"), QStringLiteral("org.gnome.Terminal")}},
        {"no app unit", QStringLiteral("/user.slice/user-1000.slice/session-2.scope"), {}},
        {"the root", QStringLiteral("/"), {}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ProcTable::desktopIdCandidates(row.cgroup), row.ids) << row.name;
}

TEST_F(ProcTableTest, DesktopEntryName)
{
    // Only the plain Name key of the [Desktop Entry] group counts, so the action's name, the
    // German one and GenericName are decoys. Spaces around '=' are dropped and \s stands for a
    // space, which gives "Example Term".
    writeFile(QStringLiteral(".local/share/applications/org.example.Term.desktop"),
              "[Desktop Action new]\n"
              "Name=New Window\n"
              "\n"
              "[Desktop Entry]\n"
              "Type=Application\n"
              "Name[de]=Terminal auf Deutsch\n"
              "GenericName=Terminal\n"
              "Name = Example\\sTerm\n");
    writeFile(QStringLiteral(".local/share/applications/org.example.Nameless.desktop"),
              "[Desktop Entry]\nType=Application\n");
    EXPECT_EQ(ProcTable::desktopEntryName(QStringLiteral("org.example.Term")), QStringLiteral("Example Term"));
    EXPECT_FALSE(ProcTable::desktopEntryName(QStringLiteral("org.example.Nameless")));
    EXPECT_FALSE(ProcTable::desktopEntryName(QStringLiteral("org.example.Missing")));
    // As a path this would lead back to the first entry, which exists, so the refusal is due to
    // the id itself and not to a missing file.
    EXPECT_FALSE(ProcTable::desktopEntryName(QStringLiteral("../applications/org.example.Term")));
}

}
