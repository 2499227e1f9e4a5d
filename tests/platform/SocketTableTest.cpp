#include "SocketTable.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

using SocketTable::Source;
using SocketTable::TcpSocket;
using SocketTable::TcpState;

namespace {

struct Opened {
    int fd = -1;
    int port = 0;
    unsigned long long inode = 0;
};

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
    const Opened v6 = listening(AF_INET6, v4.port);
    ASSERT_EQ(v6.port, v4.port) << "::1 could not take the port of 127.0.0.1";
    const Opened client = connected(v4.port);
    ASSERT_GT(client.port, 0);

    const unsigned listen = SocketTable::stateBit(TcpState::Listen);
    const unsigned established = SocketTable::stateBit(TcpState::Established);

    const QList<TcpSocket> listeners = SocketTable::tcpSockets(listen, GetParam());
    EXPECT_EQ(find(listeners, v4.inode), (TcpSocket {v4.inode, ::getuid(), v4.port, TcpState::Listen, AF_INET}));
    EXPECT_EQ(find(listeners, v6.inode), (TcpSocket {v6.inode, ::getuid(), v6.port, TcpState::Listen, AF_INET6}));
    // The state filter leaves the connection out.
    EXPECT_FALSE(find(listeners, client.inode));
    for (const TcpSocket &s : listeners)
        EXPECT_EQ(s.state, TcpState::Listen);

    const QList<TcpSocket> both = SocketTable::tcpSockets(listen | established, GetParam());
    EXPECT_EQ(find(both, client.inode),
              (TcpSocket {client.inode, ::getuid(), client.port, TcpState::Established, AF_INET}));
    EXPECT_TRUE(find(both, v4.inode));

    for (const int fd : {v4.fd, v6.fd, client.fd})
        ::close(fd);
    EXPECT_FALSE(find(SocketTable::tcpSockets(listen, GetParam()), v4.inode));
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
