#pragma once

#include "Crypto.h"
#include "NetworkInterfaces.h"
#include "SharingRecords.h"

#include <QAbstractSocket>
#include <QHostAddress>
#include <QList>
#include <QSsl>
#include <QSslConfiguration>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QSslSocket;

// What both ends of a sharing connection agree on: TLS 1.2 with one
// pre-shared-key suite and no certificates, the keys and identities each
// side offers, the proofs sent inside the channel, and where this computer
// can be reached.
namespace SharingTLS {

inline constexpr char serviceType[] = "_imlet._tcp";
inline constexpr quint16 defaultPort = 47470;
inline constexpr char ticketPrefix[] = "ticket-";
// From the start of a connection attempt to the server's greeting.
inline constexpr int connectTimeoutMs = 6000;

// One pre-shared key and the identity it is offered under.
struct KeyEntry {
    QString identity;
    Crypto::SecretBytes key; // 32 bytes
};

// The entry of a paired person: their id (on the server) or my own id (on
// the client), and the TLS key derived from our pairing key.
KeyEntry personEntry(const QString &identity, const Crypto::SecretBytes &pairingKey);
// "ticket-<id>" and the key derived from the ticket's secret; nothing when
// the secret is not base64.
std::optional<KeyEntry> ticketEntry(const QString &ticketID, const QString &secret);
// The key handshake proofs are made with, from a pairing key or a ticket's
// secret key.
Crypto::SecretBytes handshakeKey(const Crypto::SecretBytes &key);

// The configuration every sharing socket uses: exactly TLS 1.2, the one
// ECDHE-PSK-CHACHA20-POLY1305 suite, no certificate, no session reuse.
QSslConfiguration configuration();
// A client socket offering `entry` whenever the server asks for a key.
void offerKey(QSslSocket *socket, const KeyEntry &entry);

// The key of an identity a client named, from the server's current key
// table; nothing for an identity the table does not hold.
using KeyLookup = std::function<std::optional<Crypto::SecretBytes>(const QString &identity)>;
// A server socket answering the client's identity from `lookup` during the
// handshake. An unknown identity gets no key, which the client sees as
// "unknown psk identity". The identity is recorded on the socket either way.
void answerKeys(QSslSocket *socket, KeyLookup lookup);
// The identity the client named in its handshake; empty before it did.
QString offeredIdentity(const QSslSocket &socket);

// 32 random bytes as padded standard base64 (44 characters).
QString makeNonce();
// Whether a peer's nonce has exactly that form.
bool isNonce(const QString &text);
// HMAC-SHA256 of the parts joined with "|", as standard base64.
QString sign(const QStringList &parts, const Crypto::SecretBytes &key);
// False for an absent or malformed code; compared in constant time.
bool verify(const std::optional<QString> &mac, const QStringList &parts, const Crypto::SecretBytes &key);

// One network interface as the address rule sees it.
using Interface = NetworkInterfaces::Interface;

// This computer's reachable addresses, each "host:port": IPv4 addresses of
// interfaces that are up, not loopback and not a point-to-point, container,
// VM or tunnel interface, the default route's interface first, then
// "<host name>.local:<port>" when there was at least one. IMLET_SHARING_ADDRESSES
// (comma-separated hosts), when set, stands in for the whole list.
QStringList localAddresses(quint16 port);
// The same with the host name that discovery publishes (which may carry a
// suffix after a conflict on the network) in place of the kernel's; an
// empty name falls back to the kernel's.
QStringList localAddresses(quint16 port, const QString &publishedHostName);
// The rule itself, over a given interface list.
QStringList localAddresses(quint16 port, const QList<Interface> &interfaces, const QString &defaultRouteInterface,
                           const QString &hostName);

// "host:port" of the peer of a connected socket, IPv4 only (a mapped IPv6
// address as the IPv4 address it carries); nothing otherwise.
std::optional<QString> remoteAddress(const QAbstractSocket &socket);

// Whether a failed attempt means the peer refused our key, rather than that
// it could not be reached or closed the connection.
bool isKeyRejection(QAbstractSocket::SocketError error, std::optional<QSsl::AlertType> alert = std::nullopt);

// Where a connection is tried: a host (name or IPv4 literal) and port, or
// the DNS-SD service of a peer.
struct Endpoint {
    QString host;     // empty for a service
    quint16 port = 0;
    QString service;  // the peer id of a DNS-SD service; empty for a host

    bool isService() const { return !service.isEmpty(); }
    bool operator==(const Endpoint &) const = default;
};

// "host:port" split at the first ":"; nothing without a colon or with a
// port that is not 1–65535.
std::optional<Endpoint> endpoint(const QString &address);

}
