/*
 * Runs a WireChannel against a real loopback connection and checks how it cuts a byte stream into
 * frames, each a 4-byte big-endian length followed by that many bytes of JSON. Connected builds
 * the two ends: tests write raw bytes at the peer and look at what the channel on the accepted
 * socket answers, or send through the channel and read the raw bytes at the peer. Answers come
 * through callbacks after the call has returned, so each test starts an operation and then waits
 * for its result. Some tests run twice, over plain TCP and over TLS.
 */
#include "WireChannel.h"

#include "support/PskSockets.h"
#include "support/WaitFor.h"

#include <QSslSocket>
#include <QtEndian>

#include <gtest/gtest.h>

#include <memory>

namespace {

QByteArray lengthPrefix(quint32 length)
{
    // May start uninitialized because qToBigEndian writes all four bytes: 13 becomes 00 00 00 0d.
    QByteArray prefix(4, Qt::Uninitialized);
    qToBigEndian(length, prefix.data());
    return prefix;
}

QByteArray framed(const QByteArray &json)
{
    // The length counts the JSON alone, not its own four bytes.
    return lengthPrefix(quint32(json.size())) + json;
}

// JSON of a readable message padded to exactly `size` bytes.
QByteArray messageOfSize(qsizetype size)
{
    // Head and tail take 27 and 2 bytes, so `size` must be at least 29; each 'x' is one byte in
    // JSON, which makes the total exact.
    const QByteArray head = "{\"type\":\"feedback\",\"note\":\"";
    const QByteArray tail = "\"}";
    return head + QByteArray(size - head.size() - tail.size(), 'x') + tail;
}

// A peer on one end of a loopback connection, and the socket at the other
// end that a channel reads.
struct Connected {
    TestListener listener;
    QSslSocket peer;
    QTcpSocket *socket = nullptr;
    // Stays null when any step of the constructor fails, which is how ok() learns of it.
    WireChannel *channel = nullptr;

    // A constructor cannot use gtest's ASSERT macros, which return, so a failed step just leaves
    // early. Check ok() before using the channel.
    explicit Connected(bool tls = false)
        : listener(tls)
    {
        if (!listener.listen(QHostAddress::LocalHost, 0))
            return;
        if (tls) {
            useTestKey(&peer);
            peer.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
        } else {
            peer.connectToHost(QHostAddress::LocalHost, listener.serverPort());
        }
        if (!waitUntil([&] { return listener.hasPendingConnections(); }))
            return;
        socket = listener.nextPendingConnection();
        // With TLS both ends must have finished the handshake before the channel is made, so the
        // first bytes it sees are already plaintext.
        const bool ready = waitUntil([&] {
            return tls ? peer.isEncrypted() && static_cast<QSslSocket *>(socket)->isEncrypted()
                       : peer.state() == QAbstractSocket::ConnectedState;
        });
        if (ready)
            channel = new WireChannel(socket);
    }

    bool ok() const { return channel && peer.state() == QAbstractSocket::ConnectedState; }

    // The peer's bytes, there in the socket before anyone asks for them.
    bool arrive(const QByteArray &bytes)
    {
        // Bytes still unread from earlier count too. Call this before a receive is pending: a
        // channel that is reading empties the socket, and the count might never be reached.
        const qint64 expected = socket->bytesAvailable() + bytes.size();
        peer.write(bytes);
        return waitUntil([&] { return socket->bytesAvailable() >= expected; });
    }

    // What one receive gives, once it has answered.
    std::optional<std::optional<Wire>> receive()
    {
        // The outer optional tells whether the callback ran, the inner one whether it brought a
        // message. Empty outside means no answer in time; empty inside means the channel answered
        // that there is nothing to read.
        std::optional<std::optional<Wire>> got;
        channel->receive([&](std::optional<Wire> message) { got = std::move(message); });
        waitUntil([&] { return got.has_value(); });
        return got;
    }
};

const QByteArray okFrame = framed("{\"type\":\"ok\"}");

}

TEST(WireChannelTest, ALengthOutOfRangeOrAnUnreadableBodyEndsReading)
{
    struct Row {
        const char *name;
        QByteArray frame;
        bool reads;
    };
    // The limit applies to the JSON body, so a body of exactly maximumLength passes although its
    // frame is four bytes longer. The row with length 0xffffffff sends far fewer bytes than it
    // claims: the channel has to answer from the length alone, as waiting for the body would never
    // end.
    const Row rows[] = {
        {"length 0", lengthPrefix(0), false},
        {"one byte over the limit", framed(messageOfSize(Wire::maximumLength + 1)), false},
        {"length far over the limit", lengthPrefix(0xffffffff) + QByteArray(1000, 'x'), false},
        {"a body that is no message", framed("{\"type\":7}"), false},
        {"exactly the limit", framed(messageOfSize(Wire::maximumLength)), true},
        {"one byte", framed("1"), false},
    };
    for (const Row &row : rows) {
        Connected c;
        ASSERT_TRUE(c.ok());
        // A good frame follows, which only a channel still reading takes.
        ASSERT_TRUE(c.arrive(row.frame + okFrame)) << row.name;
        const auto first = c.receive();
        ASSERT_TRUE(first) << row.name;
        EXPECT_EQ(first->has_value(), row.reads) << row.name;
        if (row.reads) {
            EXPECT_EQ(*first, Wire::fromJson(messageOfSize(Wire::maximumLength))) << row.name;
        }
        // After a bad frame a further receive must still be answered, again with nothing, and not
        // with the good frame behind it.
        const auto second = c.receive();
        ASSERT_TRUE(second) << row.name;
        EXPECT_EQ(second->has_value(), row.reads) << row.name;
        EXPECT_EQ(c.socket->state(), QAbstractSocket::ConnectedState) << row.name << ": the caller closes, not the channel";
    }
}

// Sharing connections are TLS: what the channel reads and what counts as
// written are the socket's plaintext.
class WireChannelOverTest : public ::testing::TestWithParam<bool>
{
};

INSTANTIATE_TEST_SUITE_P(PlainAndTLS, WireChannelOverTest, ::testing::Bool(),
                         [](const auto &info) { return info.param ? "TLS" : "plain"; });

TEST_P(WireChannelOverTest, AFrameSplitAnywhereIsReadWhole)
{
    const QByteArray frame = framed("{\"type\":\"hello\",\"nonce\":\"abc\"}");
    // The cuts fall inside the length (1, 3), between length and body (4), inside the body (12)
    // and before the last byte (33 of 34).
    for (const qsizetype split : {qsizetype(1), qsizetype(3), qsizetype(4), qsizetype(12), frame.size() - 1}) {
        Connected c(GetParam());
        ASSERT_TRUE(c.ok());
        ASSERT_TRUE(c.arrive(frame.left(split)));
        std::optional<std::optional<Wire>> got;
        c.channel->receive([&](std::optional<Wire> message) { got = std::move(message); });
        // The channel has taken the first part and waits for the rest.
        ASSERT_TRUE(waitUntil([&] { return c.socket->bytesAvailable() == 0; }));
        // A part of a frame is neither a message nor the end, so the callback must not have run at
        // all.
        EXPECT_FALSE(got) << "split at " << split;
        c.peer.write(frame.mid(split));
        ASSERT_TRUE(waitUntil([&] { return got.has_value(); })) << "split at " << split;
        ASSERT_TRUE(got->has_value()) << "split at " << split;
        EXPECT_EQ((*got)->nonce, "abc");
    }
}

TEST_P(WireChannelOverTest, FramesInOneWriteAreReadInTurnAndWhatFollowsIsHandedOver)
{
    Connected c(GetParam());
    ASSERT_TRUE(c.ok());
    const QByteArray tunnel = "GET / HTTP/1.1\r\nHost: localhost\r\n\r\n";
    // One write puts both frames and the raw bytes in the socket together, so reading the frames
    // must not lose or parse what lies behind them.
    ASSERT_TRUE(c.arrive(framed("{\"type\":\"hello\",\"nonce\":\"n\"}") + framed(R"({"type":"open"})") + tunnel));

    // As the server reads: the next request is asked for from inside the
    // answer to the one before.
    QStringList types;
    bool done = false;
    c.channel->receive([&](std::optional<Wire> first) {
        types << (first ? first->type : "nothing");
        c.channel->receive([&](std::optional<Wire> second) {
            types << (second ? second->type : "nothing");
            done = true;
        });
    });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    EXPECT_EQ(types, QStringList({"hello", "open"}));
    EXPECT_EQ(c.channel->takeBuffered(), tunnel);
    EXPECT_TRUE(c.channel->takeBuffered().isEmpty()) << "handed over once";

    // From now on the bytes are the tunnel's: the channel leaves them in the
    // socket and reads no frame.
    const auto after = c.receive();
    ASSERT_TRUE(after);
    EXPECT_FALSE(after->has_value());
    c.peer.write(okFrame);
    // Exactly one frame's size: none of it was taken, and nothing of the earlier bytes is left in
    // front.
    ASSERT_TRUE(waitUntil([&] { return c.socket->bytesAvailable() == okFrame.size(); }));
}

TEST(WireChannelTest, AStreamThatEndsBeforeAWholeFrameGivesNothing)
{
    const QByteArray frame = framed(R"({"type":"list"})");
    struct Row {
        const char *name;
        QByteArray sent;
        bool reads;
    };
    const Row rows[] = {
        {"nothing sent", {}, false},
        {"half the length", frame.left(2), false},
        {"only the length", frame.left(4), false},
        {"all but the last byte", frame.chopped(1), false},
        {"a whole frame just before the end", frame, true},
    };
    for (const Row &row : rows) {
        Connected c;
        ASSERT_TRUE(c.ok());
        c.peer.write(row.sent);
        // Unlike abort(), this sends what is still queued before closing, so the row's bytes
        // arrive ahead of the end.
        c.peer.disconnectFromHost();
        ASSERT_TRUE(waitUntil([&] { return c.socket->state() == QAbstractSocket::UnconnectedState; })) << row.name;
        // The socket is already closed here, yet a whole frame that came before the end must still
        // be delivered.
        const auto got = c.receive();
        ASSERT_TRUE(got) << row.name;
        EXPECT_EQ(got->has_value(), row.reads) << row.name;
    }

    // The end while a receive already waits.
    Connected c;
    ASSERT_TRUE(c.ok());
    std::optional<std::optional<Wire>> got;
    c.channel->receive([&](std::optional<Wire> message) { got = std::move(message); });
    c.peer.write(frame.left(6));
    ASSERT_TRUE(waitUntil([&] { return c.socket->bytesAvailable() == 0; }));
    // No further bytes can come, so the pending receive has to be answered by the loss of the
    // connection itself.
    c.peer.abort();
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_FALSE(got->has_value());
}

TEST_P(WireChannelOverTest, ASentFrameIsExactlyItsBytesAndReportedOnceWritten)
{
    Connected c(GetParam());
    ASSERT_TRUE(c.ok());
    QList<int> order;
    bool firstDone = false;
    c.channel->send(Wire::of("ok"), [&](bool written) {
        firstDone = written;
        order << 1;
    });
    EXPECT_FALSE(firstDone) << "never from inside the call";
    Wire big = Wire::of("items");
    big.note = QString(200000, QLatin1Char('y'));
    // Sent while the first report is still outstanding; a failed write would show as -2 in the
    // order.
    c.channel->send(big, [&](bool written) { order << (written ? 2 : -2); });
    ASSERT_TRUE(waitUntil([&] { return order.size() == 2; }));
    EXPECT_EQ(order, QList<int>({1, 2}));
    EXPECT_TRUE(firstDone);

    // The size is given because the literal begins with zero bytes: 4 for the length and 13 (0x0d)
    // for the JSON make 17.
    const QByteArray expected = QByteArray("\0\0\0\x0d{\"type\":\"ok\"}", 17) + big.frame();
    QByteArray received;
    ASSERT_TRUE(waitUntil([&] {
        received += c.peer.readAll();
        return received.size() >= expected.size();
    }));
    EXPECT_EQ(received.size(), expected.size());
    // Compared as a bool, so a mismatch does not print some 200,000 characters.
    EXPECT_TRUE(received == expected);
}

TEST(WireChannelTest, ASendThatCannotGoOutReportsFalseLater)
{
    struct Row {
        const char *name;
        bool peerGone;
        qsizetype noteLength;
    };
    // A note of maximumLength characters fills the limit alone; the JSON around it takes the
    // message over.
    const Row rows[] = {
        {"message over the limit", false, Wire::maximumLength},
        {"socket already closed", true, 10},
    };
    for (const Row &row : rows) {
        Connected c;
        ASSERT_TRUE(c.ok());
        if (row.peerGone) {
            c.peer.abort();
            // The channel's end must have noticed the loss, or the send would still meet a
            // connected socket.
            ASSERT_TRUE(waitUntil([&] { return c.socket->state() == QAbstractSocket::UnconnectedState; }));
        }
        Wire wire = Wire::of("feedback");
        wire.note = QString(row.noteLength, QLatin1Char('z'));
        // Tells a callback that has not run from one that reported false.
        std::optional<bool> result;
        c.channel->send(wire, [&](bool written) { result = written; });
        EXPECT_FALSE(result) << row.name << ": never from inside the call";
        ASSERT_TRUE(waitUntil([&] { return result.has_value(); })) << row.name;
        EXPECT_FALSE(*result) << row.name;
        EXPECT_EQ(c.socket->bytesToWrite(), 0) << row.name << ": nothing was sent";
    }
}

TEST(WireChannelTest, AReceiveAnswersLaterEvenWhenTheFrameIsThere)
{
    Connected c;
    ASSERT_TRUE(c.ok());
    ASSERT_TRUE(c.arrive(okFrame));
    std::optional<std::optional<Wire>> got;
    c.channel->receive([&](std::optional<Wire> message) { got = std::move(message); });
    // Even with the whole frame waiting, the callback runs only after receive() has returned, so a
    // caller can finish its own setup first.
    EXPECT_FALSE(got);
    ASSERT_TRUE(waitUntil([&] { return got.has_value(); }));
    EXPECT_EQ(*got, Wire::of("ok"));
}
