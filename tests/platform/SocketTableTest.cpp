/*
 * Compares the socket table with real loopback sockets that the tests open themselves. The helpers
 * open a socket and read back its port and inode from the kernel, and the tests then look for a
 * row with exactly those values. One group of checks covers listing by state, the other finds the
 * user who owns the far end of an accepted connection. The whole set runs once for each source the
 * table can be read from, so the sources have to agree.
 */
#include "SocketTable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <csignal>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using SocketTable::Source;
using SocketTable::TcpSocket;
using SocketTable::TcpState;

namespace {

// The defaults mark a socket that could not be opened, which is why callers check for a port above
// 0. Nothing closes fd on destruction; that is left to the test.
struct Opened {
    int fd = -1;
    int port = 0;
    unsigned long long inode = 0;
};

// Opens a listener on the loopback address of the family. Port 0 lets the kernel choose a free
// one, and the result carries the port really bound.
Opened listening(int family, int port = 0)
{
    Opened o;
    o.fd = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    ::setsockopt(o.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_storage storage {};
    socklen_t length;
    if (family == AF_INET6) {
        ::setsockopt(o.fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
        a->sin6_family = AF_INET6;
        a->sin6_addr = in6addr_loopback;
        a->sin6_port = htons(uint16_t(port));
        length = sizeof *a;
    } else {
        auto *a = reinterpret_cast<sockaddr_in *>(&storage);
        a->sin_family = AF_INET;
        a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a->sin_port = htons(uint16_t(port));
        length = sizeof *a;
    }
    if (::bind(o.fd, reinterpret_cast<sockaddr *>(&storage), length) != 0 || ::listen(o.fd, 4) != 0) {
        ::close(o.fd);
        return {};
    }
    ::getsockname(o.fd, reinterpret_cast<sockaddr *>(&storage), &length);
    o.port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                      : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    struct stat info {};
    ::fstat(o.fd, &info);
    // For a socket, fstat gives the inode number that the kernel's socket tables list, so it
    // identifies this very socket among all others on the machine.
    o.inode = info.st_ino;
    return o;
}

Opened connected(int port)
{
    Opened o;
    o.fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    if (::connect(o.fd, reinterpret_cast<sockaddr *>(&a), sizeof a) != 0)
        return {};
    socklen_t length = sizeof a;
    ::getsockname(o.fd, reinterpret_cast<sockaddr *>(&a), &length);
    o.port = ntohs(a.sin_port);
    struct stat info {};
    ::fstat(o.fd, &info);
    o.inode = info.st_ino;
    return o;
}

// The table also holds sockets of other programs, so tests search by inode instead of counting
// rows or relying on their order.
std::optional<TcpSocket> find(const QList<TcpSocket> &sockets, unsigned long long inode)
{
    for (const TcpSocket &s : sockets) {
        if (s.inode == inode)
            return s;
    }
    return std::nullopt;
}

class SocketTableTest : public ::testing::TestWithParam<Source>
{
};

TEST_P(SocketTableTest, ListsListeningAndEstablishedSocketsOfBothFamilies)
{
    const Opened v4 = listening(AF_INET);
    ASSERT_GT(v4.port, 0);
    // Both listeners share one port number, so a port alone cannot tell their rows apart; a source
    // that mixes up the families fails the comparisons below.
    const Opened v6 = listening(AF_INET6, v4.port);
    ASSERT_EQ(v6.port, v4.port) << "::1 could not take the port of 127.0.0.1";
    const Opened client = connected(v4.port);
    ASSERT_GT(client.port, 0);

    // Each state becomes a bit, and a filter for several states is made by or-ing them, as `listen
    // | established` does further down.
    const unsigned listen = SocketTable::stateBit(TcpState::Listen);
    const unsigned established = SocketTable::stateBit(TcpState::Established);

    const QList<TcpSocket> listeners = SocketTable::tcpSockets(listen, GetParam());
    const QHostAddress loopback(QHostAddress::LocalHost);
    // The whole row is compared. A listener has no peer, so its remote side is the wildcard
    // address of its own family with port 0.
    EXPECT_EQ(find(listeners, v4.inode), (TcpSocket {v4.inode, ::getuid(), v4.port, TcpState::Listen, AF_INET,
                                                     loopback, QHostAddress(QHostAddress::AnyIPv4), 0}));
    EXPECT_EQ(find(listeners, v6.inode), (TcpSocket {v6.inode, ::getuid(), v6.port, TcpState::Listen, AF_INET6,
                                                     QHostAddress(QHostAddress::LocalHostIPv6),
                                                     QHostAddress(QHostAddress::AnyIPv6), 0}));
    // The state filter leaves the connection out.
    EXPECT_FALSE(find(listeners, client.inode));
    for (const TcpSocket &s : listeners)
        EXPECT_EQ(s.state, TcpState::Listen);

    const QList<TcpSocket> both = SocketTable::tcpSockets(listen | established, GetParam());
    // This is the client's end of the connection: its own port is local and the listener's port is
    // remote. The accepted end would show them the other way round.
    EXPECT_EQ(find(both, client.inode), (TcpSocket {client.inode, ::getuid(), client.port, TcpState::Established,
                                                    AF_INET, loopback, loopback, v4.port}));
    EXPECT_TRUE(find(both, v4.inode));

    for (const int fd : {v4.fd, v6.fd, client.fd})
        ::close(fd);
    // The listener is closed by now, so a table remembered from an earlier call would still show
    // it and fail here.
    EXPECT_FALSE(find(SocketTable::tcpSockets(listen, GetParam()), v4.inode));
}

// The ends of an accepted connection as the accepting side sees them.
struct Ends {
    QHostAddress local;
    quint16 localPort = 0;
    QHostAddress peer;
    quint16 peerPort = 0;
};

Ends endsOf(int fd)
{
    sockaddr_storage storage {};
    socklen_t length = sizeof storage;
    Ends ends;
    ::getsockname(fd, reinterpret_cast<sockaddr *>(&storage), &length);
    ends.local = QHostAddress(reinterpret_cast<sockaddr *>(&storage));
    ends.localPort = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                                         : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    // getsockname has overwritten the length with the size it used, so it is set back to the full
    // buffer before the next call.
    length = sizeof storage;
    ::getpeername(fd, reinterpret_cast<sockaddr *>(&storage), &length);
    ends.peer = QHostAddress(reinterpret_cast<sockaddr *>(&storage));
    ends.peerPort = ntohs(storage.ss_family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                                        : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
    return ends;
}

TEST_P(SocketTableTest, TheOwnerOfTheOtherEndOfAnAcceptedConnection)
{
    // A dual-stack listener, as a server that binds "any" has: its accepted
    // sockets list the IPv4 client in mapped form.
    for (const int family : {AF_INET, AF_INET6}) {
        const int server = ::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0);
        ASSERT_GE(server, 0);
        sockaddr_storage storage {};
        socklen_t length;
        if (family == AF_INET6) {
            int off = 0;
            ::setsockopt(server, IPPROTO_IPV6, IPV6_V6ONLY, &off, sizeof off);
            auto *a = reinterpret_cast<sockaddr_in6 *>(&storage);
            a->sin6_family = AF_INET6;
            a->sin6_addr = in6addr_any;
            length = sizeof *a;
        } else {
            auto *a = reinterpret_cast<sockaddr_in *>(&storage);
            a->sin_family = AF_INET;
            a->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
            length = sizeof *a;
        }
        ASSERT_EQ(::bind(server, reinterpret_cast<sockaddr *>(&storage), length), 0);
        ASSERT_EQ(::listen(server, 4), 0);
        ::getsockname(server, reinterpret_cast<sockaddr *>(&storage), &length);
        const int port = ntohs(family == AF_INET6 ? reinterpret_cast<sockaddr_in6 *>(&storage)->sin6_port
                                                  : reinterpret_cast<sockaddr_in *>(&storage)->sin_port);
        const Opened client = connected(port);
        ASSERT_GT(client.port, 0);
        const int accepted = ::accept4(server, nullptr, nullptr, SOCK_CLOEXEC);
        ASSERT_GE(accepted, 0);
        const Ends ends = endsOf(accepted);

        // Asked the way a forwarder asks: whose socket has the peer's end as
        // its own and ours as its remote.
        EXPECT_EQ(SocketTable::ownerOf(ends.peer, ends.peerPort, ends.local, ends.localPort, GetParam()), ::getuid())
            << "family " << family;
        EXPECT_EQ(SocketTable::ownerOf(QHostAddress(QHostAddress::LocalHost), quint16(client.port),
                                       QHostAddress(QHostAddress::LocalHost), quint16(port), GetParam()),
                  ::getuid())
            << "the plain IPv4 form, family " << family;
        EXPECT_EQ(SocketTable::ownerOf(ends.peer, ends.peerPort, ends.local, quint16(port + 1), GetParam()),
                  std::nullopt)
            << "another port is another connection";
        EXPECT_EQ(SocketTable::ownerOf(QHostAddress(QStringLiteral("127.0.0.2")), ends.peerPort, ends.local,
                                       ends.localPort, GetParam()),
                  std::nullopt)
            << "another address is another connection";

        ::close(client.fd);
        ::close(accepted);
        ::close(server);
    }
}

TEST_P(SocketTableTest, AnotherUsersConnectionIsTheirs)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "connecting as another user needs root";
    const Opened server = listening(AF_INET);
    ASSERT_GT(server.port, 0);
    // A process of another account holds the connection open until it is
    // killed.
    const pid_t other = ::fork();
    if (other == 0) {
        // The group goes first: once the process has given up root it may no longer change its
        // group.
        if (::setgid(65534) != 0 || ::setuid(65534) != 0)
            ::_exit(2);
        // _exit leaves without running the exit handlers and flushing the buffers that the child
        // inherited from the test process.
        if (connected(server.port).fd < 0)
            ::_exit(1);
        ::pause();
        ::_exit(0);
    }
    ASSERT_GT(other, 0);
    // A listening socket becomes readable when a connection waits to be accepted. Polling with a
    // limit of 20 seconds keeps a child that failed from leaving the test stuck in accept.
    pollfd ready {server.fd, POLLIN, 0};
    if (::poll(&ready, 1, 20000) != 1) {
        ::kill(other, SIGKILL);
        ::waitpid(other, nullptr, 0);
        FAIL() << "the other user's process never connected";
    }
    const int accepted = ::accept4(server.fd, nullptr, nullptr, SOCK_CLOEXEC);
    ASSERT_GE(accepted, 0);
    const Ends ends = endsOf(accepted);
    // The test itself runs as root here, so a lookup that returned the caller's own uid would give
    // 0 instead of the uid the child switched to.
    EXPECT_EQ(SocketTable::ownerOf(ends.peer, ends.peerPort, ends.local, ends.localPort, GetParam()), uid_t(65534));
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
    ::close(accepted);
    ::close(server.fd);
}

INSTANTIATE_TEST_SUITE_P(Sources, SocketTableTest,
                         ::testing::Values(Source::Automatic, Source::Netlink, Source::ProcFiles),
                         [](const ::testing::TestParamInfo<Source> &info) {
                             switch (info.param) {
                             case Source::Automatic: return std::string("Automatic");
                             case Source::Netlink: return std::string("Netlink");
                             case Source::ProcFiles: return std::string("ProcFiles");
                             }
                             return std::string();
                         });

}
