/*
 * Reduces address text to one normal "host:port" form and keeps what points into the local
 * network. Both storable() overloads apply the same range test and write IPv4 through ipv4Text(),
 * so equal addresses become equal texts. The merged() lists rely on that to drop repeats, and
 * their order is the order of preference.
 */
#include "PeerAddresses.h"

#include <QRegularExpression>

namespace PeerAddresses {

namespace {

// Dotted decimal with four parts and no leading zeros: other spellings
// ("10.1", "010.0.0.1", "0x0a.0.0.1") mean different hosts to different
// parsers.
std::optional<quint32> ipv4(QStringView host)
{
    static const QRegularExpression form(QStringLiteral("^(0|[1-9][0-9]{0,2})(\\.(0|[1-9][0-9]{0,2})){3}$"));
    if (!form.match(host).hasMatch())
        return std::nullopt;
    quint32 value = 0;
    for (QStringView part : host.split(QLatin1Char('.'))) {
        const int octet = part.toInt();
        // The pattern lets through three-digit parts up to 999, so the range is tested here.
        if (octet > 255)
            return std::nullopt;
        value = (value << 8) | quint32(octet);
    }
    return value;
}

bool localIPv4(quint32 a, bool allowLoopback)
{
    const auto in = [a](quint32 net, int bits) { return (a >> (32 - bits)) == (net >> (32 - bits)); };
    if (in(0x0A000000, 8) || in(0xAC100000, 12) || in(0xC0A80000, 16) || in(0xA9FE0000, 16))
        return true;
    return allowLoopback && in(0x7F000000, 8);
}

bool localName(QStringView host)
{
    // At least one label must stand before "local", each of at most 63 characters: "Studio.local"
    // passes, "local" alone does not.
    static const QRegularExpression form(
        QStringLiteral("^([A-Za-z0-9]([A-Za-z0-9-]{0,61}[A-Za-z0-9])?\\.)+local$"),
        QRegularExpression::CaseInsensitiveOption);
    return host.size() <= 253 && form.match(host).hasMatch();
}

std::optional<quint16> port(QStringView text)
{
    static const QRegularExpression form(QStringLiteral("^[1-9][0-9]{0,4}$"));
    if (!form.match(text).hasMatch())
        return std::nullopt;
    const int value = text.toInt();
    // Five digits reach 99999, so the upper limit needs its own test; port 0 already fails the
    // pattern.
    if (value > 65535)
        return std::nullopt;
    return quint16(value);
}

QString ipv4Text(quint32 a)
{
    return QStringLiteral("%1.%2.%3.%4").arg(a >> 24).arg((a >> 16) & 0xFF).arg((a >> 8) & 0xFF).arg(a & 0xFF);
}

}

bool loopbackAllowed()
{
    return qEnvironmentVariableIsSet("IMLET_SHARING_ADDRESSES");
}

std::optional<QString> storable(const QHostAddress &host, quint16 portNumber, bool allowLoopback)
{
    bool isIPv4 = false;
    const quint32 a = host.toIPv4Address(&isIPv4);
    // This overload gets its port as a number that never went through port(), so zero is refused
    // here.
    if (!isIPv4 || portNumber == 0 || !localIPv4(a, allowLoopback))
        return std::nullopt;
    return ipv4Text(a) + QLatin1Char(':') + QString::number(portNumber);
}

std::optional<QString> storable(QStringView text, bool allowLoopback)
{
    // An IPv6 literal has colons of its own, so its port is after the last.
    const qsizetype colon = text.startsWith(QLatin1Char('[')) || text.count(QLatin1Char(':')) > 1
                                ? text.lastIndexOf(QLatin1Char(':'))
                                : text.indexOf(QLatin1Char(':'));
    // Covers both a missing colon (-1) and an empty host (0).
    if (colon <= 0)
        return std::nullopt;
    const auto portNumber = port(text.mid(colon + 1));
    if (!portNumber)
        return std::nullopt;
    QStringView host = text.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);

    if (host.contains(QLatin1Char(':'))) {
        QHostAddress address;
        if (!address.setAddress(host.toString()) || address.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        return storable(address, *portNumber, allowLoopback);
    }
    if (const auto a = ipv4(host)) {
        if (!localIPv4(*a, allowLoopback))
            return std::nullopt;
        return ipv4Text(*a) + QLatin1Char(':') + QString::number(*portNumber);
    }
    if (localName(host))
        return host.toString() + QLatin1Char(':') + QString::number(*portNumber);
    return std::nullopt;
}

namespace {

// Entries are taken in call order until the list is full, so whatever is offered first wins a
// place.
void appendKept(QStringList &out, const QString &text, bool allowLoopback)
{
    if (out.size() >= maximum)
        return;
    const auto kept = storable(text, allowLoopback);
    if (kept && !out.contains(*kept))
        out.append(*kept);
}

}

QStringList merged(const QStringList &stored, const QString &address, Source source, bool allowLoopback)
{
    QStringList out;
    // Going first also moves an address already stored to the front, since its later copy is
    // dropped as a repeat. With eight others stored, the last one falls off.
    if (source == Source::observed)
        appendKept(out, address, allowLoopback);
    // Stored texts are tested again, so a loopback address kept earlier disappears once loopback
    // is no longer allowed.
    for (const QString &text : stored)
        appendKept(out, text, allowLoopback);
    // A claimed address gets in only if the stored ones leave room.
    if (source == Source::claimed)
        appendKept(out, address, allowLoopback);
    return out;
}

QStringList merged(const QStringList &stored, const QStringList &claimed, bool allowLoopback)
{
    QStringList out;
    for (const QString &text : stored + claimed)
        appendKept(out, text, allowLoopback);
    return out;
}

}
