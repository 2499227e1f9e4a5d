/*
 * Supplies both ends of a pre-shared-key TLS connection with their keys, their configuration, and
 * the signed proofs exchanged on top of it. A pairing key or ticket secret becomes a KeyEntry,
 * which the dialling side hands to its socket and the listening side finds by identity during the
 * handshake. The identity named there stays on the server socket, so a later message can be
 * compared with it. Nonces and MACs travel as base64 text. The remaining functions list the IPv4
 * addresses a peer may dial, parse such an address back, and tell a key rejection from an ordinary
 * network failure.
 */
#include "SharingTLS.h"

#include "CryptoLabels.h"
#include "PairingKeys.h"

#include <QSslCertificate>
#include <QSslCipher>
#include <QSslKey>
#include <QSslPreSharedKeyAuthenticator>
#include <QSslSocket>

namespace SharingTLS {

namespace {

// Where a server socket keeps the identity its client named, so that the
// handshake's "auth" or "join" can be held against it later.
constexpr char identityProperty[] = "imletOfferedIdentity";

// Signer and verifier must pass the same parts in the same order, since the MAC covers this one
// joined string.
QByteArray joined(const QStringList &parts)
{
    return parts.join(QLatin1Char('|')).toUtf8();
}

// Container bridges, VM networks and tunnels: a peer that dialled one of
// their addresses would reach its own bridge or nothing at all.
bool isVirtual(const QString &name)
{
    // Matched as prefixes, so "tun" covers tun0 and tun1, while "br-" leaves an ordinary bridge
    // such as br0 listed.
    static const char *const prefixes[] = {"docker", "br-", "virbr", "veth", "tun", "wg"};
    for (const char *prefix : prefixes) {
        if (name.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

}

KeyEntry personEntry(const QString &identity, const Crypto::SecretBytes &pairingKey)
{
    return {identity, PairingKeys::deriveKey(pairingKey, QLatin1String(CryptoLabels::tlsKey))};
}

// Returns nothing when the secret does not yield a key. The prefix marks the identity as a
// ticket's, so tickets and people can share one key table.
std::optional<KeyEntry> ticketEntry(const QString &ticketID, const QString &secret)
{
    const std::optional<Crypto::SecretBytes> ticketKey = PairingKeys::symmetricKey(secret);
    if (!ticketKey)
        return std::nullopt;
    return KeyEntry {QLatin1String(ticketPrefix) + ticketID,
                     PairingKeys::deriveKey(*ticketKey, QLatin1String(CryptoLabels::tlsKey))};
}

// Uses a label of its own, so the key that signs messages differs from the TLS key derived from
// the same input.
Crypto::SecretBytes handshakeKey(const Crypto::SecretBytes &key)
{
    return PairingKeys::deriveKey(key, QLatin1String(CryptoLabels::handshake));
}

QSslConfiguration configuration()
{
    QSslConfiguration config = QSslConfiguration::defaultConfiguration();
    // Exactly 1.2: the suite exists only there, and a handshake that
    // negotiates 1.3 never asks for the pre-shared key.
    config.setProtocol(QSsl::TlsV1_2);
    config.setCiphers({QSslCipher(QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"))});
    // No certificate is ever sent, and nothing but the key-based suite is
    // offered, so a peer that cannot prove the key cannot finish either.
    config.setPeerVerifyMode(QSslSocket::VerifyNone);
    // The configuration starts from the application's default, so certificates and a private key
    // set there are cleared here.
    config.setCaCertificates({});
    config.setLocalCertificate(QSslCertificate());
    config.setPrivateKey(QSslKey());
    config.setPreSharedKeyIdentityHint({});
    // Every connection looks its key up in the table as it is now, so no
    // session may be resumed past a change of access.
    config.setSslOption(QSsl::SslOptionDisableSessionTickets, true);
    config.setSslOption(QSsl::SslOptionDisableSessionSharing, true);
    config.setSslOption(QSsl::SslOptionDisableSessionPersistence, true);
    return config;
}

void offerKey(QSslSocket *socket, const KeyEntry &entry)
{
    // The entry is captured by value, so the caller's copy may go away before the handshake.
    // Connect before the handshake starts, because the signal is emitted in the middle of it.
    QObject::connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                     [entry](QSslPreSharedKeyAuthenticator *authenticator) {
                         authenticator->setIdentity(entry.identity.toUtf8());
                         authenticator->setPreSharedKey(entry.key.bytes());
                     });
}

// The lookup runs when a client names its identity, not when the socket is set up, so it sees the
// keys of that moment. An identity without a key gets none set, and the handshake then fails.
void answerKeys(QSslSocket *socket, KeyLookup lookup)
{
    QObject::connect(socket, &QSslSocket::preSharedKeyAuthenticationRequired, socket,
                     [socket, lookup = std::move(lookup)](QSslPreSharedKeyAuthenticator *authenticator) {
                         const QString identity = QString::fromUtf8(authenticator->identity());
                         // Stored before the lookup, so the name is kept even when no key belongs
                         // to it.
                         socket->setProperty(identityProperty, identity);
                         if (const std::optional<Crypto::SecretBytes> key = lookup(identity))
                             authenticator->setPreSharedKey(key->bytes());
                     });
}

// Empty until the client has named an identity in the handshake.
QString offeredIdentity(const QSslSocket &socket)
{
    return socket.property(identityProperty).toString();
}

QString makeNonce()
{
    QByteArray bytes = Crypto::randomBytes(32);
    const QString nonce = Crypto::toBase64(bytes);
    Crypto::cleanse(bytes);
    return nonce;
}

// 32 bytes encode to 44 characters: ten groups of three give 40, and the last two bytes give three
// more and a "=". Since 31 and 33 bytes also take 44 characters, the decoded size is checked too.
bool isNonce(const QString &text)
{
    if (text.size() != 44)
        return false;
    const std::optional<QByteArray> bytes = Crypto::fromBase64(text);
    return bytes && bytes->size() == 32;
}

QString sign(const QStringList &parts, const Crypto::SecretBytes &key)
{
    return Crypto::toBase64(Crypto::hmacSha256(key.bytes(), joined(parts)));
}

// A missing, undecodable or wrongly sized code counts as a failed proof. The comparison takes
// constant time, so its duration does not show how many leading bytes matched.
bool verify(const std::optional<QString> &mac, const QStringList &parts, const Crypto::SecretBytes &key)
{
    if (!mac)
        return false;
    const std::optional<QByteArray> code = Crypto::fromBase64(*mac);
    if (!code || code->size() != 32)
        return false;
    return Crypto::constantTimeEqual(*code, Crypto::hmacSha256(key.bytes(), joined(parts)));
}

QStringList localAddresses(quint16 port)
{
    return localAddresses(port, QString());
}

QStringList localAddresses(quint16 port, const QString &publishedHostName)
{
    if (qEnvironmentVariableIsSet("IMLET_SHARING_ADDRESSES")) {
        QStringList addresses;
        const QStringList hosts = qEnvironmentVariable("IMLET_SHARING_ADDRESSES").split(QLatin1Char(','));
        for (const QString &host : hosts) {
            const QString trimmed = host.trimmed();
            if (!trimmed.isEmpty())
                addresses.append(trimmed + QLatin1Char(':') + QString::number(port));
        }
        return addresses;
    }
    const std::optional<QList<Interface>> interfaces = NetworkInterfaces::list();
    if (!interfaces)
        return {};
    return localAddresses(port, *interfaces, NetworkInterfaces::defaultRouteInterface(),
                          publishedHostName.isEmpty() ? NetworkInterfaces::hostName() : publishedHostName);
}

QStringList localAddresses(quint16 port, const QList<Interface> &interfaces, const QString &defaultRouteInterface,
                           const QString &hostName)
{
    QList<Interface> ordered;
    for (const Interface &interface : interfaces) {
        if (!interface.up || interface.loopback || interface.pointToPoint || isVirtual(interface.name))
            continue;
        if (!defaultRouteInterface.isEmpty() && interface.name == defaultRouteInterface)
            ordered.prepend(interface);
        else
            ordered.append(interface);
    }

    const QString suffix = QLatin1Char(':') + QString::number(port);
    QStringList addresses;
    for (const Interface &interface : ordered) {
        for (const QHostAddress &address : interface.addresses) {
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                addresses.append(address.toString() + suffix);
        }
    }
    // The name is only an extra way to reach a listed address, so without any address it is left
    // out as well.
    if (!addresses.isEmpty() && !hostName.isEmpty())
        addresses.append(hostName + QLatin1String(".local") + suffix);
    return addresses;
}

std::optional<QString> remoteAddress(const QAbstractSocket &socket)
{
    const QHostAddress peer = socket.peerAddress();
    const quint16 port = socket.peerPort();
    if (peer.isNull() || port == 0)
        return std::nullopt;
    bool isIPv4 = false;
    const quint32 ipv4 = peer.toIPv4Address(&isIPv4);
    if (!isIPv4)
        return std::nullopt;
    return QHostAddress(ipv4).toString() + QLatin1Char(':') + QString::number(port);
}

// A listed alert decides on its own; with any other alert, or none, the socket error decides.
bool isKeyRejection(QAbstractSocket::SocketError error, std::optional<QSsl::AlertType> alert)
{
    if (alert) {
        switch (*alert) {
        case QSsl::AlertType::BadRecordMac:
        case QSsl::AlertType::HandshakeFailure:
        case QSsl::AlertType::IllegalParameter:
        case QSsl::AlertType::DecryptError:
        case QSsl::AlertType::ProtocolVersion:
        case QSsl::AlertType::UnknownPskIdentity:
            return true;
        default:
            break;
        }
    }
    // A closed connection, a refused or timed-out dial and a name that does
    // not resolve say nothing about our key.
    return error == QAbstractSocket::SslHandshakeFailedError;
}

std::optional<Endpoint> endpoint(const QString &address)
{
    // Splitting at the first colon rules out bare IPv6: "::1:4000" has its colon at 0, and
    // "fe80::1:4000" leaves ":1:4000", which fails the digit check. An empty host is refused here
    // too.
    const qsizetype colon = address.indexOf(QLatin1Char(':'));
    if (colon <= 0)
        return std::nullopt;
    const QStringView digits = QStringView(address).mid(colon + 1);
    // Only ASCII digits: toUInt alone would take a sign or blanks.
    if (digits.isEmpty())
        return std::nullopt;
    for (const QChar c : digits)
        if (c < u'0' || c > u'9')
            return std::nullopt;
    bool ok = false;
    const uint port = digits.toUInt(&ok);
    // The range is checked before narrowing, since 65536 would wrap to 0 as a quint16. A number
    // too long for uint clears `ok`.
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return Endpoint{address.left(colon), quint16(port), {}};
}

}
