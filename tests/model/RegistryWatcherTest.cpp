#include "RegistryWatcher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

class RegistryWatcherTest : public Sandbox
{
protected:
    QString folder() const { return path(".local/share/Imlet"); }
    void touch(const QString &name) { writeFile(".local/share/Imlet/" + name, "x"); }
};

// The delay is longer than the store's so that a slow machine cannot stretch
// the gaps inside the burst past it.
TEST_F(RegistryWatcherTest, ABurstOfChangesGivesOneCallAfterTheLast)
{
    int calls = 0;
    QElapsedTimer sinceLast;
    qint64 delayAfterLast = -1;
    RegistryWatcher watcher(folder(), [&] {
        ++calls;
        delayAfterLast = sinceLast.elapsed();
    }, 400ms, 1h);
    ASSERT_TRUE(watcher.isWatchingFolder());

    for (int i = 0; i < 5; ++i) {
        touch(QStringLiteral("file%1").arg(i));
        sinceLast.restart();
        QTest::qWait(20);
    }
    ASSERT_TRUE(waitUntil([&] { return calls > 0; }));
    QTest::qWait(800);
    EXPECT_EQ(calls, 1);
    EXPECT_GE(delayAfterLast, 390);
}

TEST_F(RegistryWatcherTest, TimerCallsEvenWithoutChanges)
{
    int calls = 0;
    RegistryWatcher watcher(folder(), [&] { ++calls; }, 150ms, 100ms);
    EXPECT_TRUE(waitUntil([&] { return calls >= 3; }));
}

TEST_F(RegistryWatcherTest, FolderThatCannotBeWatchedFallsBackToTheTimer)
{
    // A file where the folder should be: nothing can be created or watched there.
    writeFile("blocked", "not a folder");
    int calls = 0;
    RegistryWatcher watcher(path("blocked"), [&] { ++calls; }, 150ms, 100ms);
    EXPECT_FALSE(watcher.isWatchingFolder());
    EXPECT_TRUE(waitUntil([&] { return calls >= 1; }));
}

TEST_F(RegistryWatcherTest, NothingCallsAfterTheWatcherIsGone)
{
    int calls = 0;
    {
        RegistryWatcher watcher(folder(), [&] { ++calls; }, 150ms, 100ms);
        touch("pending");
        QTest::qWait(20);
    }
    touch("after");
    QTest::qWait(500);
    EXPECT_EQ(calls, 0);
}

}
