#include "Relay.h"

#include "WireChannel.h"

#include "support/PskSockets.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSslSocket>
#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A connection as the sharing server holds one: `near` is what the test
// speaks through, `a` the server's end of it; `b` is the server's
// connection to the imlet's port, where `far` answers. A relay joins a
// and b.
struct Tunnel {
    explicit Tunnel(bool tls = false)
        : tls(tls)
        , nearListener(tls)
    {
    }

    bool tls;
    TestListener nearListener;
    QTcpServer farListener;
    QSslSocket near;
    QPointer<QTcpSocket> a;
    QPointer<QTcpSocket> b;
    QPointer<QTcpSocket> far;
    QByteArray farGreeting; // what the imlet says as soon as one connects

    bool connect()
    {
        if (!nearListener.listen(QHostAddress::LocalHost, 0) || !farListener.listen(QHostAddress::LocalHost, 0))
            return false;
        if (tls) {
            useTestKey(&near);
            near.connectToHostEncrypted(QStringLiteral("127.0.0.1"), nearListener.serverPort());
        } else {
            near.connectToHost(QHostAddress::LocalHost, nearListener.serverPort());
        }
        if (!waitUntil([&] { return nearListener.hasPendingConnections(); }))
            return false;
        a = nearListener.nextPendingConnection();
        b = new QTcpSocket;
        b->connectToHost(QHostAddress::LocalHost, farListener.serverPort());
        if (!waitUntil([&] { return farListener.hasPendingConnections(); }))
            return false;
        far = farListener.nextPendingConnection();
        far->write(farGreeting);
        return waitUntil([&] {
            const bool nearReady = tls ? near.isEncrypted() && static_cast<QSslSocket *>(a.data())->isEncrypted()
                                       : near.state() == QAbstractSocket::ConnectedState;
            return nearReady && b->state() == QAbstractSocket::ConnectedState
                && b->bytesAvailable() == farGreeting.size();
        });
    }

    // What the relay holds towards `near`: read from b but not yet written,
    // and written to a but not yet on the network.
    qint64 heldTowardsNear() const
    {
        qint64 held = b->bytesAvailable() + a->bytesToWrite();
        if (const auto *tlsSocket = qobject_cast<const QSslSocket *>(a.data()))
            held += tlsSocket->encryptedBytesToWrite();
        return held;
    }
};

QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator::global()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), size / 4);
    return bytes;
}

QByteArray readUntil(QTcpSocket &socket, qsizetype size)
{
    QByteArray bytes;
    waitUntil([&] {
        bytes += socket.readAll();
        return bytes.size() >= size;
    });
    return bytes;
}

}

// Sharing connections are TLS: the relay must pace by what reaches the
// network, not by what went into the encryption.
class RelayOverTest : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(PlainAndTLS, RelayOverTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "TLS" : "plain"; });

TEST_P(RelayOverTest, AMebibyteEachWayComesBackIntact)
{
    Tunnel t(GetParam());
    ASSERT_TRUE(t.connect());
    QObject::connect(t.far, &QIODevice::readyRead, t.far, [&] { t.far->write(t.far->readAll()); });
    Relay::join(t.a, t.b);

    const QByteArray sent = randomBytes(1 << 20);
    t.near.write(sent);
    const QByteArray echoed = readUntil(t.near, sent.size());
    ASSERT_EQ(echoed.size(), sent.size());
    EXPECT_TRUE(echoed == sent);
}

TEST(RelayTest, WhatCameWithTheLastFrameGoesFirst)
{
    Tunnel t;
    t.farGreeting = "220 ready\r\n"; // an imlet that speaks first
    ASSERT_TRUE(t.connect());

    // The open request and the first tunnel bytes in one write, as a quick
    // client sends them.
    const QByteArray early = "GET / HTTP/1.1\r\n";
    t.near.write(Wire::of("open").frame() + early);
    auto *channel = new WireChannel(t.a);
    std::optional<Wire> request;
    channel->receive([&](std::optional<Wire> message) { request = message; });
    ASSERT_TRUE(waitUntil([&] { return request.has_value(); }));
    EXPECT_EQ(request->type, "open");
    channel->send(Wire::of("ok"));

    // The greeting waits in b already, and no readyRead will tell of it.
    QSignalSpy ended(Relay::join(t.a, t.b, channel->takeBuffered(), "held back\r\n"), &Relay::ended);

    const QByteArray expected = Wire::of("ok").frame() + "held back\r\n" + "220 ready\r\n";
    const QByteArray heard = readUntil(t.near, expected.size());
    EXPECT_EQ(heard, expected);
    EXPECT_EQ(readUntil(*t.far, early.size()), early);
    t.near.write("Host: localhost\r\n");
    EXPECT_EQ(readUntil(*t.far, 17), "Host: localhost\r\n");
    EXPECT_EQ(ended.count(), 0);
}

TEST(RelayTest, EitherSideEndingEndsBothAfterItsLastBytes)
{
    enum class Ender { nearCloses, farCloses, nearClosedBeforeTheJoin, cancelled };
    struct Row {
        const char *name;
        Ender ender;
    };
    const Row rows[] = {
        {"the browser side closes", Ender::nearCloses},
        {"the imlet side closes", Ender::farCloses},
        // Its bytes and its end are both in the socket when the relay starts.
        {"the browser side closed before the join", Ender::nearClosedBeforeTheJoin},
        {"the server cancels", Ender::cancelled},
    };
    for (const Row &row : rows) {
        Tunnel t;
        ASSERT_TRUE(t.connect()) << row.name;
        // More than the relay reads at once, so the end is seen while bytes
        // still wait to be handed over.
        const QByteArray lastWords = randomBytes(300000);
        QTcpSocket *closing = row.ender == Ender::farCloses ? t.far.data() : &t.near;
        QTcpSocket *other = row.ender == Ender::farCloses ? &t.near : t.far.data();
        const auto sayLastWords = [&] {
            closing->write(lastWords);
            closing->disconnectFromHost();
        };
        if (row.ender == Ender::nearClosedBeforeTheJoin) {
            sayLastWords();
            ASSERT_TRUE(waitUntil([&] {
                return t.a->state() == QAbstractSocket::UnconnectedState && t.a->bytesAvailable() == lastWords.size();
            })) << row.name;
        }
        Relay *relay = Relay::join(t.a, t.b);
        QSignalSpy ended(relay, &Relay::ended);
        if (row.ender == Ender::cancelled)
            relay->cancel();
        else if (row.ender != Ender::nearClosedBeforeTheJoin)
            sayLastWords();

        QByteArray heard;
        ASSERT_TRUE(waitUntil([&] {
            heard += other->readAll();
            return other->state() == QAbstractSocket::UnconnectedState;
        })) << row.name << ": no half-close";
        heard += other->readAll();
        if (row.ender != Ender::cancelled) {
            ASSERT_EQ(heard.size(), lastWords.size()) << row.name;
            EXPECT_TRUE(heard == lastWords) << row.name;
        }
        ASSERT_TRUE(waitUntil([&] { return ended.count() == 1; })) << row.name;
        EXPECT_TRUE(waitUntil([&] { return !t.a && !t.b; })) << row.name << ": the relay deletes its sockets";
    }
}

TEST_P(RelayOverTest, ASlowReaderHoldsTheWriterBackInsteadOfFillingMemory)
{
    Tunnel t(GetParam());
    // A reader that takes little and then nothing, and a writer whose
    // backlog shows at once in its own buffer.
    t.near.setReadBufferSize(Relay::chunkSize);
    ASSERT_TRUE(t.connect());
    t.near.setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, 65536);
    t.far->setSocketOption(QAbstractSocket::SendBufferSizeSocketOption, 65536);
    Relay::join(t.a, t.b);

    constexpr qint64 total = 16 << 20;
    qint64 generated = 0;
    QCryptographicHash sentHash(QCryptographicHash::Sha256);
    const auto topUp = [&] {
        while (generated < total && t.far->bytesToWrite() < (1 << 20)) {
            QByteArray piece(1 << 18, Qt::Uninitialized);
            for (qsizetype i = 0; i < piece.size(); ++i)
                piece[i] = char((generated + i) * 7 / 3);
            sentHash.addData(piece);
            t.far->write(piece);
            generated += piece.size();
        }
    };
    QObject::connect(t.far, &QIODevice::bytesWritten, t.far, topUp);
    topUp();

    qint64 mostHeld = 0;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        if (t.a && t.b)
            mostHeld = std::max(mostHeld, t.heldTowardsNear());
    });
    sampler.start(1);

    // Until the writer makes no progress for a while: then everything in
    // between is full.
    qint64 lastLeft = -1;
    QElapsedTimer still;
    waitUntil([&] {
        const qint64 left = total - generated + t.far->bytesToWrite();
        if (left != lastLeft) {
            lastLeft = left;
            still.restart();
        }
        return mostHeld > 8 * Relay::chunkSize || left == 0 || still.elapsed() > 500;
    });
    // Two chunks, and the few bytes TLS adds to each record of one.
    const qint64 bound = 2 * Relay::chunkSize + 1024;
    EXPECT_LE(mostHeld, bound);

    // And nothing is lost or stuck once the reader reads again.
    t.near.setReadBufferSize(0);
    QCryptographicHash heardHash(QCryptographicHash::Sha256);
    qint64 heard = 0;
    const bool all = waitUntil([&] {
        const QByteArray bytes = t.near.readAll();
        heardHash.addData(bytes);
        heard += bytes.size();
        return heard >= total;
    }, std::chrono::seconds(60));
    ASSERT_TRUE(all) << heard << " of " << total;
    EXPECT_EQ(heardHash.result(), sentHash.result());
    EXPECT_LE(mostHeld, bound);
}
