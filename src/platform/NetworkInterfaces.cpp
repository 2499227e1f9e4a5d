/*
 * Takes three readings of the computer's network identity straight from the system: its
 * interfaces, its IPv4 default route and its host name. Nothing is kept between calls, so each
 * call sees the state of that moment. The route lookup is split in two, with file reading apart
 * from parsing, so the rule can run on any table text.
 */
#include "NetworkInterfaces.h"

#include <QFile>

#include <algorithm>
#include <ifaddrs.h>
#include <limits>
#include <net/if.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace NetworkInterfaces {

std::optional<QList<Interface>> list()
{
    ifaddrs *all = nullptr;
    if (::getifaddrs(&all) != 0)
        return std::nullopt;

    QList<Interface> interfaces;
    for (const ifaddrs *entry = all; entry; entry = entry->ifa_next) {
        const QString name = QString::fromLocal8Bit(entry->ifa_name);
        // getifaddrs gives one entry per address, so an interface with an IPv4 and an IPv6 address
        // comes up repeatedly; entries are merged by name.
        auto found = std::find_if(interfaces.begin(), interfaces.end(),
                                  [&](const Interface &i) { return i.name == name; });
        if (found == interfaces.end()) {
            Interface added;
            added.name = name;
            added.up = entry->ifa_flags & IFF_UP;
            added.loopback = entry->ifa_flags & IFF_LOOPBACK;
            added.pointToPoint = entry->ifa_flags & IFF_POINTOPOINT;
            interfaces.append(added);
            found = interfaces.end() - 1;
        }
        const sockaddr *address = entry->ifa_addr;
        // The address may be null or of another family; the interface then stays listed, without
        // that address.
        if (address && (address->sa_family == AF_INET || address->sa_family == AF_INET6))
            found->addresses.append(QHostAddress(address));
    }
    ::freeifaddrs(all);
    return interfaces;
}

QString defaultRouteInterface(const QByteArray &routeTable)
{
    // Iface Destination Gateway Flags RefCnt Use Metric Mask MTU Window IRTT
    constexpr unsigned routeUp = 0x1;
    QString best;
    unsigned bestMetric = std::numeric_limits<unsigned>::max();
    const QList<QByteArray> lines = routeTable.split('\n');
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 8)
            continue;
        bool ok = false;
        const unsigned destination = fields[1].toUInt(&ok, 16);
        if (!ok || destination != 0)
            continue;
        const unsigned mask = fields[7].toUInt(&ok, 16);
        if (!ok || mask != 0)
            continue;
        const unsigned flags = fields[3].toUInt(&ok, 16);
        if (!ok || !(flags & routeUp))
            continue;
        const unsigned metric = fields[6].toUInt(&ok);
        if (!ok)
            continue;
        // On equal metrics the earlier line wins: 600, 100, 100 picks the second.
        if (best.isEmpty() || metric < bestMetric) {
            best = QString::fromLocal8Bit(fields[0]);
            bestMetric = metric;
        }
    }
    return best;
}

QString defaultRouteInterface()
{
    QFile file(QStringLiteral("/proc/net/route"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return defaultRouteInterface(file.readAll());
}

QString hostName()
{
    // The zeroed last byte is never handed out, so a cut-off name still ends.
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0)
        return {};
    const QString text = QString::fromLocal8Bit(name);
    return text.section(QLatin1Char('.'), 0, 0);
}

}
