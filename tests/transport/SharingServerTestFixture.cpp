/*
 * Builds the people, clients and server that the sharing tests work with. SetUp() makes four sides
 * with their own keys and stores, and a server over Ann's store that does not listen until
 * startServer(). pair() writes a viewer into that store; keyOf() and authOf() both start from the
 * pairing key the viewer shares with Ann, one for the TLS handshake and one for the proof.
 * signedIn() runs the whole sequence of key, greeting, proof and "ok", and ask() adds one request
 * to it.
 */
#include "SharingServerTestFixture.h"

#include <QDateTime>

#include <memory>

Connection Side::asConnection(Connection::State state) const
{
    const ProfileInvite card = profile->makeInvite();
    Connection c;
    c.id = card.peerID();
    c.name = card.name;
    c.mac = card.mac;
    c.email = card.email;
    c.signingKey = card.publicKey;
    c.agreementKey = card.agreementKey.value_or(QString());
    c.state = state;
    // Dated a minute back, so the pairing is older than anything the test does next.
    c.addedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
    return c;
}

TestPeer::TestPeer(quint16 port, const SharingTLS::KeyEntry &entry, const QHostAddress &source)
    : m_socket(std::make_unique<QSslSocket>())
{
    // The channel works on a plain pointer to the socket. The header declares the socket first, so
    // the channel is destroyed before it.
    m_channel = std::make_unique<WireChannel>(m_socket.get());
    m_socket->setSslConfiguration(SharingTLS::configuration());
    // The key has to be in place before connecting, as the handshake asks for it. The constructor
    // does not wait; a failed connection shows up in greeted().
    SharingTLS::offerKey(m_socket.get(), entry);
    if (!source.isNull())
        m_socket->bind(source, 0);
    m_socket->connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
}

std::optional<Wire> TestPeer::next()
{
    // Shared with the callback, which may come after a wait that gave up.
    struct Result {
        bool done = false;
        std::optional<Wire> message;
    };
    auto result = std::make_shared<Result>();
    m_channel->receive([result](std::optional<Wire> message) {
        result->message = std::move(message);
        result->done = true;
    });
    // Forty seconds outlast the server's ten-second proof limit, so a close by that limit is still
    // seen here.
    waitUntil([&] { return result->done; }, std::chrono::seconds(40));
    return result->message;
}

bool TestPeer::greeted()
{
    hello = next();
    return hello && hello->type == QLatin1String("hello");
}

void TestPeer::send(const Wire &message)
{
    m_channel->send(message);
}

void TestPeer::sendRaw(const QByteArray &bytes)
{
    m_socket->write(bytes);
}

QByteArray TestPeer::readRaw(qsizetype count)
{
    // Bytes the channel has already read are no longer in the socket, so they are taken first to
    // keep the order. The result can be longer than count, or shorter if the connection ended.
    QByteArray bytes = m_channel->takeBuffered();
    waitUntil([&] {
        bytes += m_socket->readAll();
        return bytes.size() >= count || m_socket->state() == QAbstractSocket::UnconnectedState;
    });
    return bytes;
}

bool TestPeer::closesWithoutFrame()
{
    const std::optional<Wire> message = next();
    if (message) {
        ADD_FAILURE() << "the server answered " << message->toJson().toStdString();
        return false;
    }
    // No message can also mean that the wait ran out, so the close is checked for itself.
    return waitClosed();
}

bool TestPeer::waitClosed(std::chrono::milliseconds limit)
{
    return waitUntil([this] { return m_socket->state() == QAbstractSocket::UnconnectedState; }, limit);
}

EchoServer::EchoServer()
{
    listen(QHostAddress::LocalHost, 0);
}

void EchoServer::incomingConnection(qintptr descriptor)
{
    auto *socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
    QObject::connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
    QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void SharingServerTest::SetUp()
{
    Sandbox::SetUp();
    ann = makeSide(QStringLiteral("Ann Lee"), QStringLiteral("ann"));
    bo = makeSide(QStringLiteral("Bo Ode"), QStringLiteral("bo"));
    cy = makeSide(QStringLiteral("Cy Park"), QStringLiteral("cy"));
    di = makeSide(QStringLiteral("Di Roy"), QStringLiteral("di"));
    server = std::make_unique<SharingServer>(*ann.store, *ann.profile, &host, 0);
}

void SharingServerTest::TearDown()
{
    // The server holds references to Ann's store and profile and to the host, so it goes before
    // the members and the sandbox do.
    server.reset();
    // The flag is static and would carry over into the next test.
    ConnectionStore::setFeedbackFeatureFlag(false);
    Sandbox::TearDown();
}

Side SharingServerTest::makeSide(const QString &name, const QString &folder)
{
    // All sides share one set of defaults, so the name is written just before the profile that is
    // to use it; the next call overwrites it.
    Defaults::shared().setValue(QStringLiteral("profile.name"), name);
    const QString root = path(folder);
    Side side;
    side.profile = std::make_unique<ProfileStore>(Defaults::shared(), root + QStringLiteral("/Profile"),
                                                  std::make_shared<FileIdentityKeyStorage>(root + QStringLiteral("/identity")));
    EXPECT_TRUE(side.profile->loadKeys());
    side.store = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*side.profile), root);
    return side;
}

void SharingServerTest::pair(const Side &viewer, Connection::State state)
{
    ann.store->upsert(viewer.asConnection(state));
    ann.store->save(true);
}

Crypto::SecretBytes SharingServerTest::pairingKeyOf(const Side &viewer) const
{
    const auto key = viewer.store->pairingKey(ann.agreementKey());
    EXPECT_TRUE(key);
    return key.value_or(Crypto::SecretBytes());
}

SharingTLS::KeyEntry SharingServerTest::keyOf(const Side &viewer) const
{
    return SharingTLS::personEntry(viewer.id(), pairingKeyOf(viewer));
}

Wire SharingServerTest::authOf(const Side &viewer, const Wire &hello) const
{
    Wire auth = Wire::of(QStringLiteral("auth"));
    auth.peer = viewer.id();
    // The order is nonce, server's id, viewer's id, and the server refuses any other. Without a
    // nonce an empty string is signed, and the server's answer shows the failure.
    auth.mac = SharingTLS::sign({hello.nonce.value_or(QString()), ann.id(), viewer.id()},
                                SharingTLS::handshakeKey(pairingKeyOf(viewer)));
    return auth;
}

void SharingServerTest::startServer()
{
    bool started = false;
    server->restart([&] { started = true; });
    // A failed ASSERT leaves this helper, not the test that called it.
    ASSERT_TRUE(waitUntil([&] { return started; }));
    ASSERT_TRUE(server->port());
}

std::unique_ptr<TestPeer> SharingServerTest::signedIn(const Side &viewer)
{
    auto peer = std::make_unique<TestPeer>(*server->port(), keyOf(viewer));
    EXPECT_TRUE(peer->greeted());
    peer->send(authOf(viewer, peer->hello.value_or(Wire())));
    const auto ok = peer->next();
    EXPECT_TRUE(ok && ok->type == QLatin1String("ok")) << (ok ? ok->toJson().toStdString() : "nothing");
    return peer;
}

std::optional<Wire> SharingServerTest::ask(const Side &viewer, const Wire &request)
{
    const auto peer = signedIn(viewer);
    peer->send(request);
    return peer->next();
}

Wire SharingServerTest::request(const char *type, const std::optional<QUuid> &imlet)
{
    Wire wire = Wire::of(QString::fromLatin1(type));
    wire.imlet = imlet;
    return wire;
}
