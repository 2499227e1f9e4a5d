#pragma once

#include <QHostAddress>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

// The "host:port" texts at which a peer's computer is tried. Peers hand
// them out and a connection reveals them, so only what can only lead to a
// computer on the local network is kept: IPv4 literals in the private and
// link-local ranges and ".local" names. Sharing is IPv4 only, since the
// text form has no room for an IPv6 literal; an IPv4-mapped IPv6 address is
// written as the IPv4 address it carries.
namespace PeerAddresses {

// A connection keeps no more than this many; each costs seconds to try.
inline constexpr int maximum = 8;

// Where an address came from. What a proven connection came from is seen;
// what an invite or an answer says is only claimed, and never goes ahead of
// what is already known.
enum class Source { observed, claimed };

// Loopback addresses count as local only while IMLET_SHARING_ADDRESSES
// stands in for the computer's own addresses, as it does when two copies of
// Imlet share on one machine.
bool loopbackAllowed();

// The text as it is kept ("192.168.1.20:47470", "Studio.local:47470"), or
// nothing when it is not an address worth keeping.
std::optional<QString> storable(QStringView text, bool allowLoopback = loopbackAllowed());
std::optional<QString> storable(const QHostAddress &host, quint16 port, bool allowLoopback = loopbackAllowed());

// The stored list after `address` was learnt: an observed one goes first, a
// claimed one after the stored ones; repeats and addresses not worth keeping
// are dropped, and the list is cut to `maximum`.
QStringList merged(const QStringList &stored, const QString &address, Source source,
                   bool allowLoopback = loopbackAllowed());
QStringList merged(const QStringList &stored, const QStringList &claimed, bool allowLoopback = loopbackAllowed());

}
