/*
 * Checks that SleepWatch reports a wake-up when logind says that sleep is over, and stays silent
 * when sleep begins or when another bus client sends the same signal. Each row gets a new fake
 * logind and a new watch, sends one signal, and uses probes to be sure it was delivered before
 * counting.
 */
#include "SleepWatch.h"

#include "support/FakeLogin1Manager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

// The bus handed in plays the system bus; it is the test's session bus,
// where the fake logind is.
TEST(SleepWatchTest, TellsOfAWakeUpFromLogindOnly)
{
    struct Row {
        const char *what;
        // The signal's argument: true just before the sleep, false after it.
        bool sleeping;
        bool fromLogind;
        int wakes;
    };
    const Row rows[] = {
        {"the computer woke", false, true, 1},
        {"the computer is about to sleep", true, true, 0},
        {"another client of the bus sends the same signal", false, false, 0},
    };
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sleep-watch"));
    QDBusConnection other = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("sleep-other"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeLogin1Manager logind;
        ASSERT_TRUE(logind.isServing());
        SleepWatch watch(bus);
        QSignalSpy wakes(&watch, &SleepWatch::resumed);

        if (row.fromLogind) {
            logind.sendPrepareForSleep(row.sleeping);
        } else {
            QDBusMessage signal = QDBusMessage::createSignal(QStringLiteral("/org/freedesktop/login1"),
                                                             QStringLiteral("org.freedesktop.login1.Manager"),
                                                             QStringLiteral("PrepareForSleep"));
            signal << row.sleeping;
            other.send(signal);
            // The signal went out on `other`, so this probe follows it on the same connection.
            // Probing from `bus` alone would not show that the signal had been sent on yet.
            ASSERT_TRUE(logind.probeFrom(other));
        }
        // Whatever was sent before the probe's answer has been handled then.
        ASSERT_TRUE(logind.probeFrom(bus));
        EXPECT_EQ(wakes.count(), row.wakes);
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("sleep-watch"));
    QDBusConnection::disconnectFromBus(QStringLiteral("sleep-other"));
}

} // namespace
