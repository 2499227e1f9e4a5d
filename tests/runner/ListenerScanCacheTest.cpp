#include "ListenerScanCache.h"

#include "ProcTable.h"

#include "support/FreePort.h"
#include "support/ManualClock.h"
#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// The cache answers from one look for a whole second, however often it is
// asked, even after the listener went: that is the price of asking often.
// At the second's end it looks again. Only a port something listens on
// sends it through the processes.
TEST(ListenerScanCache, AnswersFromOneScanForASecondThenScansAgain)
{
    ManualClock clock;
    ListenerScanCache cache([&] { return clock.now(); });
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    const int port = server->serverPort();
    const int unused = freeLoopbackPort();

    EXPECT_FALSE(cache.holder(unused));
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(cache.walks(), 0u) << "a port nobody listens on needs no walk";

    ASSERT_TRUE(cache.holder(port));
    EXPECT_EQ(cache.holder(port)->pid, ::getpid());
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(cache.walks(), 1u);

    server.reset();
    clock.advance(milliseconds(999));
    EXPECT_TRUE(cache.isListening(port));
    EXPECT_EQ(cache.holder(port)->pid, ::getpid());
    EXPECT_EQ(cache.scans(), 1u);
    EXPECT_EQ(cache.walks(), 1u);

    clock.advance(milliseconds(1));
    EXPECT_FALSE(cache.isListening(port));
    EXPECT_FALSE(cache.holder(port));
    EXPECT_EQ(cache.scans(), 2u);

    // A new socket takes a walk to place; the next second's look finds its
    // holder still holding it without one.
    QTcpServer next;
    ASSERT_TRUE(next.listen(QHostAddress::LocalHost, 0));
    clock.advance(milliseconds(1000));
    EXPECT_EQ(cache.holder(next.serverPort())->pid, ::getpid());
    EXPECT_EQ(cache.walks(), 2u);
    clock.advance(milliseconds(1000));
    EXPECT_EQ(cache.holder(next.serverPort())->pid, ::getpid());
    EXPECT_EQ(cache.scans(), 4u);
    EXPECT_EQ(cache.walks(), 2u);

    // A caller that changed a listener itself asks for a fresh look.
    next.close();
    cache.clear();
    EXPECT_FALSE(cache.holder(next.serverPort()));
    EXPECT_EQ(cache.scans(), 5u);
}

class ListenerScanCacheProcess : public ProcessSandbox
{
};

// A server started the way a terminal starts one is found with its pid, its
// group and its name, as the uncached lookup finds it.
TEST_F(ListenerScanCacheProcess, FindsTheProcessThatListensAsTheScannerDoes)
{
    const int port = freeLoopbackPort();
    const pid_t pid = startScript("touch \"$1/ready-$N\"\nexec python3 -m http.server " + QByteArray::number(port) +
                                  " --bind 127.0.0.1 >/dev/null 2>&1\n");
    ASSERT_GT(pid, 1);
    ASSERT_TRUE(waitUntil([&] { return PortScanner::holder(port).has_value(); }));

    ListenerScanCache cache;
    const auto holder = cache.holder(port);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, pid);
    EXPECT_EQ(holder->processGroup, pid);
    EXPECT_EQ(holder->name, QStringLiteral("python3"));
    EXPECT_FALSE(holder->otherUser);
    EXPECT_EQ(*holder, *PortScanner::holder(port));
}

// A server that hands its socket to a child and ends: the socket listens on
// unchanged, and the next second's look names the child, not the process
// that is gone. The port is picked outside the kernel's own range, where
// another test's socket on another address may hold the same number.
TEST_F(ListenerScanCacheProcess, FollowsASocketToTheProcessThatKeptIt)
{
    const QByteArray server = R"PY(import os, socket, sys, time
s = socket.socket()
s.bind(("127.0.0.1", int(sys.argv[2])))
s.listen(8)
home = sys.argv[1]
if os.fork() == 0:
    open(home + "/child", "w").write(str(os.getpid()))
    time.sleep(600)
    sys.exit(0)
open(home + "/port", "w").write(str(s.getsockname()[1]))
while not os.path.exists(home + "/leave"):
    time.sleep(0.05)
)PY";
    writeFile("server.py", server);
    const int port = freeLoopbackPort();
    const pid_t parent = startScript("touch \"$1/ready-$N\"\nexec python3 \"$1/server.py\" \"$1\" " +
                                     QByteArray::number(port) + "\n");
    ASSERT_GT(parent, 1);
    const pid_t child = pidIn("child");
    ASSERT_GT(child, 1);
    killAtEnd(child);
    ASSERT_TRUE(waitUntil([&] { return !readFile(path("port")).isEmpty(); }));

    ManualClock clock;
    ListenerScanCache cache([&] { return clock.now(); });
    ASSERT_TRUE(cache.holder(port));
    EXPECT_EQ(cache.holder(port)->pid, parent);

    writeFile("leave", "");
    ASSERT_TRUE(waitUntil([&] {
        const auto stat = ProcTable::stat(parent);
        return !stat || stat->state == 'Z';
    }));
    clock.advance(milliseconds(1000));
    ASSERT_TRUE(cache.holder(port));
    EXPECT_EQ(cache.holder(port)->pid, child);
    EXPECT_EQ(cache.walks(), 2u);
}

}
