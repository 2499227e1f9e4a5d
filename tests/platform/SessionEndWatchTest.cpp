#include "SessionEndWatch.h"

#include "support/StandardErrorCatcher.h"
#include "support/FakeLogin1Manager.h"
#include "support/FakeSessionManager.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QGuiApplication>
#include <QSessionManager>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTemporaryFile>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdio>
#include <unistd.h>

namespace {

// Asks the bus daemon something and waits for the answer, so the answers
// to everything sent on `bus` before it are in too.
bool busRoundTrip(const QDBusConnection &bus)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
    QDBusPendingCallWatcher watcher(QDBusConnection(bus).asyncCall(call));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    return waitUntil([&] { return answered; }) && !watcher.isError();
}

class SessionEndWatchTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        for (const QString &name : {m_sessionName, m_systemName})
            QDBusConnection::disconnectFromBus(name);
    }

    QString m_sessionName = QStringLiteral("session-end-session");
    QString m_systemName = QStringLiteral("session-end-system");
    // Two connections to the test's own bus: one plays the session bus, the
    // other the system bus.
    QDBusConnection m_sessionBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_sessionName);
    QDBusConnection m_systemBus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_systemName);
};

// Most desktops have only some of the roads; the ones missing say nothing,
// and nothing waits for them.
TEST_F(SessionEndWatchTest, StartsQuietlyAndAtOnceWithoutAnyService)
{
    enum class Buses { Handed, HandedWithoutSystemBus, TheDesktops };
    struct Row {
        const char *what;
        Buses buses;
    };
    const Row rows[] = {
        {"neither service on the buses", Buses::Handed},
        {"no system bus at all", Buses::HandedWithoutSystemBus},
        {"the desktop's own buses, the system bus unreachable", Buses::TheDesktops},
    };
    // The process's system bus is made on first use; here it is one that
    // cannot be reached.
    QTemporaryDir nowhere;
    qputenv("DBUS_SYSTEM_BUS_ADDRESS", ("unix:path=" + nowhere.filePath(QStringLiteral("no-bus"))).toUtf8());
    const QDBusConnection unreachable =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=") + nowhere.filePath(QStringLiteral("no-bus")),
                                      QStringLiteral("session-end-unreachable"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        MessageCatcher messages;
        StandardErrorCatcher standardError;
        {
            std::unique_ptr<SessionEndWatch> watch;
            switch (row.buses) {
            case Buses::Handed:
                watch = std::make_unique<SessionEndWatch>(m_sessionBus, m_systemBus);
                break;
            case Buses::HandedWithoutSystemBus:
                watch = std::make_unique<SessionEndWatch>(m_sessionBus, unreachable);
                break;
            case Buses::TheDesktops:
                watch = std::make_unique<SessionEndWatch>();
                break;
            }
            QSignalSpy ending(watch.get(), &SessionEndWatch::sessionEnding);
            watch->start();

            int ticks = 0;
            QTimer ticker;
            QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
            ticker.start(10);
            EXPECT_TRUE(waitUntil([&] { return ticks >= 5; })) << "a timer stalled after the start";
            // The refusals of the missing services are in.
            for (const QDBusConnection &bus : {m_sessionBus, m_systemBus, QDBusConnection::sessionBus()})
                ASSERT_TRUE(busRoundTrip(bus));
            watch->letGo();
            EXPECT_EQ(ending.count(), 0);
        }
        EXPECT_EQ(standardError.text(), QString());
        EXPECT_EQ(messages.messages(), QStringList());
    }
    QDBusConnection::disconnectFromBus(QStringLiteral("session-end-unreachable"));
}

// Logging out of GNOME, restarting from its menu, gives the session
// manager's end and then logind's: the application hears of one end, and
// letting go answers the one and releases the other.
TEST_F(SessionEndWatchTest, OneEndWhicheverRoadsBringItAndOneLetGoForAll)
{
    FakeSessionManager gnome;
    FakeLogin1Manager logind;
    ASSERT_TRUE(gnome.isServing());
    ASSERT_TRUE(logind.isServing());
    SessionEndWatch watch(m_sessionBus, m_systemBus);
    QSignalSpy ending(&watch, &SessionEndWatch::sessionEnding);
    watch.start();
    ASSERT_TRUE(waitUntil([&] {
        return gnome.methods().contains(QStringLiteral("RegisterClient")) && !logind.inhibitCalls().isEmpty();
    }));
    ASSERT_TRUE(gnome.probeFrom(m_sessionBus));
    ASSERT_TRUE(logind.probeFrom(m_systemBus));

    gnome.send(QStringLiteral("EndSession"), {0u});
    ASSERT_TRUE(waitUntil([&] { return ending.count() == 1; }));
    EXPECT_TRUE(watch.isEnding());
    logind.sendPrepareForShutdown(true);
    gnome.send(QStringLiteral("Stop"));
    ASSERT_TRUE(logind.probeFrom(m_systemBus));
    ASSERT_TRUE(gnome.probeFrom(m_sessionBus));
    EXPECT_EQ(ending.count(), 1);
    EXPECT_FALSE(gnome.methods().contains(QStringLiteral("EndSessionResponse")));
    EXPECT_FALSE(logind.inhibitorClosed());

    watch.letGo();
    EXPECT_TRUE(waitUntil([&] { return gnome.methods().contains(QStringLiteral("EndSessionResponse")); }));
    EXPECT_TRUE(waitUntil([&] { return logind.inhibitorClosed(); }));
}

// Qt makes the X11 session manager's save request, which comes at logout,
// into the application's commitDataRequest, with the application's own
// session manager object; the test plays that part.
TEST_F(SessionEndWatchTest, TheApplicationsCommitRequestEndsTheSession)
{
    auto *application = qobject_cast<QGuiApplication *>(QCoreApplication::instance());
    ASSERT_NE(application, nullptr);
    QSessionManager *manager = application->findChild<QSessionManager *>();
    ASSERT_NE(manager, nullptr) << "this Qt has no session management";

    SessionEndWatch watch(m_sessionBus, m_systemBus);
    QSignalSpy ending(&watch, &SessionEndWatch::sessionEnding);
    watch.start();
    emit application->commitDataRequest(*manager);
    EXPECT_EQ(ending.count(), 1) << "the session manager was answered before the application heard of the end";
    emit application->commitDataRequest(*manager);
    EXPECT_EQ(ending.count(), 1);
}

} // namespace
