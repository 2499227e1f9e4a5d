/*
 * Drives the table from AvahiQt::poll() with a real pipe and real timers, standing where Avahi's
 * own code would stand. The callbacks onWatch and onTimeout get a log through userdata, write down
 * what they were told, and then drain, free or rearm as the log's flags say. Events that should
 * come are awaited with waitUntil; for events that should not come, runPast gives them time to
 * show up before the log is checked. The logs live on each test's stack, so a watch or timeout has
 * to be freed, inside its callback or by the test, before its log goes away.
 */
#include "AvahiPoll.h"

#include "support/WaitFor.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include <vector>

namespace {

// What Avahi's side of the table sees of one watch.
struct WatchLog {
    const AvahiPoll *api = AvahiQt::poll();
    std::vector<int> events;       // as passed to the callback
    std::vector<int> eventsInside; // as watch_get_events said during it
    int fd = -1;
    bool drain = true;             // read what arrived, as a real reader would
    bool freeInside = false;
};

void onWatch(AvahiWatch *watch, int fd, AvahiWatchEvent event, void *userdata)
{
    auto *log = static_cast<WatchLog *>(userdata);
    log->fd = fd;
    log->events.push_back(event);
    // Has to be asked while the callback runs: the same call is expected to give 0 once the
    // callback has returned.
    log->eventsInside.push_back(log->api->watch_get_events(watch));
    if (log->drain && (event & AVAHI_WATCH_IN)) {
        char buffer[64];
        // Ends because the pipe is non-blocking: read gives -1 once it is empty, or 0 when the
        // writer is gone. On a blocking descriptor this loop would hang the test.
        while (::read(fd, buffer, sizeof buffer) > 0) {
        }
    }
    // Stays the last step, as the handle must not be used after it is freed.
    if (log->freeInside)
        log->api->watch_free(watch);
}

struct TimeoutLog {
    const AvahiPoll *api = AvahiQt::poll();
    int fired = 0;
    bool freeInside = false;
    bool rearmInside = false;
};

// Avahi timeouts take an absolute time of day, not a duration, so this adds ms to the current
// time. A negative ms gives a time already past.
timeval inMs(int ms)
{
    timeval now {};
    ::gettimeofday(&now, nullptr);
    // Adding in microseconds lets a full second carry over: with tv_usec at 995000 and ms at 10,
    // micros is 1005000, which adds one second and leaves 5000.
    long long micros = (long long)now.tv_usec + ms * 1000LL;
    now.tv_sec += micros / 1000000;
    now.tv_usec = micros % 1000000;
    return now;
}

void onTimeout(AvahiTimeout *timeout, void *userdata)
{
    auto *log = static_cast<TimeoutLog *>(userdata);
    ++log->fired;
    // The counter has already gone up, so 1 means the first firing. Without that test each firing
    // would arm the next and the timeout would never rest.
    if (log->rearmInside && log->fired == 1) {
        const timeval soon = inMs(1);
        log->api->timeout_update(timeout, &soon);
    }
    if (log->freeInside)
        log->api->timeout_free(timeout);
}

// A timeout used only to let the event loop run past everything due before
// it: timers fire in the order they are due.
void runPast(int ms)
{
    TimeoutLog barrier;
    const timeval when = inMs(ms);
    AvahiTimeout *t = barrier.api->timeout_new(barrier.api, &when, onTimeout, &barrier);
    // Keeps events flowing until the barrier fires, so anything due earlier has had its turn.
    EXPECT_TRUE(waitUntil([&] { return barrier.fired == 1; }));
    // The barrier's log is a local, so its timeout has to go before this function returns.
    barrier.api->timeout_free(t);
    // One more pass delivers what was still queued when the barrier fired.
    QCoreApplication::processEvents();
}

// Gives each test its own pipe: m_pipe[0] is the reading end, m_pipe[1] the writing end, and -1
// marks an end that is not open.
class AvahiPollTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_EQ(::pipe2(m_pipe, O_NONBLOCK | O_CLOEXEC), 0);
    }
    void TearDown() override
    {
        for (int fd : m_pipe) {
            // Skips an end that closeWriter() has closed already; closing the number twice could
            // hit a descriptor opened since.
            if (fd >= 0)
                ::close(fd);
        }
        QCoreApplication::processEvents();
    }
    void closeWriter()
    {
        ::close(m_pipe[1]);
        m_pipe[1] = -1;
    }

    const AvahiPoll *api = AvahiQt::poll();
    // Starting at -1 leaves TearDown nothing to close if pipe2 fails.
    int m_pipe[2] = {-1, -1};
};

}

TEST_F(AvahiPollTest, AWatchOnAPipeFiresWhenDataArrives)
{
    WatchLog log;
    AvahiWatch *watch = api->watch_new(api, m_pipe[0], AVAHI_WATCH_IN, onWatch, &log);
    runPast(20);
    EXPECT_TRUE(log.events.empty()) << "nothing to read yet";

    ASSERT_EQ(::write(m_pipe[1], "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.fd, m_pipe[0]);
    EXPECT_EQ(log.events.front(), AVAHI_WATCH_IN);
    EXPECT_EQ(log.eventsInside.front(), AVAHI_WATCH_IN);
    EXPECT_EQ(api->watch_get_events(watch), 0) << "events are only there during the callback";

    // Drained: it stays quiet until the next byte.
    runPast(20);
    EXPECT_EQ(log.events.size(), 1u);
    api->watch_free(watch);
}

TEST_F(AvahiPollTest, UpdatingAWatchChangesWhatItWaitsFor)
{
    WatchLog log;
    AvahiWatch *watch = api->watch_new(api, m_pipe[0], AVAHI_WATCH_IN, onWatch, &log);
    // A mask of 0 pauses the watch but keeps its handle valid for the later update.
    api->watch_update(watch, AvahiWatchEvent(0));
    ASSERT_EQ(::write(m_pipe[1], "x", 1), 1);
    runPast(20);
    EXPECT_TRUE(log.events.empty()) << "a watch waiting for nothing stays quiet";

    // The byte written during the pause is still in the pipe, so arming the watch is enough to
    // make it fire without another write.
    api->watch_update(watch, AVAHI_WATCH_IN);
    ASSERT_TRUE(waitUntil([&] { return !log.events.empty(); }));
    EXPECT_EQ(log.events.front(), AVAHI_WATCH_IN);

    // The writing end of a pipe with room is writable at once.
    WatchLog writer;
    AvahiWatch *out = api->watch_new(api, m_pipe[1], AVAHI_WATCH_OUT, onWatch, &writer);
    ASSERT_TRUE(waitUntil([&] { return !writer.events.empty(); }));
    EXPECT_EQ(writer.events.front(), AVAHI_WATCH_OUT);
    api->watch_update(out, AVAHI_WATCH_IN);
    // A pipe with room stays writable, so the watch may have fired several times by now. The test
    // compares with this count instead of expecting 1.
    const size_t before = writer.events.size();
    runPast(20);
    EXPECT_EQ(writer.events.size(), before) << "no longer waiting for room to write";

    api->watch_free(out);
    api->watch_free(watch);
}

TEST_F(AvahiPollTest, AHangUpIsReported)
{
    WatchLog log;
    log.freeInside = true; // a reader that saw the end lets go at once
    // The handle is not kept, because the callback frees the watch.
    api->watch_new(api, m_pipe[0], AVAHI_WATCH_IN, onWatch, &log);
    closeWriter();
    ASSERT_TRUE(waitUntil([&] { return !log.events.empty(); }));
    // Tests the bit, not equality, so other events may be reported along with the hang-up.
    EXPECT_TRUE(log.events.front() & AVAHI_WATCH_HUP) << log.events.front();
    runPast(20);
    EXPECT_EQ(log.events.size(), 1u) << "a watch freed inside its callback never fires again";
}

TEST_F(AvahiPollTest, AWatchFreedInsideItsCallbackStaysQuiet)
{
    WatchLog log;
    log.drain = false; // the byte stays, so a live watch would fire again
    log.freeInside = true;
    api->watch_new(api, m_pipe[0], AVAHI_WATCH_IN, onWatch, &log);
    ASSERT_EQ(::write(m_pipe[1], "x", 1), 1);
    ASSERT_TRUE(waitUntil([&] { return !log.events.empty(); }));
    runPast(20);
    EXPECT_EQ(log.events.size(), 1u);
}

TEST(AvahiPollTimeoutTest, ATimeoutFiresOnceAtItsTime)
{
    const AvahiPoll *api = AvahiQt::poll();
    TimeoutLog log;
    const timeval when = inMs(10);
    AvahiTimeout *timeout = api->timeout_new(api, &when, onTimeout, &log);
    EXPECT_EQ(log.fired, 0) << "never from inside timeout_new";
    ASSERT_TRUE(waitUntil([&] { return log.fired == 1; }));
    runPast(30);
    EXPECT_EQ(log.fired, 1);

    // Armed again by an update, once more.
    const timeval again = inMs(5);
    // The handle outlives its firing: an update arms it again, and it still needs timeout_free at
    // the end.
    api->timeout_update(timeout, &again);
    ASSERT_TRUE(waitUntil([&] { return log.fired == 2; }));
    runPast(20);
    EXPECT_EQ(log.fired, 2);
    api->timeout_free(timeout);
}

TEST(AvahiPollTimeoutTest, DisabledPastAndRearmedTimeouts)
{
    const AvahiPoll *api = AvahiQt::poll();

    TimeoutLog never;
    AvahiTimeout *off = api->timeout_new(api, nullptr, onTimeout, &never);
    TimeoutLog cancelled;
    const timeval soon = inMs(5);
    AvahiTimeout *disarmed = api->timeout_new(api, &soon, onTimeout, &cancelled);
    // Comes before the event loop runs again, so the 5 ms timeout has no chance to fire first.
    api->timeout_update(disarmed, nullptr);

    TimeoutLog late;
    late.freeInside = true;
    const timeval past = inMs(-5000);
    api->timeout_new(api, &past, onTimeout, &late);

    TimeoutLog twice;
    twice.rearmInside = true;
    const timeval first = inMs(1);
    AvahiTimeout *rearmed = api->timeout_new(api, &first, onTimeout, &twice);

    // Waits for the two that must fire; the 30 ms after it would expose a firing too many, or one
    // from the two disarmed timeouts.
    ASSERT_TRUE(waitUntil([&] { return late.fired == 1 && twice.fired == 2; }));
    runPast(30);
    EXPECT_EQ(never.fired, 0) << "no time, no firing";
    EXPECT_EQ(cancelled.fired, 0) << "an update without a time disarms it";
    EXPECT_EQ(late.fired, 1) << "a time already past fires once, and freeing inside is safe";
    EXPECT_EQ(twice.fired, 2) << "rearmed from inside its own callback";

    api->timeout_free(off);
    api->timeout_free(disarmed);
    api->timeout_free(rearmed);
    QCoreApplication::processEvents();
}
