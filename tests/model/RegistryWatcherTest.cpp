#include "RegistryWatcher.h"
#include "AtomicFile.h"
#include "support/ManualClock.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>
#include <vector>


using namespace std::chrono_literals;

namespace {

class RegistryWatcherTest : public Sandbox
{
protected:
    QString folder() const { return path(".local/share/Imlet"); }
    void touch(const QString &name) { writeFile(".local/share/Imlet/" + name, "x"); }
    static bool makeLink(const QString &target, const QString &link)
    {
        return ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0;
    }
};

// One step of a row: a change in the folder, or time passing; after it the
// watcher has called back `calls` times in all.
struct Step {
    enum { change, wait } what;
    std::chrono::milliseconds by;
    int calls;
};

Step change(int calls)
{
    return {Step::change, 0ms, calls};
}

Step wait(std::chrono::milliseconds by, int calls)
{
    return {Step::wait, by, calls};
}

struct Row {
    const char *what;
    std::vector<Step> steps;
};

// Plays each row on a watcher with the application's delays, 0.15 s after
// the last change and every 30 s, on a clock that moves only by the steps.
void play(const QString &folder, const std::vector<Row> &rows)
{
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ManualClock clock;
        int calls = 0;
        RegistryWatcher watcher(folder, [&] { ++calls; }, clock.timers());
        for (size_t i = 0; i < row.steps.size(); ++i) {
            const Step &step = row.steps[i];
            if (step.what == Step::change)
                watcher.schedule();
            else
                clock.advance(step.by);
            ASSERT_EQ(calls, step.calls) << "after step " << i << ", at " << clock.now().count() << " ms";
        }
    }
}

TEST_F(RegistryWatcherTest, ABurstOfChangesGivesOneCallAfterTheLast)
{
    play(folder(), {
        {"a burst gives one call, a debounce after its last change",
         {change(0), wait(20ms, 0), change(0), wait(20ms, 0), change(0), wait(20ms, 0), change(0), wait(149ms, 0),
          wait(1ms, 1), wait(10s, 1)}},
        {"a change in the quiet period starts it again",
         {change(0), wait(100ms, 0), change(0), wait(100ms, 0), wait(49ms, 0), wait(1ms, 1)}},
        {"each burst calls of its own", {change(0), wait(150ms, 1), change(1), wait(150ms, 2)}},
    });
}

TEST_F(RegistryWatcherTest, TimerCallsEvenWithoutChanges)
{
    play(folder(), {
        {"every 30 s without any change", {wait(29999ms, 0), wait(1ms, 1), wait(30s, 2), wait(30s, 3)}},
        {"a call on the timer leaves a pending change pending",
         {wait(29900ms, 0), change(0), wait(100ms, 1), wait(49ms, 1), wait(1ms, 2)}},
    });
}

TEST_F(RegistryWatcherTest, FolderThatCannotBeWatchedFallsBackToTheTimer)
{
    // A file where the folder should be: nothing can be created or watched there.
    writeFile("blocked", "not a folder");
    ManualClock clock;
    int calls = 0;
    RegistryWatcher watcher(path("blocked"), [&] { ++calls; }, clock.timers());
    EXPECT_FALSE(watcher.isWatchingFolder());
    clock.advance(30s);
    EXPECT_EQ(calls, 1);
}

TEST_F(RegistryWatcherTest, NothingCallsAfterTheWatcherIsGone)
{
    ManualClock clock;
    int calls = 0;
    {
        RegistryWatcher watcher(folder(), [&] { ++calls; }, clock.timers());
        watcher.schedule();
    }
    clock.advance(1h);
    EXPECT_EQ(calls, 0);
}

// The whole way on real time: a file written into the folder reaches the
// callback through inotify and the debounce.
TEST_F(RegistryWatcherTest, AChangeInTheFolderCallsBack)
{
    int calls = 0;
    RegistryWatcher watcher(folder(), [&] { ++calls; }, RegistryWatcher::defaultDebounce, 1h);
    ASSERT_TRUE(watcher.isWatchingFolder());
    touch("projects.json");
    EXPECT_TRUE(waitUntil([&] { return calls > 0; }));
}

// Saves through a link to a registry kept elsewhere happen in the target's
// folder; the slow timer is an hour here, so only a watch there sees them.
TEST_F(RegistryWatcherTest, SavesThroughALinkAreSeenWhereverItPoints)
{
    const QString link = folder() + "/projects.json";
    QDir().mkpath(folder());
    QDir().mkpath(path("first"));
    QDir().mkpath(path("second"));
    ASSERT_TRUE(makeLink(path("first/projects.json"), link));

    int calls = 0;
    RegistryWatcher watcher(folder(), [&] { ++calls; }, 150ms, 1h);
    watcher.followLink(link);
    EXPECT_EQ(watcher.linkTargetFolder(), path("first"));

    ASSERT_TRUE(AtomicFile::write(link, "{}"));
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));

    // Pointing the link elsewhere is a change beside it; the watch moves along.
    const QString repointed = folder() + "/.repointed";
    ASSERT_TRUE(makeLink(path("second/projects.json"), repointed));
    ASSERT_EQ(::rename(QFile::encodeName(repointed).constData(), QFile::encodeName(link).constData()), 0);
    EXPECT_TRUE(waitUntil([&] { return watcher.linkTargetFolder() == path("second"); }));
    QTest::qWait(300);
    const int before = calls;
    ASSERT_TRUE(AtomicFile::write(link, "{}"));
    EXPECT_TRUE(waitUntil([&] { return calls > before; }));
}

}
