/*
 * Plays a shutdown against a fake logind on the session bus and watches when the inhibitor
 * descriptor it handed out is closed. Each test goes through startDelay, which returns once the
 * Inhibit call has been recorded; the answer carrying the descriptor may still be under way. Tests
 * that need the descriptor or a signal to have arrived send a probe over the same connection
 * first, since a check that nothing happened proves little before that.
 */
#include "LogindShutdownDelay.h"

#include "support/FakeLogin1Manager.h"
#include "support/Spawn.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>
#include <sys/wait.h>

namespace {

// The four arguments of logind's Inhibit call in order, joined by '|': what is held up, who asks,
// why, and the mode.
const QString kExpectedInhibit = QStringLiteral("shutdown|Imlet|Stopping the apps Imlet started|delay");

// The bus handed in plays the system bus; it is the test's session bus,
// where the fake logind is.
class LogindShutdownDelayTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        // The delay works over this connection, so it goes before the connection's name is given
        // up.
        m_delay.reset();
        QDBusConnection::disconnectFromBus(m_busName);
    }

    void startDelay(FakeLogin1Manager &logind)
    {
        ASSERT_TRUE(logind.isServing());
        ASSERT_TRUE(m_bus.isConnected());
        m_delay = std::make_unique<LogindShutdownDelay>(m_bus);
        // The spy is attached before start(), so no announcement can slip past it.
        m_starting = std::make_unique<QSignalSpy>(m_delay.get(), &LogindShutdownDelay::shutdownStarting);
        m_delay->start();
        ASSERT_TRUE(waitUntil([&] { return !logind.inhibitCalls().isEmpty(); }));
    }

    QString m_busName = QStringLiteral("logind-shutdown-delay");
    // Initialised from m_busName, which must therefore stay declared above it.
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_busName);
    std::unique_ptr<LogindShutdownDelay> m_delay;
    std::unique_ptr<QSignalSpy> m_starting;
};

TEST_F(LogindShutdownDelayTest, HoldsADelayInhibitorUntilLetGo)
{
    FakeLogin1Manager logind;
    startDelay(logind);
    EXPECT_EQ(logind.inhibitCalls(), QStringList{kExpectedInhibit});

    // Once a probe after the answer is back, the descriptor has arrived.
    ASSERT_TRUE(logind.probeFrom(m_bus));
    EXPECT_FALSE(logind.inhibitorClosed()) << "the shutdown would not wait";

    m_delay->letGo();
    EXPECT_TRUE(waitUntil([&] { return logind.inhibitorClosed(); }));
}

// The runs Imlet starts are its children; one that kept a copy of the
// descriptor would hold every shutdown up for as long as it lives.
TEST_F(LogindShutdownDelayTest, ARunStartedMeanwhileKeepsNoCopyOfTheInhibitor)
{
    FakeLogin1Manager logind;
    startDelay(logind);
    ASSERT_TRUE(logind.probeFrom(m_bus));

    // Started while the descriptor is held. Should the child inherit a copy, the other end would
    // stay open after letGo() and the wait below would run out.
    const pid_t run = spawn({QStringLiteral("sleep"), QStringLiteral("60")});
    ASSERT_GT(run, 0);
    m_delay->letGo();
    EXPECT_TRUE(waitUntil([&] { return logind.inhibitorClosed(); }));
    ::kill(run, SIGKILL);
    ::waitpid(run, nullptr, 0);
}

TEST_F(LogindShutdownDelayTest, AnInhibitorThatArrivesAfterLettingGoIsDropped)
{
    // The fake keeps its answer back until answerInhibit(), which fixes the order: asked, let go,
    // and only then the descriptor.
    FakeLogin1Manager logind(FakeLogin1Manager::Answer::WhenTold);
    startDelay(logind);
    m_delay->letGo();
    logind.answerInhibit();
    EXPECT_TRUE(waitUntil([&] { return logind.inhibitorClosed(); }));
}

TEST_F(LogindShutdownDelayTest, ReportsAShutdownThatStartsNotOneCalledOff)
{
    struct Row {
        const char *what;
        bool starting;
        int reports;
    };
    const Row rows[] = {
        {"a shutdown or restart begins", true, 1},
        {"a shutdown was called off", false, 0},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeLogin1Manager logind;
        startDelay(logind);
        logind.sendPrepareForShutdown(row.starting);
        // The probe follows the signal on the same bus, so once it is back the signal has been
        // delivered too. Without it a count of 0 could just mean too early.
        ASSERT_TRUE(logind.probeFrom(m_bus));
        EXPECT_EQ(m_starting->count(), row.reports);
        // Only letting go releases the inhibitor, never the announcement.
        EXPECT_FALSE(logind.inhibitorClosed());
        // The fake dies with this pass of the loop, so the delay that talks to it is dropped
        // first.
        m_delay.reset();
    }
}

TEST_F(LogindShutdownDelayTest, AShutdownAnnouncedWhileTheInhibitorIsOnItsWayIsHeard)
{
    FakeLogin1Manager logind(FakeLogin1Manager::Answer::WhenTold);
    startDelay(logind);
    logind.sendPrepareForShutdown(true);
    EXPECT_TRUE(waitUntil([&] { return m_starting->count() == 1; }));
    logind.answerInhibit();
    ASSERT_TRUE(logind.probeFrom(m_bus));
    EXPECT_FALSE(logind.inhibitorClosed());
    m_delay->letGo();
    EXPECT_TRUE(waitUntil([&] { return logind.inhibitorClosed(); }));
}

} // namespace
