#include "RegistryWatcher.h"
#include "AtomicFile.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>

#include <gtest/gtest.h>

#include <unistd.h>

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
