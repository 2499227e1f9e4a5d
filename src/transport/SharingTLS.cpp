#include "SharingTLS.h"

namespace SharingTLS {

KeyEntry personEntry(const QString &identity, const Crypto::SecretBytes &)
{
    return {identity, {}};
}

std::optional<KeyEntry> ticketEntry(const QString &, const QString &)
{
    return std::nullopt;
}

Crypto::SecretBytes handshakeKey(const Crypto::SecretBytes &)
{
    return {};
}

QSslConfiguration configuration()
{
    return {};
}

void offerKey(QSslSocket *, const KeyEntry &)
{
}

QString makeNonce()
{
    return {};
}

bool isNonce(const QString &)
{
    return false;
}

QString sign(const QStringList &, const Crypto::SecretBytes &)
{
    return {};
}

bool verify(const std::optional<QString> &, const QStringList &, const Crypto::SecretBytes &)
{
    return false;
}

QStringList localAddresses(quint16)
{
    return {};
}

QStringList localAddresses(quint16, const QList<Interface> &, const QString &, const QString &)
{
    return {};
}

std::optional<QString> remoteAddress(const QAbstractSocket &)
{
    return std::nullopt;
}

bool isKeyRejection(QAbstractSocket::SocketError, std::optional<QSsl::AlertType>)
{
    return false;
}

std::optional<Endpoint> endpoint(const QString &)
{
    return std::nullopt;
}

}
