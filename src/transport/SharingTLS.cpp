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

std::optional<Endpoint> endpoint(const QString &address)
{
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
    if (!ok || port < 1 || port > 65535)
        return std::nullopt;
    return Endpoint{address.left(colon), quint16(port), {}};
}

}
