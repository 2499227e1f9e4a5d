/*
 * Checks the TLS layer of sharing in two ways. Handshake tests run the client and listener setup
 * against the openssl command-line tool, and then against each other, over loopback. There,
 * personEntry or ticketEntry yields an identity with its key, offerKey or answerKeys attaches keys
 * to a socket, and follow records in an Outcome how the attempt ended while waitUntil waits for
 * it. The remaining tests feed tables to the functions for proofs, nonces, error classification
 * and address lists. The handshake tests with an independent peer need an openssl program that can
 * be started by name.
 */
#include "SharingTLS.h"

#include "support/WaitFor.h"

#include <QProcess>
#include <QRegularExpression>
#include <QSslCipher>
#include <QSslSocket>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

using SharingTLS::Interface;
using SharingTLS::KeyEntry;

namespace {

// Thirty-two equal bytes, so two rows hold the same pairing key exactly when they use the same
// letter.
Crypto::SecretBytes pairingKeyOf(char fill)
{
    return Crypto::SecretBytes(QByteArray(32, fill));
}

// The openssl option -psk takes its key as hex digits.
QString hex(const Crypto::SecretBytes &key)
{
    return QString::fromLatin1(key.bytes().toHex());
}

// An openssl command-line peer, killed when the test is done with it.
class OpensslPeer
{
public:
    explicit OpensslPeer(const QStringList &arguments)
    {
        // Diagnostics on the error channel are merged in, so that output() finds both the normal
        // lines and the alert texts the rows look for.
        m_process.setProcessChannelMode(QProcess::MergedChannels);
        m_process.start(QStringLiteral("openssl"), arguments);
    }
    ~OpensslPeer()
    {
        // The process is waited for after the kill, so it is gone before m_process is destroyed.
        // This also ends peers that would otherwise keep waiting for input.
        m_process.kill();
        m_process.waitForFinished();
    }

    QProcess &process() { return m_process; }

    QString output()
    {
        // Reading drains the process, so the text is collected in m_output and earlier lines can
        // still be found by later searches. Reading directly from process() would take text away
        // from them.
        m_output += QString::fromLocal8Bit(m_process.readAll());
        return m_output;
    }
    bool waitForOutput(const QString &text)
    {
        return waitUntil([&] { return output().contains(text); });
    }
    bool waitForExit()
    {
        // Also true when the program could not be started; the output is then empty and the
        // caller's check of its text fails.
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; });
    }

    // The port a server that was told to take any port printed.
    quint16 acceptedPort()
    {
        // Gives 0 when no such line appears in time. No listener has that port, so the caller can
        // test for it.
        if (!waitUntil([&] { return acceptLine().hasMatch(); }))
            return 0;
        return quint16(acceptLine().captured(1).toUInt());
    }

private:
    QRegularExpressionMatch acceptLine()
    {
        static const QRegularExpression line(QStringLiteral("ACCEPT [^\\n]*:(\\d+)\\n"));
        return line.match(output());
    }

    QProcess m_process;
    QString m_output;
};

// How a handshake attempt on our side ended.
struct Outcome {
    // All three can be set in one attempt, for instance an alert and the error that follows it.
    // Tests wait for either encrypted or error.
    bool encrypted = false;
    std::optional<QAbstractSocket::SocketError> error;
    std::optional<QSsl::AlertType> alert;
};

// Has to be called before the connection starts, or an early signal would be missed. The lambdas
// write into the caller's outcome by reference.
void follow(QSslSocket &socket, Outcome &outcome)
{
    QObject::connect(&socket, &QSslSocket::encrypted, [&] { outcome.encrypted = true; });
    QObject::connect(&socket, &QAbstractSocket::errorOccurred,
                     [&](QAbstractSocket::SocketError error) {
                         // The first error is kept, since it names the cause; later ones may only
                         // be consequences of the closing connection.
                         if (!outcome.error)
                             outcome.error = error;
                     });
    QObject::connect(&socket, &QSslSocket::alertReceived,
                     [&](QSsl::AlertLevel level, QSsl::AlertType type, const QString &) {
                         // Warning-level alerts, such as a TLS 1.2 close notify, are passed over,
                         // so a normal goodbye is not recorded as the reason for a failure.
                         if (level == QSsl::AlertLevel::Fatal && !outcome.alert)
                             outcome.alert = type;
                     });
}

// The listener of the sharing server as it is really built: the TLS starts
// on the accepted descriptor, answering keys from a table.
class PskServer : public QTcpServer
{
public:
    explicit PskServer(QHash<QString, Crypto::SecretBytes> table) : m_table(std::move(table)) {}

    // Null until a client has connected, so a test asserts it before looking inside when the
    // handshake may not have come that far. The listener is its parent and deletes it.
    QSslSocket *socket = nullptr;
    Outcome outcome;

protected:
    void incomingConnection(qintptr descriptor) override
    {
        // There is one socket and one Outcome for each listener, so only the first connection is
        // handled.
        if (socket)
            return;
        socket = new QSslSocket(this);
        socket->setSslConfiguration(SharingTLS::configuration());
        // Called with the identity the client names. An empty result means that the identity is
        // unknown, which is a different failure from a known identity with a wrong key.
        SharingTLS::answerKeys(socket, [this](const QString &identity) -> std::optional<Crypto::SecretBytes> {
            const auto found = m_table.constFind(identity);
            if (found == m_table.constEnd())
                return std::nullopt;
            return *found;
        });
        // Configuration, key callback and recording are all set up before the descriptor is handed
        // over and encryption starts, because the handshake can use them from that moment on.
        follow(*socket, outcome);
        socket->setSocketDescriptor(descriptor);
        socket->startServerEncryption();
    }

private:
    QHash<QString, Crypto::SecretBytes> m_table;
};

const QString clientID = QStringLiteral("0123456789abcdef0123456789abcdef");

}

// Our client against an independent TLS implementation acting as the owner.
struct ClientRow {
    const char *name;
    QStringList serverFlags; // besides the key and identity
    char serverKey;          // the pairing key the server's key is derived from
    QString serverIdentity;
    // False means more than a missing connection: the failure must also be classified as a key
    // rejection.
    bool completes;
};

// Found by GoogleTest through the type's namespace. Without it a failing row would be printed as
// raw bytes.
void PrintTo(const ClientRow &row, std::ostream *out)
{
    *out << row.name;
}

class SharingTLSClientTest : public ::testing::TestWithParam<ClientRow>
{
};

// Our side always offers the key made from 'a'; the row decides what the server holds and which
// versions and suites it speaks.
TEST_P(SharingTLSClientTest, HandshakesWithAnIndependentServer)
{
    const ClientRow &row = GetParam();
    const KeyEntry mine = SharingTLS::personEntry(clientID, pairingKeyOf('a'));
    const KeyEntry theirs = SharingTLS::personEntry(row.serverIdentity, pairingKeyOf(row.serverKey));
    // The server runs without a certificate, takes any free port on loopback and quits after one
    // connection. The port is therefore known only once it has printed it.
    OpensslPeer server(QStringList {QStringLiteral("s_server"), QStringLiteral("-nocert"), QStringLiteral("-psk"),
                                    hex(theirs.key), QStringLiteral("-psk_identity"), row.serverIdentity,
                                    QStringLiteral("-accept"), QStringLiteral("127.0.0.1:0"),
                                    QStringLiteral("-naccept"), QStringLiteral("1")}
                       + row.serverFlags);
    const quint16 port = server.acceptedPort();
    ASSERT_NE(port, 0) << server.output().toStdString();

    QSslSocket socket;
    socket.setSslConfiguration(SharingTLS::configuration());
    SharingTLS::offerKey(&socket, mine);
    Outcome outcome;
    follow(socket, outcome);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), port);
    // Waits for either ending, so a refused handshake is noticed when it fails and does not use up
    // the whole wait.
    ASSERT_TRUE(waitUntil([&] { return outcome.encrypted || outcome.error; })) << server.output().toStdString();

    if (row.completes) {
        ASSERT_TRUE(outcome.encrypted) << socket.errorString().toStdString() << server.output().toStdString();
        EXPECT_EQ(socket.sessionProtocol(), QSsl::TlsV1_2);
        // The exact suite is checked as well as the version, so a change of configuration that
        // still connects, but with something else, is caught.
        EXPECT_EQ(socket.sessionCipher().name(), QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"));
        // Bytes really pass, under the key both sides derived.
        socket.write("through the channel\n");
        EXPECT_TRUE(server.waitForOutput(QStringLiteral("through the channel")));
    } else {
        EXPECT_FALSE(outcome.encrypted);
        ASSERT_TRUE(outcome.error);
        // This is what tells a wrong or unsuitable peer from one that merely could not be reached,
        // so an arbitrary error is not enough.
        EXPECT_TRUE(SharingTLS::isKeyRejection(*outcome.error, outcome.alert))
            << "error " << *outcome.error << " " << socket.errorString().toStdString();
    }
}

// The row names become part of the test names, so they may hold only letters and digits, unlike
// the free text used in the tables of other tests.
INSTANTIATE_TEST_SUITE_P(
    Rows, SharingTLSClientTest,
    ::testing::Values(
        ClientRow {"sameKey", {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305")}, 'a', clientID, true},
        ClientRow {"serverHoldsAnotherKey", {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305")}, 'b', clientID, false},
        ClientRow {"serverSpeaksOnlyTls13", {QStringLiteral("-tls1_3")}, 'a', clientID, false},
        // A server that only offers certificate suites must never pass for
        // one that proved our key.
        ClientRow {"serverOffersOnlyCertificateSuites", {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"), QStringLiteral("ECDHE-RSA-AES128-GCM-SHA256")}, 'a', clientID, false}),
    [](const ::testing::TestParamInfo<ClientRow> &info) { return std::string(info.param.name); });

// Our listener against an independent client.
struct ServerRow {
    const char *name;
    QStringList clientFlags;
    char clientKey;
    QString clientIdentity;
    const char *clientSays; // in the client's output
    // On true the client's text is looked for while it is still connected; on false the client has
    // to exit first.
    bool completes;
    // Whether the handshake got as far as naming an identity: TLS 1.3 never
    // asks for a pre-shared key here.
    bool namesIdentity = true;
};

void PrintTo(const ServerRow &row, std::ostream *out)
{
    *out << row.name;
}

class SharingTLSServerTest : public ::testing::TestWithParam<ServerRow>
{
};

// The table holds one person and one ticket, and the row decides what the client offers. Failing
// rows also check the client's own message, which separates a wrong key from an unknown name.
TEST_P(SharingTLSServerTest, AnswersAnIndependentClientFromItsKeyTable)
{
    const ServerRow &row = GetParam();
    const KeyEntry known = SharingTLS::personEntry(clientID, pairingKeyOf('a'));
    const std::optional<KeyEntry> ticket =
        SharingTLS::ticketEntry(QStringLiteral("2f1c8a6e-1d7b-4c1e-9a55-0c9e3b7d4a21"),
                                Crypto::toBase64(QByteArray(32, 't')));
    ASSERT_TRUE(ticket);
    PskServer listener({{known.identity, known.key}, {ticket->identity, ticket->key}});
    ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));

    // For a ticket the row gives just the prefix as a marker: the complete ticket entry is used in
    // its place and clientKey is ignored. Other rows derive the key from their own identity and
    // letter.
    const KeyEntry offered = row.clientIdentity.startsWith(QLatin1String(SharingTLS::ticketPrefix))
                                 ? *ticket
                                 : SharingTLS::personEntry(row.clientIdentity, pairingKeyOf(row.clientKey));
    OpensslPeer client(QStringList {QStringLiteral("s_client"), QStringLiteral("-connect"),
                                    QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()),
                                    QStringLiteral("-psk"), hex(offered.key), QStringLiteral("-psk_identity"),
                                    offered.identity}
                       + row.clientFlags);

    if (row.completes) {
        ASSERT_TRUE(waitUntil([&] { return listener.outcome.encrypted || listener.outcome.error; }));
        ASSERT_TRUE(listener.outcome.encrypted) << client.output().toStdString();
        EXPECT_EQ(listener.socket->sessionProtocol(), QSsl::TlsV1_2);
        EXPECT_EQ(listener.socket->sessionCipher().name(), QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"));
        // The listener has to know who connected, as the key alone does not carry a name. For the
        // ticket row this is the full ticket identity.
        EXPECT_EQ(SharingTLS::offeredIdentity(*listener.socket), offered.identity);
        client.process().write("from the client\n");
        EXPECT_TRUE(waitUntil([&] { return listener.socket->canReadLine(); }));
        EXPECT_EQ(listener.socket->readLine(), QByteArray("from the client\n"));
        EXPECT_TRUE(client.waitForOutput(QString::fromLatin1(row.clientSays))) << client.output().toStdString();
    } else {
        // Waiting for the exit first makes sure that the client's last message has been written
        // before its output is searched.
        EXPECT_TRUE(client.waitForExit()) << client.output().toStdString();
        EXPECT_TRUE(client.output().contains(QString::fromLatin1(row.clientSays))) << client.output().toStdString();
        EXPECT_FALSE(listener.outcome.encrypted);
        if (row.namesIdentity) {
            ASSERT_TRUE(listener.socket);
            EXPECT_EQ(SharingTLS::offeredIdentity(*listener.socket), offered.identity)
                << "the identity is recorded even when it is refused";
        }
    }
}

// Fixes version and suite, so that in the rows using it the key or the identity alone decides the
// outcome.
const QStringList tls12 {QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                         QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305")};

// A wrong key shows up as "bad record mac": both sides go on to derive keys, these differ, and the
// first protected record does not decrypt. An identity missing from the table is answered earlier,
// with its own alert.
INSTANTIATE_TEST_SUITE_P(
    Rows, SharingTLSServerTest,
    ::testing::Values(
        ServerRow {"knownPerson", tls12, 'a', clientID, "Cipher is ECDHE-PSK-CHACHA20-POLY1305", true},
        ServerRow {"liveTicket", tls12, 'a', QStringLiteral("ticket-"), "Cipher is ECDHE-PSK-CHACHA20-POLY1305", true},
        ServerRow {"wrongKey", tls12, 'b', clientID, "bad record mac", false},
        ServerRow {"unknownIdentity", tls12, 'a', QStringLiteral("ffffffffffffffffffffffffffffffff"),
                   "unknown psk identity", false},
        ServerRow {"clientAsksForTls13", {QStringLiteral("-tls1_3")}, 'a', clientID, "alert protocol version", false, false}),
    [](const ::testing::TestParamInfo<ServerRow> &info) { return std::string(info.param.name); });

TEST(SharingTLSTest, OurClientAndOurListenerAgreeOnlyOnTheSameKey)
{
    // Both ends of a real pairing run this code, so this is the pair that
    // must work; a version range that let TLS 1.3 in would break it.
    struct {
        const char *name;
        char clientKey;
        bool completes;
    } const rows[] = {{"same pairing key", 'a', true}, {"another pairing key", 'b', false}};
    for (const auto &row : rows) {
        const KeyEntry known = SharingTLS::personEntry(clientID, pairingKeyOf('a'));
        PskServer listener({{known.identity, known.key}});
        ASSERT_TRUE(listener.listen(QHostAddress::LocalHost, 0));

        QSslSocket socket;
        socket.setSslConfiguration(SharingTLS::configuration());
        SharingTLS::offerKey(&socket, SharingTLS::personEntry(clientID, pairingKeyOf(row.clientKey)));
        Outcome outcome;
        follow(socket, outcome);
        socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), listener.serverPort());
        // Both ends are waited for, since each reports its result separately and one may still be
        // working when the other is done.
        ASSERT_TRUE(waitUntil([&] {
            return (outcome.encrypted || outcome.error) && (listener.outcome.encrypted || listener.outcome.error);
        })) << row.name;
        EXPECT_EQ(outcome.encrypted, row.completes) << row.name << " " << socket.errorString().toStdString();
        EXPECT_EQ(listener.outcome.encrypted, row.completes) << row.name;
        ASSERT_TRUE(listener.socket);
        // Holds for the wrong key too: the client names its identity before the keys are put to
        // the test.
        EXPECT_EQ(SharingTLS::offeredIdentity(*listener.socket), clientID) << row.name;
        if (row.completes) {
            EXPECT_EQ(socket.sessionProtocol(), QSsl::TlsV1_2);
            EXPECT_EQ(socket.sessionCipher().name(), QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"));
        } else {
            ASSERT_TRUE(outcome.error) << row.name;
            EXPECT_TRUE(SharingTLS::isKeyRejection(*outcome.error, outcome.alert)) << row.name;
        }
    }
}

// A secret arrives as text, so the entry is optional and empty when that text is not exact base64.
TEST(SharingTLSTest, TicketEntryNeedsASecretThatIsStrictBase64)
{
    const QString id = QStringLiteral("2f1c8a6e-1d7b-4c1e-9a55-0c9e3b7d4a21");
    // Thirty-two bytes give 44 letters, the last of them one fill sign. Removing it leaves 43,
    // which a lenient decoder would still accept.
    const QString secret = Crypto::toBase64(QByteArray(32, 't'));
    const std::optional<KeyEntry> entry = SharingTLS::ticketEntry(id, secret);
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->identity, QStringLiteral("ticket-") + id);
    EXPECT_EQ(entry->key.size(), 32);

    struct {
        const char *name;
        QString secret;
    } const refused[] = {
        {"fill left off", QString(secret).remove(QLatin1Char('='))},
        {"stray character", QStringLiteral("*") + secret.mid(1)},
        {"not base64 at all", QStringLiteral("ticket secret")},
    };
    // The stray-character row replaces the first letter and keeps the length of 44, so a test of
    // the length alone would let it pass.
    for (const auto &row : refused)
        EXPECT_FALSE(SharingTLS::ticketEntry(id, row.secret)) << row.name;
}

TEST(SharingTLSTest, KeysForTheChannelAndForProofsDiffer)
{
    // One pairing key feeds both; a proof key that equalled the channel key
    // would let whoever sees one forge the other.
    const Crypto::SecretBytes pairing = pairingKeyOf('p');
    const Crypto::SecretBytes channel = SharingTLS::personEntry(clientID, pairing).key;
    const Crypto::SecretBytes proofs = SharingTLS::handshakeKey(pairing);
    EXPECT_EQ(channel.size(), 32);
    EXPECT_EQ(proofs.size(), 32);
    EXPECT_NE(channel.bytes(), proofs.bytes());
    // The pairing key itself must not serve as the channel key either; both keys in use are
    // derived from it.
    EXPECT_NE(channel.bytes(), pairing.bytes());
}

TEST(SharingTLSTest, ProofsVerifyOnlyWithTheSamePartsAndKey)
{
    const Crypto::SecretBytes key = SharingTLS::handshakeKey(pairingKeyOf('h'));
    const QString nonce = SharingTLS::makeNonce();
    const QString serverID = QStringLiteral("aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa");
    // The order of the parts matters, as the row with swapped ids shows: a proof made for one
    // direction does not hold for the other.
    const QString mac = SharingTLS::sign({nonce, serverID, clientID}, key);
    // Thirty-two bytes in base64: thirty of them make 40 letters, the last two make three letters
    // and one fill sign.
    EXPECT_EQ(mac.size(), 44);
    EXPECT_TRUE(SharingTLS::verify(mac, {nonce, serverID, clientID}, key));

    struct {
        const char *name;
        // Optional, like the mac field of a message, so a missing mac can be passed straight in
        // and must fail just like a malformed one.
        std::optional<QString> mac;
        QStringList parts;
        Crypto::SecretBytes key;
    } const failing[] = {
        {"ids swapped", mac, {nonce, clientID, serverID}, key},
        {"another nonce", mac, {SharingTLS::makeNonce(), serverID, clientID}, key},
        {"another key", mac, {nonce, serverID, clientID}, SharingTLS::handshakeKey(pairingKeyOf('x'))},
        {"no mac", std::nullopt, {nonce, serverID, clientID}, key},
        {"empty mac", QString(), {nonce, serverID, clientID}, key},
        {"fill left off", QString(mac).remove(QLatin1Char('=')), {nonce, serverID, clientID}, key},
        {"not base64", QStringLiteral("not a mac"), {nonce, serverID, clientID}, key},
        {"a prefix of the code", Crypto::toBase64(Crypto::fromBase64(mac)->left(16)), {nonce, serverID, clientID}, key},
    };
    // The prefix row is proper base64 of the first 16 of 32 bytes. It must fail, so the comparison
    // has to cover the full length and not just the bytes that were sent.
    for (const auto &row : failing)
        EXPECT_FALSE(SharingTLS::verify(row.mac, row.parts, row.key)) << row.name;
}

TEST(SharingTLSTest, NoncesAreFreshAndTheirFormIsChecked)
{
    const QString first = SharingTLS::makeNonce();
    const QString second = SharingTLS::makeNonce();
    EXPECT_NE(first, second);
    EXPECT_EQ(first.size(), 44);
    EXPECT_TRUE(SharingTLS::isNonce(first));
    EXPECT_TRUE(SharingTLS::isNonce(second));

    // Thirty-two bytes are 256 bits, while the 43 letters before the fill hold 258, which leaves
    // two over. Index 42 is the last of those letters; a lenient decoder would ignore the extra
    // bit and let several texts stand for one nonce.
    QString strayBits = first;
    // The last letter before the fill carries 2 unused bits; "B" sets one.
    strayBits[42] = QLatin1Char('B');
    struct {
        const char *name;
        QString text;
        bool isNonce;
    } const rows[] = {
        {"made here", first, true},
        {"empty", QString(), false},
        {"fill left off", first.left(43), false},
        {"31 bytes", Crypto::toBase64(QByteArray(31, 'n')), false},
        {"33 bytes, also 44 letters", Crypto::toBase64(QByteArray(33, 'n')), false},
        {"a letter outside base64", QStringLiteral("*") + first.mid(1), false},
        {"URL-safe letters", Crypto::toBase64(QByteArray(32, char(0xfb))).replace(QLatin1Char('+'), QLatin1Char('-')), false},
        {"bits under the fill", strayBits, false},
        {"padded with a space", first.left(43) + QLatin1Char(' '), false},
    };
    // The row of 33 bytes also has 44 letters, but no fill, so the length of the text does not
    // settle it. In the URL-safe row the bytes start with the bits 111110, which is the letter
    // "+", so the replacement does change the text.
    for (const auto &row : rows)
        EXPECT_EQ(SharingTLS::isNonce(row.text), row.isNonce) << row.name;
}

// A failed handshake counts as a rejection with or without an alert. A connection closed by the
// peer counts only with an alert other than close notify, because without one it may just as well
// be a peer that went away. Errors from before any handshake do not count.
TEST(SharingTLSTest, KeyRejectionTellsARefusedKeyFromAnUnreachablePeer)
{
    using E = QAbstractSocket::SocketError;
    using A = QSsl::AlertType;
    struct {
        const char *name;
        E error;
        // Nothing here means that no fatal alert was received, as in an Outcome whose alert was
        // never set.
        std::optional<A> alert;
        bool rejection;
    } const rows[] = {
        {"handshake failed", E::SslHandshakeFailedError, std::nullopt, true},
        {"bad record mac", E::SslHandshakeFailedError, A::BadRecordMac, true},
        {"unknown psk identity", E::SslHandshakeFailedError, A::UnknownPskIdentity, true},
        {"handshake failure alert", E::SslHandshakeFailedError, A::HandshakeFailure, true},
        {"illegal parameter", E::SslHandshakeFailedError, A::IllegalParameter, true},
        {"decrypt error", E::SslHandshakeFailedError, A::DecryptError, true},
        {"protocol version", E::SslHandshakeFailedError, A::ProtocolVersion, true},
        {"fatal alert before the peer closed", E::RemoteHostClosedError, A::UnknownPskIdentity, true},
        {"closed by the peer", E::RemoteHostClosedError, std::nullopt, false},
        {"closed after close notify", E::RemoteHostClosedError, A::CloseNotify, false},
        {"refused", E::ConnectionRefusedError, std::nullopt, false},
        {"name does not resolve", E::HostNotFoundError, std::nullopt, false},
        {"timed out", E::SocketTimeoutError, std::nullopt, false},
        {"network down", E::NetworkError, std::nullopt, false},
    };
    for (const auto &row : rows)
        EXPECT_EQ(SharingTLS::isKeyRejection(row.error, row.alert), row.rejection) << row.name;
}

TEST(SharingTLSTest, APlainTcpServiceAtAStaleAddressCountsAsARejection)
{
    // Whatever now listens at a stored address is not sharing: it answers a
    // ClientHello with bytes that are no TLS record.
    QTcpServer plain;
    ASSERT_TRUE(plain.listen(QHostAddress::LocalHost, 0));
    QObject::connect(&plain, &QTcpServer::newConnection, [&] {
        QTcpSocket *accepted = plain.nextPendingConnection();
        // Sent as soon as the connection is accepted. The first byte, "H", is 72, while TLS record
        // types lie between 20 and 24, so the client fails in the handshake and not through a
        // timeout.
        accepted->write("HTTP/1.1 400 Bad Request\r\n\r\n");
    });
    QSslSocket socket;
    socket.setSslConfiguration(SharingTLS::configuration());
    SharingTLS::offerKey(&socket, SharingTLS::personEntry(clientID, pairingKeyOf('a')));
    Outcome outcome;
    follow(socket, outcome);
    socket.connectToHostEncrypted(QStringLiteral("127.0.0.1"), plain.serverPort());
    ASSERT_TRUE(waitUntil([&] { return outcome.error.has_value(); }));
    EXPECT_TRUE(SharingTLS::isKeyRejection(*outcome.error, outcome.alert)) << socket.errorString().toStdString();
}

namespace {

// The flags default to an ordinary interface that is up; a row names them only when it differs.
// Addresses are given as text and may mix IPv4 and IPv6.
Interface interface(const char *name, std::initializer_list<const char *> addresses, bool up = true,
                    bool loopback = false, bool pointToPoint = false)
{
    Interface i;
    i.name = QString::fromLatin1(name);
    i.up = up;
    i.loopback = loopback;
    i.pointToPoint = pointToPoint;
    for (const char *address : addresses)
        i.addresses.append(QHostAddress(QString::fromLatin1(address)));
    return i;
}

}

TEST(SharingTLSTest, LocalAddressesKeepReachableIPv4InterfacesDefaultRouteFirst)
{
    const Interface lo = interface("lo", {"127.0.0.1", "::1"}, true, true);
    const Interface wifi = interface("wlp2s0", {"192.168.1.5", "fe80::1c2b:3aff:fe4d:5e6f"});
    // Stands before wifi in the default-route row, so wifi can come first in the result only
    // because it is named as the default route.
    const Interface wired = interface("enp3s0", {"10.0.0.7"});
    struct {
        const char *name;
        QList<Interface> interfaces;
        QString defaultRoute;
        QString hostName;
        QStringList addresses;
    } const rows[] = {
        {"one interface and a host name", {lo, wifi}, QString(), QStringLiteral("Studio"),
         {QStringLiteral("192.168.1.5:47470"), QStringLiteral("Studio.local:47470")}},
        {"only loopback and IPv6, so no host name alone",
         {lo, interface("enp3s0", {"fe80::2", "2001:db8::5"})}, QStringLiteral("enp3s0"), QStringLiteral("Studio"), {}},
        {"host name unknown", {wifi}, QString(), QString(), {QStringLiteral("192.168.1.5:47470")}},
        {"default route's interface first", {lo, wired, wifi}, QStringLiteral("wlp2s0"), QStringLiteral("Studio"),
         {QStringLiteral("192.168.1.5:47470"), QStringLiteral("10.0.0.7:47470"), QStringLiteral("Studio.local:47470")}},
        {"containers, VMs and tunnels left out",
         {interface("docker0", {"172.17.0.1"}), interface("br-3f2a9c", {"172.18.0.1"}),
          interface("virbr0", {"192.168.122.1"}), interface("veth12ab", {"169.254.3.3"}),
          interface("tun0", {"10.8.0.2"}), interface("wg0", {"10.9.0.2"}),
          interface("ppp0", {"10.64.0.9"}, true, false, true), wired},
         QStringLiteral("docker0"), QStringLiteral("Studio"),
         {QStringLiteral("10.0.0.7:47470"), QStringLiteral("Studio.local:47470")}},
        {"interface that is down", {interface("enp3s0", {"10.0.0.7"}, false)}, QString(), QStringLiteral("Studio"), {}},
        {"several addresses on one interface keep their order",
         {interface("enp3s0", {"10.0.0.7", "10.0.0.8"})}, QString(), QString(),
         {QStringLiteral("10.0.0.7:47470"), QStringLiteral("10.0.0.8:47470")}},
    };
    // The expected lists pin the order: addresses of the default route's interface, then the
    // others in their given order, then the host name with ".local". The host name is added only
    // if at least one IPv4 address remains. An interface that is left out stays out even as the
    // default route, as the docker0 row shows.
    for (const auto &row : rows)
        EXPECT_EQ(SharingTLS::localAddresses(47470, row.interfaces, row.defaultRoute, row.hostName), row.addresses)
            << row.name;
}

TEST(SharingTLSTest, SharingAddressesFromTheEnvironmentReplaceTheList)
{
    struct Restore {
        // Runs on each way out of the test, so the variable does not reach later tests in the same
        // process.
        ~Restore() { qunsetenv("IMLET_SHARING_ADDRESSES"); }
    } restore;
    struct {
        const char *name;
        QByteArray value;
        QStringList addresses;
    } const rows[] = {
        {"loopback, which the interfaces never give", "127.0.0.1", {QStringLiteral("127.0.0.1:5000")}},
        {"several, spaces around", "127.0.0.1, 10.0.0.2 ,Studio.local",
         {QStringLiteral("127.0.0.1:5000"), QStringLiteral("10.0.0.2:5000"), QStringLiteral("Studio.local:5000")}},
        {"set but empty", "", {}},
    };
    for (const auto &row : rows) {
        qputenv("IMLET_SHARING_ADDRESSES", row.value);
        EXPECT_EQ(SharingTLS::localAddresses(5000), row.addresses) << row.name;
    }

    qunsetenv("IMLET_SHARING_ADDRESSES");
    // With the variable gone, the machine's real interfaces are read. The result differs from one
    // machine to the next, so only the absence of loopback is checked.
    for (const QString &address : SharingTLS::localAddresses(5000))
        EXPECT_FALSE(address.startsWith(QLatin1String("127."))) << address.toStdString();
}

TEST(SharingTLSTest, RemoteAddressIsTheIPv4PeerOfAConnection)
{
    // A dual-stack listener sees an IPv4 peer as a mapped IPv6 address.
    QTcpServer listener;
    ASSERT_TRUE(listener.listen(QHostAddress::Any, 0));
    QTcpSocket client;
    client.connectToHost(QHostAddress::LocalHost, listener.serverPort());
    ASSERT_TRUE(waitUntil([&] { return listener.hasPendingConnections(); }));
    // Owned here although the listener is its parent. It is declared after the listener and so
    // destroyed first, which takes it off the parent's list and avoids a second delete.
    std::unique_ptr<QTcpSocket> accepted(listener.nextPendingConnection());
    ASSERT_TRUE(waitUntil([&] { return client.state() == QAbstractSocket::ConnectedState; }));
    EXPECT_EQ(accepted->peerAddress().protocol(), QAbstractSocket::IPv6Protocol);
    EXPECT_EQ(SharingTLS::remoteAddress(*accepted), QStringLiteral("127.0.0.1:%1").arg(client.localPort()));
    // Seen from the client, the remote end is the listener's port, while the accepted socket sees
    // the client's own temporary port.
    EXPECT_EQ(SharingTLS::remoteAddress(client), QStringLiteral("127.0.0.1:%1").arg(listener.serverPort()));

    QTcpServer ipv6;
    // Skipped where the machine has no IPv6 loopback, so the test does not fail for the lack of
    // it.
    if (ipv6.listen(QHostAddress::LocalHostIPv6, 0)) {
        QTcpSocket overIPv6;
        overIPv6.connectToHost(QHostAddress::LocalHostIPv6, ipv6.serverPort());
        ASSERT_TRUE(waitUntil([&] { return overIPv6.state() == QAbstractSocket::ConnectedState; }));
        EXPECT_EQ(SharingTLS::remoteAddress(overIPv6), std::nullopt) << "peers' address texts carry no IPv6";
    }

    QTcpSocket unconnected;
    // Without a peer there is no address, and the result is empty rather than a text with port 0.
    EXPECT_EQ(SharingTLS::remoteAddress(unconnected), std::nullopt);
}
