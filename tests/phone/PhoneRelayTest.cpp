#include "PhoneShare.h"

#include "WifiSecurity.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>

namespace {

using namespace std::chrono_literals;

// The imlet behind the share, as a process of its own so that its buffers
// never count towards the share's memory. It prints its port, then serves
// every connection in the mode it was started with:
//   echo       everything after the first head comes back;
//   websocket  the RFC 6455 handshake, then each frame echoed unmasked;
//   stream N   a 200 answer of N bytes of the 0..255 pattern, then "sent"
//              on its output once the last byte is written.
const QByteArray kUpstream = R"(import base64, hashlib, socket, sys, threading
host, mode = sys.argv[1], sys.argv[2]
family = socket.AF_INET6 if ':' in host else socket.AF_INET
server = socket.socket(family, socket.SOCK_STREAM)
if family == socket.AF_INET6:
    server.setsockopt(socket.IPPROTO_IPV6, socket.IPV6_V6ONLY, 1)
server.bind((host, 0))
server.listen(16)
print(server.getsockname()[1], flush=True)

def exactly(conn, buffer, count):
    while len(buffer) < count:
        chunk = conn.recv(65536)
        if not chunk:
            raise EOFError
        buffer += chunk
    return buffer[:count], buffer[count:]

def websocket(conn, head, rest):
    key = [l.split(':', 1)[1].strip() for l in head.split('\r\n') if l.lower().startswith('sec-websocket-key:')][0]
    accept = base64.b64encode(hashlib.sha1((key + '258EAFA5-E914-47DA-95CA-C5AB0DC85B11').encode()).digest())
    conn.sendall(b'HTTP/1.1 101 Switching Protocols\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n'
                 b'Sec-WebSocket-Accept: ' + accept + b'\r\n\r\n')
    while True:
        start, rest = exactly(conn, rest, 2)
        opcode, length = start[0] & 0x0f, start[1] & 0x7f
        if length == 126:
            size, rest = exactly(conn, rest, 2)
            length = int.from_bytes(size, 'big')
        elif length == 127:
            size, rest = exactly(conn, rest, 8)
            length = int.from_bytes(size, 'big')
        mask, rest = exactly(conn, rest, 4) if start[1] & 0x80 else (b'\0\0\0\0', rest)
        payload, rest = exactly(conn, rest, length)
        payload = bytes(b ^ mask[i % 4] for i, b in enumerate(payload))
        if len(payload) < 126:
            frame = bytes([0x80 | opcode, len(payload)])
        elif len(payload) < 65536:
            frame = bytes([0x80 | opcode, 126]) + len(payload).to_bytes(2, 'big')
        else:
            frame = bytes([0x80 | opcode, 127]) + len(payload).to_bytes(8, 'big')
        conn.sendall(frame + payload)
        if opcode == 8:
            return

def serve(conn):
    try:
        data = b''
        while b'\r\n\r\n' not in data:
            chunk = conn.recv(65536)
            if not chunk:
                return
            data += chunk
        head, _, rest = data.partition(b'\r\n\r\n')
        if mode == 'echo':
            conn.sendall(rest)
            while True:
                chunk = conn.recv(65536)
                if not chunk:
                    return
                conn.sendall(chunk)
        elif mode == 'websocket':
            websocket(conn, head.decode('latin-1'), rest)
        elif mode == 'stream':
            total = int(sys.argv[3])
            conn.sendall(b'HTTP/1.1 200 OK\r\nContent-Length: %d\r\n\r\n' % total)
            block = bytes(range(256)) * 4096
            sent = 0
            while sent < total:
                part = block[:min(len(block), total - sent)]
                conn.sendall(part)
                sent += len(part)
            print('sent', flush=True)
    except (EOFError, OSError):
        pass
    finally:
        conn.close()

while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)";

// A phone that reads slowly: it asks for the stream with its admission
// cookie and reads it at `rate` bytes a second through a small receive
// buffer, checking every byte against the pattern. It says "half" halfway
// and, at the end, how many bytes came and whether they were all right.
const QByteArray kSlowReader = R"(import socket, sys, time
port, cookie, rate = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
phone = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
phone.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, 65536)
phone.connect(('127.0.0.1', port))
phone.sendall(('GET /stream HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: %s\r\n\r\n' % cookie).encode())
data = b''
while b'\r\n\r\n' not in data:
    chunk = phone.recv(65536)
    if not chunk:
        print('no head', flush=True)
        sys.exit(1)
    data += chunk
head, _, body = data.partition(b'\r\n\r\n')
total = int([l.split(b':')[1] for l in head.split(b'\r\n') if l.lower().startswith(b'content-length:')][0])
pattern = bytes(range(256)) * 4097
got, intact, halfway, began = 0, True, False, time.monotonic()
while got < total:
    if not body:
        body = phone.recv(65536)
        if not body:
            break
    piece, body = body[:65536], body[65536:]
    offset = got % 256
    intact = intact and piece == pattern[offset:offset + len(piece)]
    got += len(piece)
    if not halfway and got >= total // 2:
        halfway = True
        print('half', flush=True)
    ahead = got / rate - (time.monotonic() - began)
    if ahead > 0:
        time.sleep(ahead)
print('read %d %s' % (got, 'intact' if intact else 'damaged'), flush=True)
)";

// What this process holds in memory now, in bytes.
qint64 residentBytes()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    static const QRegularExpression rss(QStringLiteral("^VmRSS:\\s+(\\d+) kB$"), QRegularExpression::MultilineOption);
    return rss.match(QString::fromLatin1(status.readAll())).captured(1).toLongLong() * 1024;
}

// A share on 127.0.0.1 with one phone let in, and the imlet behind it
// started on demand.
class PhoneRelayTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        saved = NetworkSafety::check();
        NetworkSafety::check() = [] { return false; };
        writeFile(QStringLiteral("upstream.py"), kUpstream);
        writeFile(QStringLiteral("reader.py"), kSlowReader);
    }
    void TearDown() override
    {
        share.reset();
        for (auto &process : processes) {
            process->kill();
            process->waitForFinished(5000);
        }
        NetworkSafety::check() = saved;
        Sandbox::TearDown();
    }

    QProcess *python(const QString &script, const QStringList &arguments)
    {
        auto process = std::make_unique<QProcess>();
        process->setWorkingDirectory(home());
        process->start(QStringLiteral("python3"), QStringList{path(script)} + arguments);
        processes.push_back(std::move(process));
        return processes.back().get();
    }

    // Starts the imlet on `host` and opens the share in front of it; the
    // imlet's port, or 0.
    quint16 imletOn(const QString &host, const QStringList &mode)
    {
        imlet = python(QStringLiteral("upstream.py"), QStringList{host} + mode);
        if (!waitUntil([&] { return imlet->canReadLine(); }))
            return 0;
        const quint16 port = quint16(imlet->readLine().trimmed().toUInt());
        PhoneShare::Setup setup;
        setup.address = [] { return LocalAddress{QStringLiteral("127.0.0.1"), QStringLiteral("lo")}; };
        setup.watch = [] { return std::make_unique<NetworkChangeWatch>(QDBusConnection(QStringLiteral("none"))); };
        share = std::make_unique<PhoneShare>(QUuid::createUuid(), port, setup);
        share->start();
        if (!share->listener())
            return 0;
        cookie = admitted();
        return cookie.isEmpty() ? 0 : port;
    }

    // The first phone with the link is let in; its cookie pair.
    QByteArray admitted()
    {
        auto socket = connected();
        socket->write("GET /?imlet_key=" + share->key().toUtf8() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
        QByteArray answer;
        waitUntil([&] {
            answer += socket->readAll();
            return socket->state() == QAbstractSocket::UnconnectedState;
        });
        answer += socket->readAll();
        static const QRegularExpression setCookie(QStringLiteral("Set-Cookie: (imlet_[^=]+=[A-Za-z0-9_-]{22});"));
        return setCookie.match(QString::fromLatin1(answer)).captured(1).toLatin1();
    }

    std::unique_ptr<QTcpSocket> connected()
    {
        auto socket = std::make_unique<QTcpSocket>();
        socket->connectToHost(QHostAddress::LocalHost, share->listener()->serverPort());
        waitUntil([&] { return socket->state() == QAbstractSocket::ConnectedState; });
        return socket;
    }

    // Reads from the phone's side until `count` bytes have come or it closed.
    static QByteArray readUpTo(QTcpSocket &socket, qsizetype count)
    {
        QByteArray got;
        waitUntil([&] {
            got += socket.read(count - got.size());
            return got.size() >= count || socket.state() == QAbstractSocket::UnconnectedState;
        });
        return got + socket.read(count - got.size());
    }

    NetworkSafety::Check saved;
    std::vector<std::unique_ptr<QProcess>> processes;
    QProcess *imlet = nullptr;
    std::unique_ptr<PhoneShare> share;
    QByteArray cookie;
};

TEST_F(PhoneRelayTest, AMebibyteEchoesIntactOnEitherLoopback)
{
    // Every byte value, and the head's own end sequence inside the body, so
    // nothing past the first head may be parsed or re-encoded.
    QByteArray payload(1 << 20, Qt::Uninitialized);
    QRandomGenerator random(28);
    random.fillRange(reinterpret_cast<quint32 *>(payload.data()), payload.size() / 4);
    payload.replace(4096, 4, "\r\n\r\n");

    struct Case {
        const char *name;
        QString host;
    };
    const Case cases[] = {
        {"imlet_on_ipv4", QStringLiteral("127.0.0.1")},
        {"imlet_on_ipv6_only", QStringLiteral("::1")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(imletOn(c.host, {QStringLiteral("echo")}), 0);
        auto phone = connected();
        // The body goes out with the head, as a browser's POST does.
        phone->write("POST /echo HTTP/1.1\r\nHost: 127.0.0.1\r\nCookie: " + cookie + "\r\nContent-Length: "
                     + QByteArray::number(payload.size()) + "\r\n\r\n" + payload);
        const QByteArray echoed = readUpTo(*phone, payload.size());
        ASSERT_EQ(echoed.size(), payload.size());
        EXPECT_TRUE(echoed == payload) << "bytes changed on the way";
        EXPECT_EQ(share->relayCount(), 1);

        phone->disconnectFromHost();
        EXPECT_TRUE(waitUntil([&] { return share->relayCount() == 0; }));
        share.reset();
        imlet->kill();
        imlet->waitForFinished(5000);
    }
}

TEST_F(PhoneRelayTest, AWebSocketUpgradePassesAndItsFramesEcho)
{
    ASSERT_NE(imletOn(QStringLiteral("127.0.0.1"), {QStringLiteral("websocket")}), 0);
    auto phone = connected();
    phone->write("GET /socket HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
                 "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\nCookie: "
                 + cookie + "\r\n\r\n");
    QByteArray answer;
    ASSERT_TRUE(waitUntil([&] {
        answer += phone->readAll();
        return answer.contains("\r\n\r\n") || phone->state() == QAbstractSocket::UnconnectedState;
    })) << answer.toStdString();
    EXPECT_TRUE(answer.startsWith("HTTP/1.1 101 Switching Protocols\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.contains("\r\nSec-WebSocket-Accept: s3pPLMBiTxaQ9kYGzzhZRbK+xOo=\r\n")) << answer.toStdString();
    EXPECT_TRUE(answer.endsWith("\r\n\r\n")) << "nothing comes before the first frame";

    // A masked "Hello" as RFC 6455 spells it, then a binary frame longer
    // than one relay read, with a 64-bit length.
    phone->write(QByteArray::fromHex("818537fa213d7f9f4d5158"));
    EXPECT_EQ(readUpTo(*phone, 7), QByteArray("\x81\x05Hello"));

    QByteArray big(70000, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char(i * 7);
    const QByteArray mask = QByteArray::fromHex("a1b2c3d4");
    QByteArray frame = QByteArray::fromHex("82ff") + QByteArray::fromHex("0000000000011170") + mask;
    for (qsizetype i = 0; i < big.size(); ++i)
        frame += char(big[i] ^ mask[i % 4]);
    phone->write(frame);
    EXPECT_EQ(readUpTo(*phone, 10 + big.size()), QByteArray::fromHex("827f0000000000011170") + big);

    // The imlet answers a close and hangs up: the relay ends both sides.
    phone->write(QByteArray::fromHex("888000000000"));
    EXPECT_EQ(readUpTo(*phone, 2), QByteArray::fromHex("8800"));
    EXPECT_TRUE(waitUntil([&] { return phone->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_TRUE(waitUntil([&] { return share->relayCount() == 0; }));
}

TEST_F(PhoneRelayTest, ASlowPhoneHoldsTheImletBackInsteadOfFillingMemory)
{
    // 256 MiB for a phone that reads far slower than the imlet writes. A
    // phone on poor Wi-Fi reads about 1 MiB a second, which would take over
    // four minutes here; what decides the relay's memory is only that the
    // reader is much slower than the imlet, so the phone reads at 32 MiB/s:
    // a relay that kept reading the imlet would hold nearly all 256 MiB by
    // the time the phone is halfway.
    constexpr qint64 total = qint64(256) << 20;
    constexpr qint64 rate = qint64(32) << 20;
    const quint16 port = imletOn(QStringLiteral("127.0.0.1"), {QStringLiteral("stream"), QString::number(total)});
    ASSERT_NE(port, 0);

    const qint64 before = residentBytes();
    ASSERT_GT(before, 0);
    qint64 peak = before;
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] { peak = std::max(peak, residentBytes()); });
    sampler.start(20);

    QProcess *reader = python(QStringLiteral("reader.py"), {QString::number(share->listener()->serverPort()),
                                                            QString::fromLatin1(cookie), QString::number(rate)});
    QByteArray said;
    ASSERT_TRUE(waitUntil([&] {
        said += reader->readAllStandardOutput();
        return said.contains("half") || reader->state() == QProcess::NotRunning;
    }, 120s)) << said.toStdString();
    ASSERT_TRUE(said.contains("half")) << said.toStdString() << reader->readAllStandardError().toStdString();
    // Halfway through, the imlet is still waiting to write: the relay held
    // it back rather than taking everything in.
    EXPECT_FALSE(imlet->readAllStandardOutput().contains("sent"));

    ASSERT_TRUE(waitUntil([&] {
        said += reader->readAllStandardOutput();
        return reader->state() == QProcess::NotRunning;
    }, 120s));
    said += reader->readAllStandardOutput();
    EXPECT_TRUE(said.contains("read " + QByteArray::number(total) + " intact"))
        << said.toStdString() << reader->readAllStandardError().toStdString();
    peak = std::max(peak, residentBytes());
    RecordProperty("relayGrowthKiB", int((peak - before) >> 10));
    EXPECT_LT(peak - before, qint64(64) << 20) << "the relay grew by " << ((peak - before) >> 20) << " MiB";
}

} // namespace
