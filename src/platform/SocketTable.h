#pragma once

#include <QList>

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

}
