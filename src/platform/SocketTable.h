#pragma once

#include <QHostAddress>
#include <QList>

#include <optional>

#include <sys/types.h>

// The kernel's table of TCP sockets (IPv4 and IPv6) of this network
// namespace, read at the moment of the call. Sockets of every user are
// listed, with their owner's uid but without the process that holds them:
// that comes from joining the inode with a process's descriptors.
// Safe to call from any thread.
namespace SocketTable {

// The kernel's numbers for the two states Imlet asks about.
enum class TcpState : int {
    Established = 1,
    Listen = 10,
};

constexpr unsigned stateBit(TcpState state)
{
    return 1u << unsigned(state);
}

struct TcpSocket {
    unsigned long long inode = 0;
    uid_t uid = 0;
    int localPort = 0; // 0–65535
    TcpState state = TcpState::Listen;
    int family = 0;    // AF_INET or AF_INET6
    QHostAddress localAddress;
    QHostAddress remoteAddress; // the unspecified address and port 0 for a listener
    int remotePort = 0;

    bool operator==(const TcpSocket &) const = default;
};

enum class Source {
    Automatic, // the netlink socket-diagnostics interface, else the /proc files
    Netlink,
    ProcFiles, // /proc/net/tcp and /proc/net/tcp6
};

// Sockets in any of `states` (a mask of stateBit values). The netlink query
// filters by state inside the kernel; with Automatic, a family that netlink
// cannot answer for is read from its /proc file instead.
QList<TcpSocket> tcpSockets(unsigned states, Source source = Source::Automatic);

// The uid that owns the live socket with exactly these two ends, from this
// side's view (`local` is the socket's own end); nothing when there is no
// such socket. An IPv4 end matches its IPv4-mapped IPv6 form, as a
// dual-stack socket lists it. A local server asks this with the two ends of
// a connection it accepted, swapped, to learn who connected.
std::optional<uid_t> ownerOf(const QHostAddress &local, quint16 localPort, const QHostAddress &remote,
                             quint16 remotePort, Source source = Source::Automatic);

}
