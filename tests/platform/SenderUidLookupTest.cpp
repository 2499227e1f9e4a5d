/*
 * Checks that asking the bus for a sender's user id does not block, that an unknown name gives no
 * value, and that an answer is dropped once its asker is gone. The client talks peer to peer with
 * a QDBusServer in the same process, where a fake daemon object sits at the real daemon's path.
 * The fake stores a question instead of answering it, and the test later releases the stored
 * calls. That lets a test fix the order of question, timer ticks and answer.
 */
#include "SenderUidLookup.h"

#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// Plays the bus daemon on a connection of its own, and answers the question
// about a sender only when the test says so, as a daemon under load would.
class SlowDaemon : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.DBus")

public:
    // Sends the same uid to every call stored so far, so a test has to wait until its question
    // shows up in `asked` before calling this.
    void answer(uint uid) { reply([uid](const QDBusMessage &call) { return call.createReply(uid); }); }

    void answerNoSuchName()
    {
        reply([](const QDBusMessage &call) {
            return call.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                         QStringLiteral("Could not get UID of name: no such name"));
        });
    }

    QStringList asked;

public slots:
    uint GetConnectionUnixUser(const QString &busName)
    {
        // With a delayed reply Qt does not send the slot's return value, so the 0 below never
        // reaches the caller. The stored message is what the real reply is built from later.
        setDelayedReply(true);
        asked << busName;
        m_calls << message();
        // QDBusContext gives the connection only while the slot is running, so a copy is kept for
        // the later send.
        m_connection = std::make_unique<QDBusConnection>(connection());
        return 0;
    }

private:
    void reply(const std::function<QDBusMessage(const QDBusMessage &)> &make)
    {
        // Before the first question m_connection is null, but m_calls is empty then too, so the
        // pointer is not touched.
        for (const QDBusMessage &call : std::as_const(m_calls))
            m_connection->send(make(call));
        // Forgetting the calls keeps each of them to a single reply: a second answer() reaches
        // just the questions that came after the first.
        m_calls.clear();
    }

    QList<QDBusMessage> m_calls;
    std::unique_ptr<QDBusConnection> m_connection;
};

class SenderUidLookupTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_server.isConnected()) << m_server.lastError().message().toStdString();
        QObject::connect(&m_server, &QDBusServer::newConnection, &m_daemon, [this](const QDBusConnection &peer) {
            // The handler gets a const connection and registerObject is not const. The copy refers
            // to the same connection, so the object stays registered on it.
            QDBusConnection(peer).registerObject(QStringLiteral("/org/freedesktop/DBus"), &m_daemon,
                                                 QDBusConnection::ExportAllSlots);
            m_served = true;
        });
        m_client = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToPeer(m_server.address(), QStringLiteral("uid-lookup-client")));
        ASSERT_TRUE(m_client->isConnected()) << m_client->lastError().message().toStdString();
        // The client can be connected before the server's newConnection has been handled. Without
        // this wait a question could arrive while no object is registered to take it.
        ASSERT_TRUE(waitUntil([this] { return m_served; }));
    }

    void TearDown() override
    {
        // Qt closes a named connection once the last object referring to it is gone, so the copy
        // held here goes first. The next test uses the same name again.
        m_client.reset();
        QDBusConnection::disconnectFromPeer(QStringLiteral("uid-lookup-client"));
    }

    QDBusServer m_server;
    SlowDaemon m_daemon;
    bool m_served = false;
    std::unique_ptr<QDBusConnection> m_client;
};

// The question goes out and the event loop goes on: timers fire while the
// daemon has not answered, and the answer arrives later as it was given.
TEST_F(SenderUidLookupTest, AnswersLaterWithoutHoldingUpTheEventLoop)
{
    struct Row {
        const char *what;
        std::optional<uint> uid; // none: the daemon no longer knows the name
    };
    const Row rows[] = {
        {"a sender still on the bus", 4242u},
        {"a sender that has left", std::nullopt},
    };
    const std::unique_ptr<SenderUidLookup> lookup = SenderUidLookup::onBus(*m_client);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        m_daemon.asked.clear();
        QObject context;
        // The outer optional tells whether the callback ran, the inner one what it was given. For
        // the sender that has left, `answered` ends up holding a value, and that value is nullopt.
        std::optional<std::optional<uint>> answered;
        lookup->lookUp(QStringLiteral(":1.42"), &context, [&](std::optional<uint> uid) { answered = uid; });
        EXPECT_FALSE(answered) << "answered before the daemon did";

        ASSERT_TRUE(waitUntil([&] { return m_daemon.asked == QStringList{QStringLiteral(":1.42")}; }));
        int ticks = 0;
        QTimer ticker;
        QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
        ticker.start(10);
        EXPECT_TRUE(waitUntil([&] { return ticks >= 5; })) << "a timer stalled while the daemon was asked";
        EXPECT_FALSE(answered);

        if (row.uid)
            m_daemon.answer(*row.uid);
        else
            m_daemon.answerNoSuchName();
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); }));
        EXPECT_EQ(*answered, row.uid);
    }
}

TEST_F(SenderUidLookupTest, AnAnswerAfterTheAskerIsGoneReachesNobody)
{
    const std::unique_ptr<SenderUidLookup> lookup = SenderUidLookup::onBus(*m_client);
    bool answered = false;
    {
        // The context lives in this block alone: the question has reached the daemon by its end,
        // and the answer is sent after the context is destroyed.
        QObject context;
        lookup->lookUp(QStringLiteral(":1.42"), &context, [&](std::optional<uint>) { answered = true; });
        ASSERT_TRUE(waitUntil([&] { return !m_daemon.asked.isEmpty(); }));
    }
    m_daemon.answer(4242);
    // A second question, answered after the first: once its answer is in,
    // the first one's would have been too.
    QObject context;
    bool second = false;
    lookup->lookUp(QStringLiteral(":1.43"), &context, [&](std::optional<uint>) { second = true; });
    // `asked` is not cleared in this test, so it holds :1.42 and :1.43 here. Answering before the
    // second call is stored would leave that call without a reply.
    ASSERT_TRUE(waitUntil([&] { return m_daemon.asked.size() == 2; }));
    m_daemon.answer(4242);
    ASSERT_TRUE(waitUntil([&] { return second; }));
    EXPECT_FALSE(answered);
}

} // namespace

#include "SenderUidLookupTest.moc"
