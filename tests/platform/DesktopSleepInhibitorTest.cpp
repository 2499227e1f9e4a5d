#include "DesktopSleepInhibitor.h"

#include "support/FakeInhibitPortal.h"
#include "support/FakeLogin1Manager.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QProcess>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

const QString kReason = QStringLiteral("Imlet is keeping this computer awake");
const QString kPortalCall = QStringLiteral("4|") + kReason;
const QString kLogindCall = QStringLiteral("sleep:idle|Imlet|") + kReason + QStringLiteral("|block");

// The test's session bus plays both buses: the fake logind sits on it too.
// A bus that was never reached stands for a session without one.
class DesktopSleepInhibitorTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        m_inhibitor.reset();
        QDBusConnection::disconnectFromBus(m_busName);
        QDBusConnection::disconnectFromBus(QStringLiteral("no-bus"));
    }

    DesktopSleepInhibitor &inhibitor(bool withSystemBus = true)
    {
        const QDBusConnection none =
            QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("no-bus"));
        m_inhibitor = std::make_unique<DesktopSleepInhibitor>(m_bus, withSystemBus ? m_bus : none, kReason);
        m_changes = std::make_unique<QSignalSpy>(m_inhibitor.get(), &SleepInhibitor::heldChanged);
        return *m_inhibitor;
    }

    QString m_busName = QStringLiteral("sleep-inhibitor");
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_busName);
    std::unique_ptr<DesktopSleepInhibitor> m_inhibitor;
    std::unique_ptr<QSignalSpy> m_changes;
};

TEST_F(DesktopSleepInhibitorTest, ThePortalsSuspendInhibitorIsTakenOnceAndClosedOnRelease)
{
    FakeInhibitPortal portal;
    ASSERT_TRUE(portal.registered());
    FakeLogin1Manager logind;
    DesktopSleepInhibitor &sleep = inhibitor();

    sleep.hold();
    sleep.hold();
    ASSERT_TRUE(waitUntil([&] { return sleep.isHeld(); }));
    sleep.hold();
    EXPECT_EQ(portal.calls(), QStringList{kPortalCall}) << "suspend only, never the screen saver, asked once";
    EXPECT_EQ(portal.held(), 1);
    EXPECT_TRUE(logind.inhibitCalls().isEmpty());

    sleep.release();
    EXPECT_FALSE(sleep.isHeld());
    EXPECT_TRUE(waitUntil([&] { return portal.held() == 0; }));
    EXPECT_EQ(m_changes->count(), 2);
}

TEST_F(DesktopSleepInhibitorTest, AnInhibitorGivenUpWhileOnItsWayIsClosedWhenItComes)
{
    FakeInhibitPortal portal;
    DesktopSleepInhibitor &sleep = inhibitor();

    sleep.hold();
    sleep.release();
    ASSERT_TRUE(waitUntil([&] { return portal.calls().size() == 1 && portal.held() == 0; }));
    EXPECT_FALSE(sleep.isHeld());
    EXPECT_EQ(m_changes->count(), 0);

    // Wanted again before the answer: the one answer is kept.
    sleep.hold();
    sleep.release();
    sleep.hold();
    ASSERT_TRUE(waitUntil([&] { return sleep.isHeld(); }));
    EXPECT_EQ(portal.calls().size(), 2);
    EXPECT_EQ(portal.held(), 1);
}

// Without a portal that says yes, logind's block inhibitor keeps the
// computer awake instead.
TEST_F(DesktopSleepInhibitorTest, LogindTakesOverWhenThePortalIsMissingOrRefuses)
{
    struct Row {
        const char *what;
        std::optional<bool> portalRefuses; // nothing: no portal on the bus
    };
    const Row rows[] = {{"no portal", std::nullopt}, {"a portal that refuses", true}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::optional<FakeInhibitPortal> portal;
        if (row.portalRefuses)
            portal.emplace(*row.portalRefuses);
        FakeLogin1Manager logind;
        ASSERT_TRUE(logind.isServing());
        DesktopSleepInhibitor &sleep = inhibitor();

        sleep.hold();
        ASSERT_TRUE(waitUntil([&] { return sleep.isHeld(); }));
        EXPECT_EQ(logind.inhibitCalls(), QStringList{kLogindCall});
        EXPECT_FALSE(logind.inhibitorClosed());

        sleep.release();
        EXPECT_FALSE(sleep.isHeld());
        EXPECT_TRUE(logind.inhibitorClosed());
        m_inhibitor.reset();
    }
}

// The runs Imlet starts inherit its open descriptors unless they are marked:
// one run still alive must not keep the computer awake once Imlet lets go.
TEST_F(DesktopSleepInhibitorTest, ARunStartedWhileHeldDoesNotKeepLogindsInhibitor)
{
    FakeLogin1Manager logind;
    DesktopSleepInhibitor &sleep = inhibitor();
    sleep.hold();
    ASSERT_TRUE(waitUntil([&] { return sleep.isHeld(); }));

    QProcess run;
    run.start(QStringLiteral("/bin/sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(run.waitForStarted());
    sleep.release();
    EXPECT_TRUE(logind.inhibitorClosed());
    run.kill();
    run.waitForFinished();
}

TEST_F(DesktopSleepInhibitorTest, NothingIsHeldWhenBothRefuseAndTheNextHoldAsksAgain)
{
    FakeInhibitPortal portal(true);
    DesktopSleepInhibitor &sleep = inhibitor(false);

    sleep.hold();
    ASSERT_TRUE(waitUntil([&] { return portal.calls().size() == 1; }));
    // Holds while the refusal is on its way ask nothing; the first after it
    // asks again.
    ASSERT_TRUE(waitUntil([&] {
        sleep.hold();
        return portal.calls().size() == 2;
    }));
    EXPECT_FALSE(sleep.isHeld());
    EXPECT_EQ(m_changes->count(), 0);
}

}
