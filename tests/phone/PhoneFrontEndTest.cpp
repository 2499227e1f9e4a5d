#include "PhoneShare.h"

#include "WifiSecurity.h"
#include "support/WaitFor.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Later checks depend on this text: the share must make "Safari on iOS 17.4.1" and "An iPhone" out
// of it. The third part of the version comes from 17_4_1, since Version/17.4 doesn't have it.
const char iPhoneAgent[] = "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 "
                           "(KHTML, like Gecko) Version/17.4 Mobile/15E148 Safari/604.1";

// The imlet: answers each connection's first head with its own page, or
// echoes every byte after the head, and keeps the heads it saw.
class StandInImlet : public QObject
{
public:
    // With page, a connection gets one fixed answer and is closed. With echo it stays open after
    // the head, which the tests of long-lived relays need.
    enum class Mode { page, echo };

    explicit StandInImlet(const QHostAddress &address = QHostAddress::LocalHost, Mode mode = Mode::page)
        : m_mode(mode)
    {
        // Port 0 lets the system pick a free port, so the number is known from port() after this
        // call.
        m_server.listen(address, 0);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            // One signal can stand for several connections that came in together, so the queue is
            // emptied each time.
            while (QTcpSocket *socket = m_server.nextPendingConnection()) {
                // Both are state of one connection, held by the lambda below and so kept between
                // its calls.
                auto buffer = std::make_shared<QByteArray>();
                auto piping = std::make_shared<bool>(false);
                connect(socket, &QTcpSocket::readyRead, socket, [this, socket, buffer, piping] {
                    *buffer += socket->readAll();
                    // Past the head, whatever arrived goes straight back. The exchange empties the
                    // buffer in the same step, so no byte is echoed twice.
                    if (*piping) {
                        socket->write(std::exchange(*buffer, {}));
                        return;
                    }
                    // A head may come in pieces. Until its blank line is there, the bytes stay in
                    // the buffer for the next call.
                    const qsizetype end = buffer->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    if (m_mode == Mode::echo) {
                        *piping = true;
                        // The head is kept with its blank line, hence the 4. Bytes that came along
                        // behind it are echoed at once: after a head followed by "hello", "hello"
                        // goes back without waiting for more data.
                        heads.append(buffer->left(end + 4));
                        socket->write(buffer->mid(end + 4));
                        buffer->clear();
                        return;
                    }
                    heads.append(buffer->left(end + 4));
                    // The length of 10 is that of "imlet page"; the two must change together.
                    // Disconnecting still sends what has been written before it closes.
                    socket->write("HTTP/1.1 200 OK\r\nContent-Length: 10\r\nConnection: close\r\n\r\nimlet page");
                    socket->disconnectFromHost();
                });
            }
        });
    }

    quint16 port() const { return m_server.serverPort(); }
    // Complete heads in the order they were finished. An empty list proves that no request got
    // through the share.
    QList<QByteArray> heads;

private:
    QTcpServer m_server;
    Mode m_mode;
};

class PhoneFrontEndTest : public testing::Test
{
protected:
    // The check is reached by reference and replaced in place, so the earlier one is kept for
    // TearDown to put back. Otherwise the stub would stay in force for later tests in the same
    // process.
    void SetUp() override
    {
        saved = NetworkSafety::check();
        NetworkSafety::check() = [] { return false; };
    }
    void TearDown() override { NetworkSafety::check() = saved; }

    // Starts a share for the server on `port`. A second call replaces the share but leaves
    // `visits` and `asks` as they are.
    void open(quint16 port, const std::function<void(PhoneShare::Setup &)> &tweak = {})
    {
        PhoneShare::Setup setup;
        setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
        // No bus connection has been opened under this name here, so the watch gets an unconnected
        // one and doesn't depend on the computer's real network.
        setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
        // Runs after the defaults and before the share is built, so a test can override any of
        // them.
        if (tweak)
            tweak(setup);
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
        // Binding before connecting is what gives the phone its address; port 0 leaves the port to
        // the system.
        socket.bind(QHostAddress(from), 0);
        socket.connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        QByteArray answer;
        QObject::connect(&socket, &QTcpSocket::readyRead, [&] { answer += socket.readAll(); });
        // The text keeps a failed connection apart from one that was accepted and closed without
        // an answer, which comes back empty and which some tests expect.
        if (!waitUntil([&] { return socket.state() == QAbstractSocket::ConnectedState; }))
            return "not connected";
        socket.write(request);
        // The end of the answer is seen by the connection closing, so requests sent this way must
        // lead to a close. If the wait runs out, the bytes received so far are returned.
        waitUntil([&] { return socket.state() == QAbstractSocket::UnconnectedState; });
        return answer + socket.readAll();
    }

    // The share's cookie is sent behind a second one, theme=dark, so a test can see that just the
    // share's own is taken out. The target goes out as given and must already be percent-encoded.
    QByteArray get(const QString &target, const QString &cookie = {}, const QString &from = QStringLiteral("127.0.0.3"))
    {
        QByteArray request = "GET " + target.toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: "
                           + QByteArray(iPhoneAgent) + "\r\n";
        if (!cookie.isEmpty())
            request += "Cookie: theme=dark; " + share->cookieName().toUtf8() + '=' + cookie.toUtf8() + "\r\n";
        return exchange(request + "\r\n", from);
    }

    // "/notes" becomes "/notes?imlet_key=…", while "/app?x=1" already has a query and becomes
    // "/app?x=1&imlet_key=…".
    QString keyed(const QString &path) const
    {
        return path + (path.contains(u'?') ? u'&' : u'?') + QStringLiteral("imlet_key=") + share->key();
    }

    // Returns the cookie's value, which the tests also use as the device's id. It is empty if no
    // cookie is set or its value isn't exactly 22 characters of the allowed set.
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
    // Compared whole, so a header added, dropped or moved fails here. The Location is the
    // requested address with the key taken out: "/app?x=1&imlet_key=…" leads to "/app?x=1".
    EXPECT_EQ(first, "HTTP/1.1 302 Found\r\nContent-Length: 0\r\nConnection: close\r\nCache-Control: no-store\r\n"
                     "Location: /app?x=1\r\nSet-Cookie: "
                         + share->cookieName().toUtf8() + '=' + cookie.toUtf8()
                         + "; Path=/; HttpOnly; SameSite=Lax; Max-Age=3600\r\n\r\n");
    ASSERT_EQ(share->devices().size(), 1);
    EXPECT_EQ(share->devices().first().address, QStringLiteral("127.0.0.3"));
    EXPECT_EQ(share->devices().first().returnPath, QStringLiteral("/app?x=1"));
    EXPECT_EQ(share->devices().first().browser(), QStringLiteral("Safari on iOS 17.4.1"));
    // The first phone is let in without a question to the owner.
    EXPECT_TRUE(asks.isEmpty());

    const QByteArray relayed = get(QStringLiteral("/app?x=1"), cookie);
    EXPECT_TRUE(relayed.endsWith("imlet page")) << relayed.toStdString();
    EXPECT_EQ(visits, QStringList{cookie});
    // Two requests, one head: the visit with the key was answered by the share itself and never
    // reached the imlet.
    ASSERT_EQ(imlet.heads.size(), 1);
    // Cutting the last cookie out may leave its separator behind, so both forms are accepted.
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

    // The visit before this one used up the place of the first phone, so this one has to wait.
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
    // The name is decoded and trimmed, so "%20%20Anna%20%20" gives "Anna". The second name is
    // nothing but spaces and must not replace it.
    EXPECT_EQ(share->waiting().first().name, QStringLiteral("Anna"));
    // Reopening the link keeps its place; no second question.
    EXPECT_TRUE(get(keyed(QStringLiteral("/")), cookie).contains("to allow this device"));
    EXPECT_EQ(asks.size(), 1);

    share->allow(cookie);
    // The phone is sent to "/notes", which it first asked for, although it reopened the link at
    // "/" in between.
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

    // A denied phone that comes back with the right key isn't put in the queue again; it is shown
    // the refusal.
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
    // An unknown path under /__imlet/ is answered by the share, with the state of a phone it
    // doesn't know.
    EXPECT_TRUE(exchange("GET /__imlet/x HTTP/1.1\r\n\r\n").endsWith("{\"state\":\"unknown\",\"to\":\"/\"}"));
    EXPECT_EQ(share->devices().size(), 1);
    // Nothing in this test was relayed, the admitted phone's visit with the key included.
    EXPECT_TRUE(imlet.heads.isEmpty());
}

TEST_F(PhoneFrontEndTest, AtMostFivePhonesWait)
{
    StandInImlet imlet;
    open(imlet.port());
    get(keyed(QStringLiteral("/")));
    // All of these share one address but carry no cookie, so each counts as a new phone.
    for (int i = 0; i < 5; ++i)
        EXPECT_TRUE(get(keyed(QStringLiteral("/"))).startsWith("HTTP/1.1 200 OK"));
    const QByteArray sixth = get(keyed(QStringLiteral("/")));
    EXPECT_TRUE(sixth.startsWith("HTTP/1.1 403 Forbidden\r\n"));
    // The sixth gets no cookie and raises no question, so it leaves no trace in either list below.
    EXPECT_FALSE(sixth.contains("Set-Cookie"));
    EXPECT_EQ(share->waiting().size(), 5);
    EXPECT_EQ(asks.size(), 5);
}

TEST_F(PhoneFrontEndTest, TheRelayIsABytePipeAndReachesAnImletOnIPv6Alone)
{
    // The share is told a port and no address, so it has to find the imlet on ::1 by itself.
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
    // Sent after the relay is up, so this tests the pipe itself, while "hello" came in together
    // with the head.
    phone.write(" again");
    ASSERT_TRUE(waitUntil([&] { return echoed == "hello again"; }));
    EXPECT_EQ(share->relayCount(), 1);
    ASSERT_EQ(imlet.heads.size(), 1);
    // The share's cookie was the only one here, so the whole header line goes, not just its value.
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
    // The probe gave up its port at the end of its scope, so nothing should be listening there.
    open(closed);
    const QString cookie = cookieOf(get(keyed(QStringLiteral("/"))));
    // Letting the phone in worked without an imlet, as the share answers that itself. Relaying
    // then ends in a close with no error page.
    EXPECT_TRUE(get(QStringLiteral("/"), cookie).isEmpty());
    EXPECT_TRUE(waitUntil([&] { return share->relayCount() == 0; }));
}

// A connection from `from` that starts a head and never ends it, once the
// share holds it or has turned it away.
std::unique_ptr<QTcpSocket> startHead(PhoneShare &share, const QString &from)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->bind(QHostAddress(from), 0);
    // Taken before connecting, so that the wait below can tell this head from those already held
    // for the same address.
    const int before = share.readingHeadCount(from);
    // One turned away may be closed again before its connection is seen.
    socket->connectToHost(QHostAddress::LocalHost, share.listener()->serverPort());
    if (!waitUntil([&] {
            return socket->state() == QAbstractSocket::ConnectedState
                || socket->state() == QAbstractSocket::UnconnectedState;
        })
        || socket->state() != QAbstractSocket::ConnectedState)
        return socket;
    // There is no blank line, so the head stays unfinished and the share keeps waiting for the
    // rest.
    socket->write("GET / HTTP/1.1\r\n");
    // Returning just when the share has counted or dropped this socket keeps arrivals in a fixed
    // order, which the places listed in `closed` rely on.
    waitUntil([&] {
        return share.readingHeadCount(from) > before || socket->state() == QAbstractSocket::UnconnectedState;
    });
    return socket;
}

TEST_F(PhoneFrontEndTest, HeadsAreAwaitedSixteenPerAddressAndThirtyTwoInAll)
{
    struct Arrivals {
        QString from;
        int count;
    };
    struct Row {
        const char *what;
        std::vector<Arrivals> arrivals;
        std::vector<int> closed; // by place in the order of arrival
    };
    // Eight addresses with four heads each make 32, the limit in all, at places 0 to 31. The first
    // arrival in `tail` is therefore at place 32.
    const auto even = [](std::vector<Arrivals> tail) {
        std::vector<Arrivals> all;
        for (int i = 2; i <= 9; ++i)
            all.push_back({QStringLiteral("127.0.0.%1").arg(i), 4});
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    const Row rows[] = {
        {"one address holds sixteen and its seventeenth is turned away, others still come in",
         {{"127.0.0.2", 17}, {"127.0.0.3", 1}}, {16}},
        {"full: a quieter address takes the place of the busiest one's oldest, either way round",
         {{"127.0.0.2", 16}, {"127.0.0.3", 16}, {"127.0.0.4", 1}, {"127.0.0.2", 1}}, {0, 16}},
        {"full: a newcomer from the busiest address is turned away", {{"127.0.0.2", 16}, {"127.0.0.3", 16}, {"127.0.0.3", 1}},
         {32}},
        {"full and even: a newcomer from among them is turned away", even({{"127.0.0.5", 1}}), {32}},
        {"full and even: a new address still gets in", even({{"127.0.0.20", 1}}), {0}},
    };
    StandInImlet imlet;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A new share for each row, so its counts start from nothing.
        open(imlet.port());
        std::vector<std::unique_ptr<QTcpSocket>> sockets;
        std::vector<QString> sources;
        for (const Arrivals &arrivals : row.arrivals) {
            for (int i = 0; i < arrivals.count; ++i) {
                sources.push_back(arrivals.from);
                sockets.push_back(startHead(*share, sources.back()));
                EXPECT_LE(share->readingHeadCount(), PhoneShare::maxReadingHeads);
                EXPECT_LE(share->readingHeadCount(sources.back()), PhoneShare::maxReadingHeadsPerSource);
            }
        }
        QHash<QString, int> held;
        // First wait for the closings that are expected and count what should remain per address.
        // The exact check of all sockets comes after, when the expected closings are done.
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            const bool closed = std::find(row.closed.begin(), row.closed.end(), int(i)) != row.closed.end();
            if (closed)
                EXPECT_TRUE(waitUntil([&] { return sockets[i]->state() == QAbstractSocket::UnconnectedState; })) << i;
            else
                ++held[sources[i]];
        }
        for (std::size_t i = 0; i < sockets.size(); ++i) {
            const bool closed = std::find(row.closed.begin(), row.closed.end(), int(i)) != row.closed.end();
            // Checked in both directions: a socket that closed without being listed fails as well.
            EXPECT_EQ(sockets[i]->state() == QAbstractSocket::UnconnectedState, closed) << i;
            EXPECT_TRUE(sockets[i]->readAll().isEmpty()) << i;
        }
        for (auto it = held.cbegin(); it != held.cend(); ++it)
            EXPECT_EQ(share->readingHeadCount(it.key()), it.value()) << it.key().toStdString();
        // In the second row 34 arrive and 2 are closed, which leaves the full 32.
        EXPECT_EQ(share->readingHeadCount(), int(sockets.size() - row.closed.size()));
    }
}

// Kept by a phone that reads nothing, an answer stays unsent, and the
// connection with it, until the share lets go.
TEST_F(PhoneFrontEndTest, AnAnswerNobodyReadsIsLetGo)
{
    StandInImlet imlet;
    open(imlet.port(), [](PhoneShare::Setup &setup) { setup.answeredTimeout = std::chrono::seconds(2); });
    // A waiting page far larger than what the sockets on both ends hold.
    share->gate.iconDataURI = QStringLiteral("data:image/png;base64,") + QString(8 << 20, u'A');
    get(keyed(QStringLiteral("/")));

    // A plain socket, because a QTcpSocket would read the answer into its own buffer as soon as
    // events are handled. Here unread bytes stay in the kernel and hold up the sender.
    const int phone = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(phone, 0);
    // Set before connecting, because the receive window is settled during the handshake.
    const int small = 4096;
    ::setsockopt(phone, SOL_SOCKET, SO_RCVBUF, &small, sizeof small);
    sockaddr_in from{};
    from.sin_family = AF_INET;
    // This is 127.0.0.4. With no cookie it is a second phone, so it is sent the large waiting
    // page.
    from.sin_addr.s_addr = htonl(0x7f000004);
    ASSERT_EQ(::bind(phone, reinterpret_cast<sockaddr *>(&from), sizeof from), 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    to.sin_port = htons(share->listener()->serverPort());
    ASSERT_EQ(::connect(phone, reinterpret_cast<sockaddr *>(&to), sizeof to), 0);
    const QByteArray request = "GET /?imlet_key=" + share->key().toUtf8() + " HTTP/1.1\r\n\r\n";
    // These blocking calls don't need the share to run: the kernel completes the handshake and
    // takes in the short request by itself.
    ASSERT_EQ(::send(phone, request.constData(), request.size(), 0), request.size());

    // Reset, not closed in order: the page never went out whole.
    EXPECT_TRUE(waitUntil([&] {
        // Part of the page makes the socket readable long before the end, so a result of 1 isn't
        // enough. POLLERR is reported without being asked for. The timeout of 0 leaves the waiting
        // to waitUntil.
        pollfd entry{phone, POLLIN, 0};
        return ::poll(&entry, 1, 0) == 1 && (entry.revents & POLLERR);
    }));
    int error = 0;
    socklen_t length = sizeof error;
    ::getsockopt(phone, SOL_SOCKET, SO_ERROR, &error, &length);
    EXPECT_EQ(error, ECONNRESET);
    ::close(phone);
    // Losing the connection doesn't cost the phone its place in the queue.
    EXPECT_EQ(share->waiting().size(), 1);
}

TEST_F(PhoneFrontEndTest, AtMost128ConnectionsAreRelayedAtOnce)
{
    StandInImlet imlet(QHostAddress::LocalHost, StandInImlet::Mode::echo);
    open(imlet.port());
    const QString cookie = cookieOf(get(keyed(QStringLiteral("/"))));
    const QByteArray head = "GET /live HTTP/1.1\r\nCookie: " + share->cookieName().toUtf8() + '=' + cookie.toUtf8()
                          + "\r\n\r\nping";
    // A relayed connection answers "ping" with its echo; one turned away
    // closes with nothing.
    const auto relayed = [&] {
        // The socket is returned along with the result because the caller has to keep it:
        // destroying it would close the connection and free its place.
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        if (!socket->waitForConnected(5000))
            return std::pair{std::move(socket), false};
        socket->write(head);
        // Four bytes are the whole of "ping", so the wait ends with either the full echo or a
        // close.
        waitUntil([&] {
            return socket->bytesAvailable() >= 4 || socket->state() == QAbstractSocket::UnconnectedState;
        });
        const bool echoed = socket->readAll() == "ping";
        return std::pair{std::move(socket), echoed};
    };
    std::vector<std::unique_ptr<QTcpSocket>> live;
    for (int i = 0; i < PhoneShare::maxRelays; ++i) {
        auto [socket, echoed] = relayed();
        ASSERT_TRUE(echoed) << i;
        live.push_back(std::move(socket));
    }
    EXPECT_EQ(share->relayCount(), PhoneShare::maxRelays);
    auto [extra, echoed] = relayed();
    EXPECT_FALSE(echoed);
    EXPECT_EQ(extra->state(), QAbstractSocket::UnconnectedState);
    // The extra connection was dropped before its head got to the imlet.
    EXPECT_EQ(imlet.heads.size(), PhoneShare::maxRelays);

    // One ends: its place is free again.
    live.front()->disconnectFromHost();
    // The share notices the close some time later, so the next attempt has to wait until the count
    // has gone down.
    ASSERT_TRUE(waitUntil([&] { return share->relayCount() < PhoneShare::maxRelays; }));
    EXPECT_TRUE(relayed().second);
}

} // namespace
