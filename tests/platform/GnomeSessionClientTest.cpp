#include "GnomeSessionClient.h"

#include "support/FakeSessionManager.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Call = FakeSessionManager::Call;

// The arguments as texts, which a failed comparison shows.
QStringList texts(const QVariantList &arguments)
{
    QStringList texts;
    for (const QVariant &argument : arguments)
        texts << argument.toString();
    return texts;
}

class GnomeSessionClientTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_manager = std::make_unique<FakeSessionManager>();
        ASSERT_TRUE(m_manager->isServing());
        ASSERT_TRUE(m_bus.isConnected());
    }

    void TearDown() override
    {
        m_client.reset();
        QDBusConnection::disconnectFromBus(m_busName);
    }

    // A registered client, as Imlet makes it at launch.
    void startClient()
    {
        m_client = std::make_unique<GnomeSessionClient>(m_bus);
        m_ending = std::make_unique<QSignalSpy>(m_client.get(), &GnomeSessionClient::sessionEnding);
        m_client->start();
        ASSERT_TRUE(waitUntil([this] { return m_manager->methods().contains(QStringLiteral("RegisterClient")); }));
        // The manager's answer is back once a probe made after it is.
        ASSERT_TRUE(m_manager->probeFrom(m_bus));
    }

    QStringList methodsSince(qsizetype first) const { return m_manager->methods().mid(first); }

    // Asks the bus daemon something on the client's connection and waits
    // for the answer, so every answer to what the client sent before it is
    // in too.
    bool busRoundTrip()
    {
        const QDBusMessage call =
            QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                           QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId"));
        QDBusPendingCallWatcher watcher(m_bus.asyncCall(call));
        bool answered = false;
        QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
        return waitUntil([&] { return answered; }) && !watcher.isError();
    }

    std::unique_ptr<FakeSessionManager> m_manager;
    QString m_busName = QStringLiteral("gnome-session-client");
    QDBusConnection m_bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_busName);
    std::unique_ptr<GnomeSessionClient> m_client;
    std::unique_ptr<QSignalSpy> m_ending;
};

TEST_F(GnomeSessionClientTest, RegistersAsImletWithTheStartupIdOfItsLaunch)
{
    struct Row {
        const char *what;
        const char *startupId; // none: not set
        QString registeredWith;
    };
    const Row rows[] = {
        {"started by the session's autostart", "1066-7bd2-imlet", QStringLiteral("1066-7bd2-imlet")},
        {"started by hand", nullptr, QString()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        m_client.reset();
        m_manager.reset();
        if (row.startupId)
            qputenv("DESKTOP_AUTOSTART_ID", row.startupId);
        else
            qunsetenv("DESKTOP_AUTOSTART_ID");
        m_manager = std::make_unique<FakeSessionManager>();
        ASSERT_TRUE(m_manager->isServing());
        startClient();

        const Call &call = m_manager->calls().first();
        EXPECT_EQ(call.method, QStringLiteral("RegisterClient"));
        EXPECT_EQ(texts(call.arguments), (QStringList{QStringLiteral("imlet"), row.registeredWith}));
        EXPECT_EQ(call.sender, m_bus.baseService());
        // A run Imlet starts must not register under Imlet's id.
        EXPECT_FALSE(qEnvironmentVariableIsSet("DESKTOP_AUTOSTART_ID"));
    }
}

TEST_F(GnomeSessionClientTest, AgreesWhenAskedWhetherTheSessionMayEnd)
{
    startClient();
    const qsizetype first = m_manager->calls().size();
    m_manager->send(QStringLiteral("QueryEndSession"), {0u});
    ASSERT_TRUE(waitUntil([&] { return methodsSince(first).contains(QStringLiteral("EndSessionResponse")); }));

    const Call &answer = m_manager->calls().at(first);
    EXPECT_EQ(texts(answer.arguments), (QStringList{QStringLiteral("true"), QString()}));
    // The manager takes the answer only from the registered client, on the
    // client's own object.
    EXPECT_EQ(answer.sender, m_bus.baseService());
    EXPECT_EQ(answer.path, FakeSessionManager::clientPath);
    // Only a question: the session may still go on.
    EXPECT_EQ(m_ending->count(), 0);
}

// The manager waits for the answer to EndSession before it ends the session,
// so the answer is what keeps the runs alive long enough to stop them.
TEST_F(GnomeSessionClientTest, AnswersTheEndOnlyOnceTheApplicationLetsGo)
{
    startClient();
    const qsizetype first = m_manager->calls().size();
    m_manager->send(QStringLiteral("EndSession"), {0u});
    ASSERT_TRUE(waitUntil([&] { return m_ending->count() == 1; }));

    ASSERT_TRUE(m_manager->probeFrom(m_bus));
    EXPECT_EQ(methodsSince(first), QStringList{QStringLiteral("Probe")}) << "answered before the runs were stopped";

    m_client->letGo();
    ASSERT_TRUE(waitUntil([&] { return methodsSince(first).contains(QStringLiteral("EndSessionResponse")); }));
    EXPECT_EQ(texts(m_manager->calls().last().arguments), (QStringList{QStringLiteral("true"), QString()}));
    EXPECT_EQ(m_manager->calls().last().path, FakeSessionManager::clientPath);
}

TEST_F(GnomeSessionClientTest, AnEndAfterLettingGoIsAnsweredAtOnce)
{
    startClient();
    m_client->letGo();
    const qsizetype first = m_manager->calls().size();
    m_manager->send(QStringLiteral("EndSession"), {0u});
    ASSERT_TRUE(waitUntil([&] { return methodsSince(first).contains(QStringLiteral("EndSessionResponse")); }));
    EXPECT_EQ(texts(m_manager->calls().at(first).arguments), (QStringList{QStringLiteral("true"), QString()}));
}

TEST_F(GnomeSessionClientTest, AnApplicationThatLetsGoWhileHearingOfTheEndIsAnswered)
{
    startClient();
    QObject::connect(m_client.get(), &GnomeSessionClient::sessionEnding, m_client.get(),
                     [this] { m_client->letGo(); });
    const qsizetype first = m_manager->calls().size();
    m_manager->send(QStringLiteral("EndSession"), {0u});
    ASSERT_TRUE(waitUntil([&] { return methodsSince(first).contains(QStringLiteral("EndSessionResponse")); }));
}

TEST_F(GnomeSessionClientTest, StopEndsTheSessionToo)
{
    startClient();
    m_manager->send(QStringLiteral("Stop"));
    EXPECT_TRUE(waitUntil([&] { return m_ending->count() == 1; }));
}

// Every client hears every client's signals; only its own count.
TEST_F(GnomeSessionClientTest, IgnoresWhatIsMeantForAnotherClient)
{
    startClient();
    const QString other = QStringLiteral("/org/gnome/SessionManager/Client7");
    const qsizetype first = m_manager->calls().size();
    for (const QString &signal : {QStringLiteral("QueryEndSession"), QStringLiteral("EndSession")})
        m_manager->send(signal, {0u}, other);
    m_manager->send(QStringLiteral("Stop"), {}, other);
    ASSERT_TRUE(m_manager->probeFrom(m_bus));

    EXPECT_EQ(methodsSince(first), QStringList{QStringLiteral("Probe")});
    EXPECT_EQ(m_ending->count(), 0);
}

TEST_F(GnomeSessionClientTest, LeavesTheManagersListWhenDestroyed)
{
    startClient();
    const qsizetype first = m_manager->calls().size();
    m_client.reset();
    ASSERT_TRUE(waitUntil([&] { return methodsSince(first).contains(QStringLiteral("UnregisterClient")); }));
    const Call &call = m_manager->calls().at(first);
    EXPECT_EQ(texts(call.arguments), QStringList{FakeSessionManager::clientPath});
    EXPECT_EQ(call.sender, m_bus.baseService());
}

// At the very end of a session the manager may be gone before Imlet answers;
// the answer and the farewell then go nowhere, without a word.
TEST_F(GnomeSessionClientTest, AManagerThatLeavesRightAfterTheEndIsNoTrouble)
{
    struct Row {
        const char *what;
        FakeSessionManager::Leaving how;
    };
    const Row rows[] = {
        {"it gives up its name at once", FakeSessionManager::Leaving::ReleasesItsName},
        {"it drops its connection", FakeSessionManager::Leaving::DropsItsConnection},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        m_manager.reset();
        m_manager = std::make_unique<FakeSessionManager>();
        ASSERT_TRUE(m_manager->isServing());
        MessageCatcher messages;
        startClient();

        m_manager->send(QStringLiteral("EndSession"), {0u});
        // A dropped connection may lose what it had not sent yet.
        if (row.how == FakeSessionManager::Leaving::ReleasesItsName)
            m_manager->leaveBus(row.how);
        ASSERT_TRUE(waitUntil([&] { return m_ending->count() == 1; }));
        if (row.how == FakeSessionManager::Leaving::DropsItsConnection)
            m_manager->leaveBus(row.how);

        m_client->letGo();
        m_client.reset();
        ASSERT_TRUE(busRoundTrip()) << "the connection stopped answering";
        EXPECT_EQ(messages.messages(), QStringList());
    }
}

} // namespace
