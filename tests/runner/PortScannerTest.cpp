/*
 * Checks the port scanner against real processes first, then its text and choice rules with
 * tables. A test of the first kind starts a Spawned, waits for the server's ready line, which is
 * printed only after its sockets listen, and then compares what holder(), listeners(), ports() or
 * details() report with the spawned pid. That pid is also the id of the process group, and the
 * destructor kills the group. The PortScannerRules tests need neither processes nor the sandbox.
 */
#include "PortScanner.h"

#include "ProcTable.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QMap>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <csignal>
#include <ctime>
#include <fcntl.h>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

// POSIX leaves this declaration to the program; posix_spawn gets it so that the children inherit
// the test's environment.
extern char **environ;

using namespace PortScanner;

namespace {

// Real servers on loopback: each token of the arguments opens one listening
// port and the "ready" line names them.
//   v4        127.0.0.1 on a port the kernel picks
//   both      127.0.0.1 and ::1 on one port
//   high      127.0.0.1 on a port of 49152 or more
//   reuse:N   127.0.0.1:N with SO_REUSEPORT (0: any)
//   fork      after listening, a child shares the sockets
// Connections are accepted and held.
const char kServer[] = R"PY(import os, random, selectors, socket, sys

sel = selectors.DefaultSelector()
held = []

def bound(family, host, port, reuse=False):
    s = socket.socket(family, socket.SOCK_STREAM)
    if reuse:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEPORT, 1)
    if family == socket.AF_INET6:
        s.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
    try:
        s.bind((host, port))
    except OSError:
        s.close()
        return None
    return s

def serve(s):
    s.listen(16)
    s.setblocking(False)
    sel.register(s, selectors.EVENT_READ)
    return s.getsockname()[1]

ports = []
fork = False
for token in sys.argv[1:]:
    if token == "v4":
        ports.append(serve(bound(socket.AF_INET, "127.0.0.1", 0)))
    elif token == "both":
        while True:
            s4 = bound(socket.AF_INET, "127.0.0.1", 0)
            s6 = bound(socket.AF_INET6, "::1", s4.getsockname()[1])
            if s6:
                break
            s4.close()
        ports.append(serve(s4))
        serve(s6)
    elif token == "high":
        while True:
            s = bound(socket.AF_INET, "127.0.0.1", random.randint(49152, 65535))
            if s:
                break
        ports.append(serve(s))
    elif token.startswith("reuse:"):
        ports.append(serve(bound(socket.AF_INET, "127.0.0.1", int(token[6:]), reuse=True)))
    elif token == "fork":
        fork = True

child = os.fork() if fork else -1
if child != 0:
    print("ready ports=%s child=%d" % (",".join(map(str, ports)), child), flush=True)
while True:
    for key, _ in sel.select():
        try:
            conn, _ = key.fileobj.accept()
            held.append(conn)
        except BlockingIOError:
            pass
)PY";

// A full path, because posix_spawn does not search PATH. The process is then named after the last
// piece, which is why tests expect "python3".
const char kPython[] = "/usr/bin/python3";

// A process started in a process group of its own, killed with its whole
// group at the end of the test.
class Spawned
{
public:
    // argv must hold at least the full path of the program. If the pipe or the spawn fails, pid()
    // stays -1 and the tests see a server that never gets ready.
    explicit Spawned(const QStringList &argv, const QString &cwd = QString())
    {
        int fds[2];
        // Close-on-exec keeps both ends out of servers spawned later. The copy made by dup2 loses
        // that flag, so the child keeps the pipe as its standard output only.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        // Only the read end becomes non-blocking, so the read loop in waitReady returns when the
        // pipe is empty instead of hanging, while the child still writes to an ordinary blocking
        // pipe.
        m_out = fds[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);

        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        if (!cwd.isEmpty())
            posix_spawn_file_actions_addchdir_np(&actions, QFile::encodeName(cwd).constData());
        posix_spawnattr_t attr;
        posix_spawnattr_init(&attr);
        posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP);
        // Group 0 means a new group whose id is the child's own pid. Tests therefore compare
        // processGroup with pid(), and one kill() reaches whatever the child starts in that group.
        posix_spawnattr_setpgroup(&attr, 0);

        QList<QByteArray> bytes;
        for (const QString &arg : argv)
            bytes.append(QFile::encodeName(arg));
        // These pointers lead into the buffers of bytes, so bytes must stay alive and unchanged
        // until posix_spawn has returned. The closing null pointer marks the end of the arguments.
        std::vector<char *> raw;
        for (QByteArray &b : bytes)
            raw.push_back(b.data());
        raw.push_back(nullptr);
        // After a failed spawn the pid variable has no defined content, so it is set back to the
        // value the destructor ignores.
        if (posix_spawn(&m_pid, raw[0], &actions, &attr, raw.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
        ::close(fds[1]);
    }

    // The negative pid addresses the whole group. The check for a positive pid matters: with -1
    // the call would become kill(1), aimed at process 1. waitpid then removes the zombie, so after
    // the destructor the pid no longer names this process.
    ~Spawned()
    {
        if (m_pid > 0) {
            ::kill(-m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }

    // A copy would kill the same group and close the same descriptor a second time.
    Spawned(const Spawned &) = delete;
    Spawned &operator=(const Spawned &) = delete;

    pid_t pid() const { return m_pid; }

    // The fields of the server's "ready" line; empty when it never came.
    QMap<QString, QString> waitReady()
    {
        QMap<QString, QString> fields;
        // The lambda is run again until it returns true or the wait gives up. What was read stays
        // in m_text, so output that arrives in parts adds up and a second call finds the line at
        // once.
        waitUntil([&] {
            char chunk[512];
            ssize_t n;
            while ((n = ::read(m_out, chunk, sizeof chunk)) > 0)
                m_text.append(chunk, n);
            // The newline after "ready" is awaited too, since a line cut in the middle could give
            // a port with digits missing.
            return m_text.contains("ready") && m_text.indexOf('\n', m_text.indexOf("ready")) >= 0;
        });
        const qsizetype at = m_text.indexOf("ready");
        if (at < 0)
            return fields;
        const QByteArray line = m_text.mid(at, m_text.indexOf('\n', at) - at);
        // For example, "ready ports=4001,4002 child=-1" gives ports = "4001,4002" and child =
        // "-1"; the word "ready" has no equals sign and is passed over.
        for (const QByteArray &word : line.split(' ')) {
            const qsizetype eq = word.indexOf('=');
            if (eq > 0)
                fields.insert(QString::fromUtf8(word.left(eq)), QString::fromUtf8(word.mid(eq + 1)));
        }
        return fields;
    }

    // The ports come in the order of the server's tokens, with "both" giving one number for its
    // two sockets. The result is empty when no ready line came, because the empty string is
    // skipped instead of becoming port 0.
    QList<int> waitPorts()
    {
        QList<int> ports;
        for (const QString &p : waitReady().value(QStringLiteral("ports")).split(u',', Qt::SkipEmptyParts))
            ports.append(p.toInt());
        return ports;
    }

private:
    // -1 in either field means there is nothing to kill or close.
    pid_t m_pid = -1;
    int m_out = -1;
    QByteArray m_text;
};

// Binds to port 0 so that the kernel picks a port, reads the number back and closes the socket. It
// never calls listen(), so the returned port has no listener from here.
int freePort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof address);
    socklen_t length = sizeof address;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length);
    ::close(fd);
    return ntohs(address.sin_port);
}

// Gives each test its own copy of the server script. The folder of the script is also the working
// directory of the servers, so tests can compare a listener's folder with m_site.
class PortScannerTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        m_script = writeFile(QStringLiteral("work/site/server.py"), kServer);
        m_site = path(QStringLiteral("work/site"));
    }

    // A Spawned can be neither copied nor moved, so it is handed out through a pointer. The caller
    // must keep it for as long as the server should run.
    std::unique_ptr<Spawned> server(const QStringList &tokens)
    {
        return std::make_unique<Spawned>(QStringList {QString::fromLatin1(kPython), m_script} + tokens, m_site);
    }

    // A shell script in ~/bin that runs `depth` more shells before it turns
    // into `command`, so the server ends up that many generations below.
    QString hops()
    {
        // With depth 2 the first shell starts one with 1, which starts one with 0, and that one
        // becomes the command through exec and keeps its pid. The "exit $?" after the nested call
        // matters: a shell may replace itself with its last command, and a generation would be
        // lost.
        return writeFile(QStringLiteral("bin/hop"),
                         "n=$1; shift\n"
                         "if [ \"$n\" -gt 0 ]; then /bin/sh \"$0\" $((n - 1)) \"$@\"; exit $?; fi\n"
                         "exec \"$@\"\n");
    }

    // Tests join this list with spaces into shell text without quoting, so neither the script path
    // nor the tokens may contain anything a shell would split or expand.
    QStringList serverCommand(const QStringList &tokens) const
    {
        return QStringList {QString::fromLatin1(kPython), m_script} + tokens;
    }

    QString m_script;
    QString m_site;
};

TEST_F(PortScannerTest, OnePortOverIpv4AndIpv6IsOneEntry)
{
    auto s = server({QStringLiteral("both")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 1);
    const int port = ports.first();

    // Two sockets are open, one per address family, yet the port must appear once here and once in
    // the full list below.
    EXPECT_EQ(PortScanner::ports(s->pid()), QList<int> {port});
    int entries = 0;
    for (const Listener &l : listeners()) {
        if (l.port == port) {
            ++entries;
            EXPECT_EQ(l.pid, s->pid());
            EXPECT_EQ(l.processGroup, s->pid());
            EXPECT_EQ(l.name, QStringLiteral("python3"));
            EXPECT_EQ(l.folder, m_site);
            EXPECT_EQ(l.id(), QStringLiteral("%1-%2").arg(port).arg(s->pid()));
        }
    }
    EXPECT_EQ(entries, 1);
}

// 49152 does not fit a signed 16-bit number and would turn into 49152 - 65536 = -16384 if a port
// passed through one. The kernel seldom needs to pick such a port for "v4", so the server draws
// from that range itself.
TEST_F(PortScannerTest, HighPortStaysPositive)
{
    auto s = server({QStringLiteral("high")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 1);
    ASSERT_GE(ports.first(), 49152);

    EXPECT_EQ(PortScanner::ports(s->pid()), ports);
    const auto h = holder(ports.first());
    ASSERT_TRUE(h);
    EXPECT_EQ(h->pid, s->pid());
}

TEST_F(PortScannerTest, HolderOfAPort)
{
    auto s = server({QStringLiteral("v4"), QStringLiteral("v4")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 2);

    // Asking for the second port shows that a process is found by each of its sockets and not just
    // by its first.
    const auto h = holder(ports.last());
    ASSERT_TRUE(h);
    EXPECT_EQ(*h, (Holder {s->pid(), s->pid(), QStringLiteral("python3"), false}));
    // The group's ports come back sorted whatever order they were opened in.
    QList<int> sorted = ports;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(PortScanner::ports(s->pid()), sorted);
}

TEST_F(PortScannerTest, NobodyListening)
{
    // The probing socket is closed by now, so both ways of asking must come back without this
    // port.
    const int port = freePort();
    EXPECT_FALSE(holder(port));
    for (const Listener &l : listeners())
        EXPECT_NE(l.port, port);
    // A group without members has no ports, and a group of sleepers none either.
    EXPECT_TRUE(PortScanner::ports(999999).isEmpty());
    Spawned sleeper({QStringLiteral("/bin/sleep"), QStringLiteral("60")});
    EXPECT_TRUE(PortScanner::ports(sleeper.pid()).isEmpty());
}

TEST_F(PortScannerTest, SharedPortGoesToTheProcessListedFirst)
{
    // Two unrelated processes on one port through SO_REUSEPORT, and a parent
    // with the child it forked after listening.
    auto first = server({QStringLiteral("reuse:0")});
    const QList<int> ports = first->waitPorts();
    ASSERT_EQ(ports.size(), 1);
    const int port = ports.first();
    auto second = server({QStringLiteral("reuse:%1").arg(port)});
    // Equal ports show that the second server did bind the same port; a failed bind would have
    // left it without a ready line.
    ASSERT_EQ(second->waitPorts(), ports);
    // The lower pid is expected and not the server started first, because pid numbers can wrap
    // around between the two starts.
    const pid_t listedFirst = std::min(first->pid(), second->pid());

    const auto h = holder(port);
    ASSERT_TRUE(h);
    EXPECT_EQ(h->pid, listedFirst);
    int entries = 0;
    for (const Listener &l : listeners()) {
        if (l.port == port) {
            ++entries;
            EXPECT_EQ(l.pid, listedFirst);
        }
    }
    EXPECT_EQ(entries, 1);

    auto forking = server({QStringLiteral("v4"), QStringLiteral("fork")});
    // Read through waitReady because waitPorts would drop the child's pid. With a single port the
    // field is a plain number; a list such as "1,2" would make toInt() return 0.
    const auto fields = forking->waitReady();
    const int forkedPort = fields.value(QStringLiteral("ports")).toInt();
    const pid_t child = pid_t(fields.value(QStringLiteral("child")).toInt());
    ASSERT_GT(child, 0);
    const auto parentHolder = holder(forkedPort);
    ASSERT_TRUE(parentHolder);
    EXPECT_EQ(parentHolder->pid, std::min(forking->pid(), child));
    // The forked child stays in its parent's group and shares the listening socket, so the group
    // has two members but its port has one holder.
    EXPECT_EQ(pids(forking->pid()).size(), 2);
    EXPECT_EQ(details(*parentHolder, forkedPort, parentHolder->name).processCount, 2);
}

TEST_F(PortScannerTest, ListenersAreAscendingAndOnePerPort)
{
    auto a = server({QStringLiteral("v4"), QStringLiteral("both")});
    auto b = server({QStringLiteral("v4")});
    QList<int> ours = a->waitPorts() + b->waitPorts();
    // One port from "v4" and one from "both" in the first server, plus one in the second.
    ASSERT_EQ(ours.size(), 3);

    const QList<Listener> all = listeners();
    // The strict comparison proves order and uniqueness together. It covers each listener on the
    // machine, since the list is not limited to the servers of this test.
    for (qsizetype i = 1; i < all.size(); ++i)
        EXPECT_LT(all[i - 1].port, all[i].port);
    for (const int port : ours) {
        const auto it = std::find_if(all.begin(), all.end(), [&](const Listener &l) { return l.port == port; });
        // Must stop the test, because the next line reads through the iterator.
        ASSERT_NE(it, all.end()) << port;
        EXPECT_TRUE(it->pid == a->pid() || it->pid == b->pid());
    }
}

TEST_F(PortScannerTest, DetailsOfAHolder)
{
    // Taken on both sides of the start, these times bound the start time that the scanner works
    // out.
    const std::time_t before = std::time(nullptr);
    auto s = server({QStringLiteral("v4"), QStringLiteral("v4")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 2);
    const std::time_t after = std::time(nullptr);
    const auto h = holder(ports.first());
    ASSERT_TRUE(h);

    // The name passed in is shown as it is, although the holder itself is called python3.
    const HolderDetails d = details(*h, ports.first(), QStringLiteral("shown name"));
    EXPECT_EQ(d.pid, s->pid());
    EXPECT_EQ(d.processGroup, s->pid());
    EXPECT_EQ(d.name, QStringLiteral("shown name"));
    // The port that was asked about is left out of the others.
    EXPECT_EQ(d.otherPorts, QList<int> {ports.last()});
    EXPECT_EQ(d.processCount, 1);
    EXPECT_EQ(d.connections, 0);
    EXPECT_TRUE(d.canStop);
    // The script path first becomes ~/work/site/server.py. The tilde counts as a piece, which
    // makes four, so only the last three stay behind the ellipsis. The folder ~/work/site has
    // three and stays whole.
    EXPECT_EQ(d.command, QStringLiteral("python3 \u2026/work/site/server.py v4 v4"));
    EXPECT_EQ(d.folder, QStringLiteral("~/work/site"));
    // The server was started by no launcher; one further up (a `make test`
    // that runs this very test) may still be found, but never the server's own line.
    if (d.startedWith) {
        EXPECT_FALSE(d.startedWith->contains(QLatin1String("server.py"))) << d.startedWith->toStdString();
    }
    ASSERT_TRUE(d.startedAt);
    // The kernel's boot time is whole seconds, so a start can read a second early.
    EXPECT_GE(d.startedAt->toSecsSinceEpoch(), qint64(before) - 1);
    EXPECT_LE(d.startedAt->toSecsSinceEpoch(), qint64(after) + 1);
    EXPECT_EQ(startTime(s->pid()), d.startedAt->toSecsSinceEpoch());
}

TEST_F(PortScannerTest, ConnectionsCountEstablishedSocketsOnThePort)
{
    auto s = server({QStringLiteral("v4"), QStringLiteral("v4")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 2);
    const Holder h {s->pid(), s->pid(), QStringLiteral("python3"), false};

    std::vector<int> clients;
    // ASSERT_EQ can only be used where the function returns nothing, so the lambda stores the
    // descriptor in clients instead of returning it.
    auto connectTo = [&](int port) {
        const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_port = htons(uint16_t(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr *>(&address), sizeof address), 0);
        clients.push_back(fd);
    };
    connectTo(ports.first());
    connectTo(ports.first());
    connectTo(ports.last());

    // Only the server's accepted sockets count: the test's own client ends
    // are outside the group and have other local ports.
    EXPECT_TRUE(waitUntil([&] { return details(h, ports.first(), h.name).connections == 2; }));
    // Polled because connect() returns before the server has accepted. The single connection to
    // the second port must not be added to the two of the first.
    EXPECT_TRUE(waitUntil([&] { return details(h, ports.last(), h.name).connections == 1; }));
    // The server holds its accepted sockets and never closes them. Once the client closes, they
    // leave the established state and wait for the server's own close, so the count must drop to 0
    // although the sockets still exist.
    for (int fd : clients)
        ::close(fd);
    EXPECT_TRUE(waitUntil([&] { return details(h, ports.first(), h.name).connections == 0; }));
}

TEST_F(PortScannerTest, HolderWithoutAUsableGroupStandsAlone)
{
    auto s = server({QStringLiteral("v4"), QStringLiteral("v4"), QStringLiteral("fork")});
    const QList<int> ports = s->waitPorts();
    ASSERT_EQ(ports.size(), 2);
    // Makes sure the real group has two members, so that the count of 1 expected below can only
    // come from setting the group aside.
    ASSERT_EQ(pids(s->pid()).size(), 2);

    // Negated for kill(), group 0 would mean the caller's own group and group 1 every process that
    // may be signalled, so these numbers do not describe a group of the holder.
    const struct {
        const char *name;
        pid_t group;
    } rows[] = {
        {"group 0", 0},
        {"group 1", 1},
        {"group -1, the process ended in between", -1},
        {"group without members", 999999},
    };
    for (const auto &row : rows) {
        const HolderDetails d = details(Holder {s->pid(), row.group, QStringLiteral("python3"), false}, ports.first(),
                                        QStringLiteral("python3"));
        EXPECT_EQ(d.processCount, 1) << row.name;
        // The other port is still found, because the holder's own sockets are used when its group
        // is not.
        EXPECT_EQ(d.otherPorts, QList<int> {ports.last()}) << row.name;
        // The group is reported as it was given and not replaced by the process's real one.
        EXPECT_EQ(d.processGroup, row.group) << row.name;
    }
}

TEST_F(PortScannerTest, DetailsOfAHolderThatIsGone)
{
    pid_t gone;
    {
        // At the end of this block the destructor kills and reaps the process, so not even a
        // zombie is left under its pid.
        Spawned sleeper({QStringLiteral("/bin/sleep"), QStringLiteral("60")});
        gone = sleeper.pid();
    }
    const HolderDetails d = details(Holder {gone, gone, QStringLiteral("sleep"), false}, 3000, QStringLiteral("sleep"));
    EXPECT_FALSE(d.canStop);
    EXPECT_FALSE(d.command);
    EXPECT_FALSE(d.folder);
    EXPECT_FALSE(d.startedAt);
    // The holder itself is counted even when it no longer runs, so the number does not fall to 0.
    EXPECT_EQ(d.processCount, 1);
    EXPECT_TRUE(d.otherPorts.isEmpty());
    EXPECT_FALSE(startTime(gone));

    // The holder of another user's socket has no process: -1 must never
    // reach kill(), where it would mean every process Imlet may signal.
    const HolderDetails other = details(Holder {-1, -1, QString(), true}, 3000, QString());
    EXPECT_FALSE(other.canStop);
    EXPECT_EQ(other.processCount, 1);
    EXPECT_FALSE(other.command);
}

TEST_F(PortScannerTest, StartedWithLauncherUpToFiveGenerationsAbove)
{
    const QString hop = hops();
    // With 5 generations the launcher passes depth 4 to hop. Shells with 4, 3, 2, 1 and 0 follow,
    // and the last becomes the server, five levels below the launcher. With 1 the launcher passes
    // 0 and is the server's direct parent.
    const struct {
        const char *name;
        int generations; // from the server up to the launcher
        bool found;
    } rows[] = {
        {"launcher is the parent", 1, true},
        {"launcher five generations up", 5, true},
        {"launcher six generations up is too far", 6, false},
    };
    for (const auto &row : rows) {
        // "node /usr/local/bin/npm run dev" is shaped like this: an interpreter
        // whose second argument is the launcher script.
        const QString npm = writeFile(QStringLiteral("bin/npm"),
                                      QStringLiteral("/bin/sh %1 %2 %3; exit $?\n")
                                          .arg(hop)
                                          .arg(row.generations - 1)
                                          .arg(serverCommand({QStringLiteral("v4")}).join(u' '))
                                          .toUtf8());
        // The arguments are the shell, the path of npm, "run" and "dev". The launcher is
        // recognised in second place and its path is cut, which gives "npm run dev".
        Spawned s({QStringLiteral("/bin/sh"), npm, QStringLiteral("run"), QStringLiteral("dev")}, m_site);
        const QList<int> ports = s.waitPorts();
        ASSERT_EQ(ports.size(), 1) << row.name;
        const auto h = holder(ports.first());
        ASSERT_TRUE(h) << row.name;
        EXPECT_EQ(h->name, QStringLiteral("python3")) << row.name;
        // No process in the chain starts a group of its own, so the server still belongs to the
        // group of the launcher.
        EXPECT_EQ(h->processGroup, s.pid()) << row.name;

        const HolderDetails d = details(*h, ports.first(), h->name);
        if (row.found)
            EXPECT_EQ(d.startedWith, QStringLiteral("npm run dev")) << row.name;
        else
            EXPECT_FALSE(d.startedWith) << row.name;
        // The shells of the chain are members of the group too.
        EXPECT_EQ(d.processCount, row.generations + 1) << row.name;
    }
}

TEST_F(PortScannerTest, StartedWithALauncherTitle)
{
    // A launcher that set its title shows it as one argv[0].
    const QString hop = hops();
    // The titled shell runs hop with depth 1, so it starts one more shell that becomes the server
    // and stays behind as its parent. With depth 0 it would turn into the server itself and the
    // title would be gone. exec -a is a bash feature, hence /bin/bash.
    const QString line = QStringLiteral("exec -a 'pnpm run dev' /bin/sh %1 1 %2")
                             .arg(hop, serverCommand({QStringLiteral("v4")}).join(u' '));
    Spawned s({QStringLiteral("/bin/bash"), QStringLiteral("-c"), line}, m_site);
    const QList<int> ports = s.waitPorts();
    ASSERT_EQ(ports.size(), 1);
    const auto h = holder(ports.first());
    ASSERT_TRUE(h);
    const auto started = details(*h, ports.first(), h->name).startedWith;
    ASSERT_TRUE(started);
    // The words of the title come first and the shell's real arguments follow, with the path of
    // hop in full.
    EXPECT_TRUE(started->startsWith(QStringLiteral("pnpm run dev ") + hop)) << started->toStdString();
}

TEST_F(PortScannerTest, LongNameWidenedFromArguments)
{
    // comm keeps 15 characters: "clickhouse-serv".
    const QString link = path(QStringLiteral("bin/clickhouse-server"));
    QDir().mkpath(path(QStringLiteral("bin")));
    // A process is named after the path it was started by, so the link is enough to give python
    // another name.
    ASSERT_TRUE(QFile::link(QString::fromLatin1(kPython), link));
    Spawned s({link, m_script, QStringLiteral("v4")}, m_site);
    const QList<int> ports = s.waitPorts();
    ASSERT_EQ(ports.size(), 1);

    const auto h = holder(ports.first());
    ASSERT_TRUE(h);
    // The full name has 17 characters, two more than the kernel keeps, so the last two can only
    // come from argv[0].
    EXPECT_EQ(h->name, QStringLiteral("clickhouse-server"));
    EXPECT_TRUE(details(*h, ports.first(), h->name).looksLikeDatabase());
    EXPECT_EQ(details(*h, ports.first(), h->name).command,
              QStringLiteral("clickhouse-server \u2026/work/site/server.py v4"));
}

TEST_F(PortScannerTest, StartedFromAKnownTerminal)
{
    // A shell under the executable name of a terminal, with the server below it.
    const QString terminal = path(QStringLiteral("bin/xterm"));
    QDir().mkpath(path(QStringLiteral("bin")));
    // A copy and not a link, because the executable path that Linux reports for a process has its
    // links resolved and would name the real shell.
    ASSERT_TRUE(QFile::copy(QStringLiteral("/bin/sh"), terminal));
    ASSERT_TRUE(QFile::setPermissions(terminal, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // The trailing "; :" gives the shell something to do after the server, so it cannot replace
    // itself with the server and remains its parent.
    Spawned s({terminal, QStringLiteral("-c"), serverCommand({QStringLiteral("v4")}).join(u' ') + QStringLiteral("; :")},
              m_site);
    const QList<int> ports = s.waitPorts();
    ASSERT_EQ(ports.size(), 1);
    const auto h = holder(ports.first());
    ASSERT_TRUE(h);
    // Confirms that the server is a separate process below the terminal, without which the next
    // check would prove nothing.
    ASSERT_NE(h->pid, s.pid());
    EXPECT_EQ(details(*h, ports.first(), h->name).startedFrom, QStringLiteral("XTerm"));
}

TEST(PortScannerRules, ShortenCommand)
{
    const QString home = QStringLiteral("/home/alice");
    // Home is replaced before the pieces are counted: /home/alice/notes/a.txt has four pieces, but
    // ~/notes/a.txt has three and stays whole. A path that is not cut keeps its spelling, double
    // slashes included. The first argument is reduced to its last piece that is not empty, so
    // "/usr/bin/" becomes "bin".
    const struct {
        const char *name;
        QStringList arguments;
        QString shown;
    } rows[] = {
        {"tool under home cut to its last three pieces",
         {"/usr/local/bin/node", "/home/alice/work/site/node_modules/.bin/vite", "--port", "5173"},
         QStringLiteral("node \u2026/node_modules/.bin/vite --port 5173")},
        {"three pieces stay whole", {"tool", "/opt/tool/bin"}, QStringLiteral("tool /opt/tool/bin")},
        {"four pieces are cut", {"tool", "/opt/tool/bin/run"}, QStringLiteral("tool \u2026/tool/bin/run")},
        {"first argument becomes its name", {"/opt/tool/bin/run"}, QStringLiteral("run")},
        {"short path under home keeps its tilde", {"vim", "/home/alice/notes/a.txt"},
         QStringLiteral("vim ~/notes/a.txt")},
        {"home itself", {"ls", "/home/alice"}, QStringLiteral("ls ~")},
        {"a longer name beside home is not home", {"ls", "/home/alicex/a"}, QStringLiteral("ls /home/alicex/a")},
        {"relative paths and words unchanged", {"node", "server.js", "./a/b/c/d"},
         QStringLiteral("node server.js ./a/b/c/d")},
        {"empty pieces dropped before counting", {"x", "//opt//tool/bin"}, QStringLiteral("x //opt//tool/bin")},
        {"a first argument ending in a slash", {"/usr/bin/", "a"}, QStringLiteral("bin a")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(shortenCommand(row.arguments, home), row.shown) << row.name;
}

TEST(PortScannerRules, WithTilde)
{
    // The match must end at a slash or at the end of the path. Otherwise /home/al would also fit
    // /home/alice/site and give "~ice/site".
    const struct {
        const char *name;
        QString path;
        QString home;
        QString shown;
    } rows[] = {
        {"inside home", QStringLiteral("/home/al/site"), QStringLiteral("/home/al"), QStringLiteral("~/site")},
        {"home itself", QStringLiteral("/home/al"), QStringLiteral("/home/al"), QStringLiteral("~")},
        {"another user whose name starts alike", QStringLiteral("/home/alice/site"), QStringLiteral("/home/al"),
         QStringLiteral("/home/alice/site")},
        {"outside home", QStringLiteral("/srv/site"), QStringLiteral("/home/al"), QStringLiteral("/srv/site")},
        {"a home of / shortens nothing", QStringLiteral("/srv/site"), QStringLiteral("/"),
         QStringLiteral("/srv/site")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(withTilde(row.path, row.home), row.shown) << row.name;
}

TEST(PortScannerRules, LauncherCommand)
{
    // The text starts at the launcher, so an interpreter before it is dropped and the launcher
    // loses its path, while later arguments are kept whole. Only the first two arguments are
    // tried, in that order: {"uv", "npm"} is uv called with npm.
    const struct {
        const char *name;
        QStringList arguments;
        std::optional<QString> command;
    } rows[] = {
        {"launcher run by an interpreter", {"node", "/opt/homebrew/bin/pnpm", "dev"}, QStringLiteral("pnpm dev")},
        {"launcher as argv[0]", {"npm", "run", "dev"}, QStringLiteral("npm run dev")},
        {"launcher alone", {"/usr/bin/make"}, QStringLiteral("make")},
        {"arguments after it stay unshortened", {"cargo", "run", "--manifest-path", "/a/b/c/d/Cargo.toml"},
         QStringLiteral("cargo run --manifest-path /a/b/c/d/Cargo.toml")},
        {"argv[0] wins over argv[1]", {"uv", "npm"}, QStringLiteral("uv npm")},
        {"a third argument is not looked at", {"node", "server.js", "npm"}, std::nullopt},
        {"names are case-sensitive", {"Npm", "run"}, std::nullopt},
        {"whole names only", {"npm-run-all", "dev"}, std::nullopt},
        {"no arguments", {}, std::nullopt},
    };
    for (const auto &row : rows)
        EXPECT_EQ(launcherCommand(row.arguments), row.command) << row.name;
}

TEST(PortScannerRules, SplitLauncherTitle)
{
    // A title is split only if its first word names a launcher, so "node server.js" stays one
    // argument. Two spaces in a row give no empty argument, and the path before yarn is kept at
    // this stage.
    const struct {
        const char *name;
        QStringList arguments;
        QStringList split;
    } rows[] = {
        {"title of a launcher", {"npm run dev"}, {"npm", "run", "dev"}},
        {"title with a path and more arguments", {"/usr/bin/yarn  dev", "x"}, {"/usr/bin/yarn", "dev", "x"}},
        {"title of another program stays", {"node server.js"}, {"node server.js"}},
        {"only argv[0] is split", {"node", "npm run dev"}, {"node", "npm run dev"}},
        {"no spaces", {"npm", "run"}, {"npm", "run"}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(splitLauncherTitle(row.arguments), row.split) << row.name;
}

TEST(PortScannerRules, LooksLikeDatabase)
{
    // Letter case does not matter but the whole name does: postgres matches and postgres-exporter
    // does not.
    const struct {
        const char *name;
        bool database;
    } rows[] = {
        {"Postgres", true},
        {"postgres", true},
        {"MYSQLD", true},
        {"clickhouse-server", true},
        {"valkey-server", true},
        {"postgres-exporter", false},
        {"redis", false},
        {"", false},
    };
    for (const auto &row : rows) {
        HolderDetails d;
        d.name = QString::fromUtf8(row.name);
        EXPECT_EQ(d.looksLikeDatabase(), row.database) << row.name;
    }
}

TEST(PortScannerRules, StartedFromChoice)
{
    using ProcTable::Ancestor;
    const QString terminalSlice = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                                 "app-org.gnome.Terminal.slice");
    // The slice name around the tab carries the id org.gnome.Terminal, which entries below turns
    // into "Terminal".
    const QString tab = terminalSlice + QStringLiteral("/vte-spawn-0f3c.scope");
    const QString server = terminalSlice + QStringLiteral("/gnome-terminal-server.service");
    const QString codeScope = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/app.slice/"
                                             "app-gnome-code-4711.scope");
    const QString shell = QStringLiteral("/user.slice/user-1000.slice/user@1000.service/session.slice/"
                                         "org.gnome.Shell@wayland.service");
    // Answers for two ids only. The name for "code" differs on purpose from "Visual Studio Code",
    // the name the built-in table gives, so a row shows which of the two sources was used.
    auto entries = [](const QString &id) -> std::optional<QString> {
        if (id == QStringLiteral("org.gnome.Terminal"))
            return QStringLiteral("Terminal");
        if (id == QStringLiteral("code"))
            return QStringLiteral("Code from its entry");
        return std::nullopt;
    };
    // The scope names an app that has an entry, yet each process shares it with its parent, so
    // none counts as launched there, and bash is not in the table.
    const QList<Ancestor> twelveUnknown(12, Ancestor {QStringLiteral("/usr/bin/bash"), codeScope, codeScope});

    // Each ancestor holds its executable, its own cgroup and that of its parent, with the nearest
    // ancestor first. A scope counts only where the two cgroups differ. In the editor row the
    // first bash has tab twice and is passed over, and code is then found by its executable before
    // the outer bash, whose cgroups do differ, is reached.
    const struct {
        const char *name;
        QList<Ancestor> ancestors;
        std::optional<QString> app;
    } rows[] = {
        {"no ancestors (the parent is process 1)", {}, std::nullopt},
        {"twelve ancestors of no app", twelveUnknown, std::nullopt},
        {"a terminal tab's shell started in the terminal's scope",
         {{QStringLiteral("/usr/bin/bash"), tab, server},
          {QStringLiteral("/usr/libexec/gnome-terminal-server"), server, shell}},
         QStringLiteral("Terminal")},
        {"an editor's terminal inside the terminal: the editor is nearer",
         {{QStringLiteral("/usr/bin/bash"), tab, tab},
          {QStringLiteral("/usr/share/code/code"), tab, tab},
          {QStringLiteral("/usr/bin/bash"), tab, server}},
         QStringLiteral("Visual Studio Code")},
        {"a process sharing its parent's scope was not launched there",
         {{QStringLiteral("/usr/bin/bash"), codeScope, codeScope},
          {QStringLiteral("/usr/bin/sleep"), codeScope, shell}},
         QStringLiteral("Code from its entry")},
        {"a scope without a desktop entry falls back to the table",
         {{QStringLiteral("/usr/bin/kitty"), QStringLiteral("/app.slice/app-unknown-77.scope"), shell}},
         QStringLiteral("kitty")},
        {"no cgroups at all: only the table", {{QStringLiteral("/usr/bin/bash"), std::nullopt, std::nullopt},
                                               {QStringLiteral("/usr/bin/konsole"), std::nullopt, std::nullopt}},
         QStringLiteral("Konsole")},
    };
    for (const auto &row : rows)
        EXPECT_EQ(ProcTable::appNameAmong(row.ancestors, entries), row.app) << row.name;
}

}
