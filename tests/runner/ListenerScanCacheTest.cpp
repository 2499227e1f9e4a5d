#include "ListenerScanCache.h"

#include "support/FreePort.h"
#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"
#include "support/ManualClock.h"

#include <QTcpServer>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

using std::chrono::milliseconds;

// The cache answers from one scan for a whole second, however often it is
// asked, even after the listener went: that is the price of asking often.
// At the second's end it looks again.
TEST(ListenerScanCache, AnswersFromOneScanForASecondThenScansAgain)
{
    ManualClock clock;
    ListenerScanCache cache([&] { return clock.now(); });
    auto server = std::make_unique<QTcpServer>();
    ASSERT_TRUE(server->listen(QHostAddress::LocalHost, 0));
    const int port = server->serverPort();

    const auto first = cache.listeners();
    ASSERT_TRUE(first->holder(port));
    EXPECT_EQ(first->holder(port)->pid, ::getpid());
    EXPECT_EQ(cache.scans(), 1u);

    server.reset();
    clock.advance(milliseconds(999));
    const auto second = cache.listeners();
    EXPECT_EQ(second, first);
    EXPECT_TRUE(second->isListening(port));
    EXPECT_EQ(cache.scans(), 1u);

    clock.advance(milliseconds(1));
    const auto third = cache.listeners();
    EXPECT_FALSE(third->isListening(port));
    EXPECT_FALSE(third->holder(port));
    EXPECT_EQ(cache.scans(), 2u);

    // A caller that changed a listener itself asks for a fresh look.
    cache.clear();
    cache.listeners();
    EXPECT_EQ(cache.scans(), 3u);
}

class ListenerScanCacheProcess : public ProcessSandbox
{
};

// A server started the way a terminal starts one is found with its pid, its
// group and its name, as the uncached lookup finds it; a port nobody
// listens on has no holder.
TEST_F(ListenerScanCacheProcess, FindsTheProcessThatListensAsTheScannerDoes)
{
    const int port = freeLoopbackPort();
    const pid_t pid = startScript("touch \"$1/ready-$N\"\nexec python3 -m http.server " + QByteArray::number(port) +
                                  " --bind 127.0.0.1 >/dev/null 2>&1\n");
    ASSERT_GT(pid, 1);
    ASSERT_TRUE(waitUntil([&] { return PortScanner::holder(port).has_value(); }));

    ListenerScanCache cache;
    const auto scan = cache.listeners();
    const auto holder = scan->holder(port);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder->pid, pid);
    EXPECT_EQ(holder->processGroup, pid);
    EXPECT_EQ(holder->name, QStringLiteral("python3"));
    EXPECT_FALSE(holder->otherUser);
    EXPECT_EQ(*holder, *PortScanner::holder(port));

    const int unused = freeLoopbackPort();
    EXPECT_FALSE(scan->holder(unused));
    EXPECT_FALSE(scan->isListening(unused));
}

}
