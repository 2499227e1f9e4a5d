#include "PhoneShare.h"

#include "WifiSecurity.h"
#include "support/WaitFor.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace {

const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// The imlet: answers each connection's first head with its own page, or
// echoes every byte after the head, and keeps the heads it saw.
class StandInImlet : public QObject
{
public:
    enum class Mode { page, echo };

    explicit StandInImlet(const QHostAddress &address = QHostAddress::LocalHost, Mode mode = Mode::page)
        : m_mode(mode)
    {
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                auto buffer = std::make_shared<QByteArray>();
                auto piping = std::make_shared<bool>(false);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, piping] {
                    *buffer += socket->readAll();
                    if (*piping) {
                        socket->write(std::exchange(*buffer, {}));
                        return;
                    }
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    if (m_mode == Mode::echo) {
                        *piping = true;
                        heads.append(buffer->left(end + 4));
                        socket->write(buffer->mid(end + 4));
                        buffer->clear();
                        return;
                    }
                    heads.append(buffer->left(end + 4));
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nimlet page");
                    socket->disconnectFromHost();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    QList<QByteArray> heads;

private:
    QTcpServer m_server;
    Mode m_mode;
};

class PhoneFrontEndTest : public testing::Test
{
protected:
    void SetUp() override
    {
        saved = NetworkSafety::check();
        NetworkSafety::check() = [] { return false; };
    }
    void TearDown() override { NetworkSafety::check() = saved; }

    void open(quint16 port)
    {
        PhoneShare::Setup setup;
        setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
        setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
        share = std::make_unique<PhoneShare>(QUuid::createUuid(), port, setup);
        share->onVisit = [this](const PhoneDevice &device) { visits.append(device.id); };
        share->onAsk = [this](const PhoneDevice &device) { asks.append(device); };
        share->start();
        ASSERT_TRUE(share->listener());
    }

    // One request from `from` (a loopback address of its own per phone);
    // everything the share sends back until it closes.
    QByteArray exchange(const QByteArray &request, const QString &from = QStringLiteral("127.0.0.3"))
    {
        QTcpSocket socket;
        socket.bind(QHostAddress(from), 0);
        socket.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return "not connected";
        socket.write(request);
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        return answer + socket.readAll();
    }

    QByteArray get(const QString &target, const QString &cookie = {}, const QString &from = QStringLiteral("127.0.0.3"))
    {
        QByteArray request = "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: "
                           + QByteArray(iPhoneAgent) + "\r\n";
        if (!cookie.isEmpty())
            request += "Cookie: theme=dark; " + share->cookieName().toUtf8() + '=' + cookie.toUtf8() + "\r\n";
        return exchange(request + "\r\n", from);
    }

    QString keyed(const QString &path) const
    {
        return path + (path.contains(u'?') ? u'&' : u'?') + QStringLiteral("imlet_key=") + share->key();
    }

    static QString cookieOf(const QByteArray &answer)
    {
        static const QRegularExpression setCookie(QStringLiteral("Set-Cookie: imlet_[^=]+=([A-Za-z0-9_-]{22});"));
        return setCookie.match(QString::fromUtf8(answer)).captured(1);
    }

    NetworkSafety::Check saved;
    std::unique_ptr<PhoneShare> share;
    QStringList visits;
    QList<PhoneDevice> asks;
};

TEST_F(PhoneFrontEndTest, TheFirstPhoneIsLetInAndRelayedWithoutItsCookie)
{
    StandInImlet imlet;
    open(imlet.port());

    const QByteArray first = get(keyed(QStringLiteral("/app?x=1")));
    const QString cookie = cookieOf(first);
    ASSERT_FALSE(cookie.isEmpty()) << first.toStdString();
    EXPECT_EQ(first, "HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n"
                     "Location: /app?x=1\r\nSet-Cookie: "
                         + share->cookieName().toUtf8() + '=' + cookie.toUtf8()
                         + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=3600\r\n\r\n");
    ASSERT_EQ(share->devices().size(), 1);
    EXPECT_EQ(share->devices().first().address, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(share->devices().first().returnPath, QStringLiteral("/app?x=1"));
    EXPECT_EQ(share->devices().first().browser(), QStringLiteral("Safari on iOS 17.4.1"));
    EXPECT_TRUE(asks.isEmpty());

    const QByteArray relayed = get(QStringLiteral("/app?x=1"), cookie);
    EXPECT_TRUE(relayed.endsWith("imlet page")) << relayed.toStdString();
    EXPECT_EQ(visits, QStringList{cookie});
    ASSERT_EQ(imlet.heads.size(), 1);
    EXPECT_TRUE(imlet.heads.first().contains("Cookie: theme=dark;\r\n") || imlet.heads.first().contains("Cookie: theme=dark\r\n"))
        << imlet.heads.first().toStdString();
    EXPECT_FALSE(imlet.heads.first().contains(cookie.toUtf8()));
    EXPECT_TRUE(imlet.heads.first().startsWith("GET /app?x=1 HTTP/1.1\r\nHost: 127.0.0.1\r\n"));

    // Still carrying the key: sent to the same place without it.
    const QByteArray again = get(keyed(QStringLiteral("/?x=1")), cookie);
    EXPECT_TRUE(again.startsWith("HTTP/1.1 302 Found\r\n"));
    EXPECT_TRUE(again.contains("\r\nLocation: /?x=1\r\n"));
    EXPECT_FALSE(again.contains("Set-Cookie"));
}

TEST_F(PhoneFrontEndTest, LaterPhonesWaitForTheOwner)
{
    StandInImlet imlet;
    open(imlet.port());
    get(keyed(QStringLiteral("/")));

    const QByteArray waiting = get(keyed(QStringLiteral("/notes")), {}, QStringLiteral("127.0.0.2"));
    EXPECT_TRUE(waiting.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(waiting.contains("Content-Type: text/html; charset=utf-8\r\nSet-Cookie: "));
    EXPECT_TRUE(waiting.contains("to allow this device"));
    const QString cookie = cookieOf(waiting);
    ASSERT_EQ(asks.size(), 1);
    EXPECT_EQ(asks.first().id, cookie);
    EXPECT_EQ(asks.first().address, QStringLiteral("127.0.0.2"));
    EXPECT_EQ(asks.first().phrase(), QStringLiteral("An iPhone"));

    // Its page polls and names itself.
    EXPECT_TRUE(get(QStringLiteral("/__imlet/status"), cookie).endsWith("{\"state\":\"waiting\",\"to\":\"/\"}"));
    get(QStringLiteral("/__imlet/name?n=%20%20Anna%20%20"), cookie);
    get(QStringLiteral("/__imlet/name?n=%20%20%20"), cookie);
    EXPECT_EQ(share->waiting().first().name, QStringLiteral("Anna"));
    // Reopening the link keeps its place; no second question.
    EXPECT_TRUE(get(keyed(QStringLiteral("/")), cookie).contains("to allow this device"));
    EXPECT_EQ(asks.size(), 1);

    share->allow(cookie);
    EXPECT_TRUE(get(QStringLiteral("/__imlet/status"), cookie).endsWith("{\"state\":\"allowed\",\"to\":\"/notes\"}"));
    EXPECT_TRUE(get(QStringLiteral("/notes"), cookie).endsWith("imlet page"));
}

TEST_F(PhoneFrontEndTest, DeniedPhonesAndStrangersGetNothing)
{
    StandInImlet imlet;
    open(imlet.port());
    get(keyed(QStringLiteral("/")));
    const QString second = cookieOf(get(keyed(QStringLiteral("/")), {}, QStringLiteral("127.0.0.2")));
    share->deny(second);

    const QByteArray denied = get(keyed(QStringLiteral("/")), second);
    EXPECT_TRUE(denied.startsWith("HTTP/1.1 200 OK\r\n"));
    EXPECT_TRUE(denied.contains("didn\u2019t allow this device.") || denied.contains("didn\xe2\x80\x99t allow"));
    EXPECT_TRUE(share->waiting().isEmpty());
    EXPECT_TRUE(get(QStringLiteral("/__imlet/status"), second).endsWith("{\"state\":\"denied\",\"to\":\"/\"}"));

    struct Case {
        const char *name;
        QByteArray request;
        QByteArray answerStart; // empty: closed without an answer
    };
    const Case cases[] = {
        {"no_key_no_cookie", "GET /app HTTP/1.1\r\nHost: x\r\n\r\n", "HTTP/1.1 403 Forbidden\r\n"},
        {"foreign_cookie", "GET /app HTTP/1.1\r\nCookie: imlet_zzzzzzzz=abc\r\n\r\n", "HTTP/1.1 403 Forbidden\r\n"},
        {"absolute_form_with_the_key", "GET http://evil.example/?imlet_key=" + share->key().toUtf8() + " HTTP/1.1\r\n\r\n",
         "HTTP/1.1 403 Forbidden\r\n"},
        {"method_alone", "GET\r\n\r\n", ""},
        {"gate_without_cookie", "GET /__imlet/status HTTP/1.1\r\n\r\n", "HTTP/1.1 200 OK\r\n"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray answer = exchange(c.request);
        if (c.answerStart.isEmpty())
            EXPECT_TRUE(answer.isEmpty()) << answer.toStdString();
        else
            EXPECT_TRUE(answer.startsWith(c.answerStart)) << answer.toStdString();
    }
    EXPECT_TRUE(exchange("GET /app HTTP/1.1\r\n\r\n").contains("Scan the code in Imlet"));
    EXPECT_TRUE(exchange("GET /__imlet/x HTTP/1.1\r\n\r\n").endsWith("{\"state\":\"unknown\",\"to\":\"/\"}"));
    EXPECT_EQ(share->devices().size(), 1);
    EXPECT_TRUE(imlet.heads.isEmpty());
}

TEST_F(PhoneFrontEndTest, AtMostFivePhonesWait)
{
    StandInImlet imlet;
    open(imlet.port());
    get(keyed(QStringLiteral("/")));
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(get(keyed(QStringLiteral("/"))).startsWith("HTTP/1.1 200 OK"));
    const QByteArray sixth = get(keyed(QStringLiteral("/")));
    EXPECT_TRUE(sixth.startsWith("HTTP/1.1 403 Forbidden\r\n"));
    EXPECT_FALSE(sixth.contains("Set-Cookie"));
    EXPECT_EQ(share->waiting().size(), 5);
    EXPECT_EQ(asks.size(), 5);
}

TEST_F(PhoneFrontEndTest, TheRelayIsABytePipeAndReachesAnImletOnIPv6Alone)
{
    StandInImlet imlet(QHostAddress::LocalHostIPv6, StandInImlet::Mode::echo);
    open(imlet.port());
    const QString cookie = cookieOf(get(keyed(QStringLiteral("/"))));

    // As an upgraded socket would: more bytes after the head, both ways.
    QTcpSocket phone;
    phone.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
    ASSERT_TRUE(phone.waitForConnected(5000));
    phone.write("GET /ws HTTP/1.1\r\nUpgrade: websocket\r\nCookie: " + share->cookieName().toUtf8() + '='
                + cookie.toUtf8() + "\r\n\r\nhello");
    QByteArray echoed;
    QObject::connect(&phone, &QTcpSocket::readyRead, [&] { echoed += phone.readAll(); });
    ASSERT_TRUE(waitUntil([&] { return echoed == "hello"; })) << echoed.toStdString();
    phone.write(" again");
    ASSERT_TRUE(waitUntil([&] { return echoed == "hello again"; }));
    EXPECT_EQ(share->relayCount(), 1);
    ASSERT_EQ(imlet.heads.size(), 1);
    EXPECT_FALSE(imlet.heads.first().contains("Cookie:"));

    // Stopping the share ends what it relays.
    share->stop();
    EXPECT_TRUE(waitUntil([&] { return phone.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(share->relayCount(), 0);
}

TEST_F(PhoneFrontEndTest, NoImletMeansTheConnectionDrops)
{
    quint16 closed = 0;
    {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        closed = probe.serverPort();
    }
    open(closed);
    const QString cookie = cookieOf(get(keyed(QStringLiteral("/"))));
    EXPECT_TRUE(get(QStringLiteral("/"), cookie).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return share->relayCount() == 0; }));
}

TEST_F(PhoneFrontEndTest, HeadsThatNeverComeAreBounded)
{
    StandInImlet imlet;
    open(imlet.port());
    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < PhoneShare::maxReadingHeads; ++i) {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        ASSERT_TRUE(socket->waitForConnected(5000));
        socket->write("GET / HTTP/1.1\r\n"); // and never the blank line
        idle.push_back(std::move(socket));
    }
    QTcpSocket extra;
    extra.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
    ASSERT_TRUE(extra.waitForConnected(5000));
    EXPECT_TRUE(waitUntil([&] { return extra.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(idle.front()->state(), QAbstractSocket::ConnectedState);

    // After ten seconds the share lets go of every one, unanswered.
    EXPECT_TRUE(waitUntil([&] {
        return std::all_of(idle.begin(), idle.end(),
                           [](const auto &s) { return s->state() == QAbstractSocket::UnconnectedState; });
    }));
    EXPECT_TRUE(idle.front()->readAll().isEmpty());
    EXPECT_TRUE(get(keyed(QStringLiteral("/"))).startsWith("HTTP/1.1 302 Found"));
}

} // namespace
