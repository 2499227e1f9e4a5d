#pragma once

#include <QHostAddress>
#include <QList>
#include <QString>

#include <optional>

// The network interfaces of this computer as the kernel lists them, and the
// names it goes by on the local network.
namespace NetworkInterfaces {

struct Interface {
    QString name;
    bool up = false;
    bool loopback = false;
    bool pointToPoint = false;
    QList<QHostAddress> addresses;
};

// Every interface with its IPv4 and IPv6 addresses, in the kernel's order;
// nothing when the list cannot be read.
std::optional<QList<Interface>> list();

// The interface of the IPv4 default route with the lowest metric; empty
// when there is none.
QString defaultRouteInterface();
// The same rule over the text of /proc/net/route.
QString defaultRouteInterface(const QByteArray &routeTable);

// The kernel's host name up to its first dot: the label mDNS publishes
// under ".local". Empty when it cannot be read.
QString hostName();

}
