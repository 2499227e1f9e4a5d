#include "SocketTable.h"

#include <QByteArray>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <vector>

#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace SocketTable {

namespace {

// The kernel keeps addresses in network order: the first word alone for
// IPv4, all four for IPv6.
QHostAddress addressOf(int family, const __be32 words[4])
{
    if (family == AF_INET)
        return QHostAddress(ntohl(words[0]));
    Q_IPV6ADDR bytes;
    std::memcpy(bytes.c, words, 16);
    return QHostAddress(bytes);
}

// /proc prints each 32-bit word of an address as the number its bytes make
// in this machine's order, so the bytes come back by storing the number.
std::optional<QHostAddress> procAddress(int family, const QByteArray &hex)
{
    const int words = family == AF_INET6 ? 4 : 1;
    if (hex.size() != words * 8)
        return std::nullopt;
    __be32 raw[4] = {};
    for (int i = 0; i < words; ++i) {
        bool ok = false;
        const uint32_t value = hex.mid(i * 8, 8).toUInt(&ok, 16);
        if (!ok)
            return std::nullopt;
        std::memcpy(&raw[i], &value, 4);
    }
    return addressOf(family, raw);
}

// Both forms of an IPv4 address count as one.
QHostAddress plain(const QHostAddress &address)
{
    bool isIPv4 = false;
    const quint32 ipv4 = address.toIPv4Address(&isIPv4);
    return isIPv4 ? QHostAddress(ipv4) : address;
}

class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

// One dump of the kernel's inet_diag table for one family. Nothing when the
// kernel does not answer (no netlink in a sandbox, the diag module missing),
// so the caller can read the /proc file instead.
std::optional<QList<TcpSocket>> netlinkSockets(int family, unsigned states)
{
    Descriptor sock(::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG));
    if (sock.get() < 0)
        return std::nullopt;

    struct {
        nlmsghdr header;
        inet_diag_req_v2 request;
    } message {};
    message.header.nlmsg_len = sizeof message;
    message.header.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    message.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    message.header.nlmsg_seq = 1;
    message.request.sdiag_family = __u8(family);
    message.request.sdiag_protocol = IPPROTO_TCP;
    message.request.idiag_states = states;

    sockaddr_nl kernel {};
    kernel.nl_family = AF_NETLINK;
    ssize_t sent;
    do {
        sent = ::sendto(sock.get(), &message, sizeof message, 0,
                        reinterpret_cast<const sockaddr *>(&kernel), sizeof kernel);
    } while (sent < 0 && errno == EINTR);
    if (sent != ssize_t(sizeof message))
        return std::nullopt;

    QList<TcpSocket> sockets;
    // Large enough for the kernel's dump batches (it fills at most about 32 KiB).
    std::vector<char> buffer(64 * 1024);
    for (;;) {
        iovec io {buffer.data(), buffer.size()};
        msghdr header {};
        header.msg_iov = &io;
        header.msg_iovlen = 1;
        ssize_t received;
        do {
            received = ::recvmsg(sock.get(), &header, 0);
        } while (received < 0 && errno == EINTR);
        if (received <= 0 || (header.msg_flags & MSG_TRUNC))
            return std::nullopt;

        int length = int(received);
        for (auto *reply = reinterpret_cast<nlmsghdr *>(buffer.data()); NLMSG_OK(reply, length);
             reply = NLMSG_NEXT(reply, length)) {
            if (reply->nlmsg_type == NLMSG_DONE)
                return sockets;
            if (reply->nlmsg_type == NLMSG_ERROR)
                return std::nullopt;
            if (reply->nlmsg_type != SOCK_DIAG_BY_FAMILY || reply->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg)))
                continue;
            const auto *diag = static_cast<const inet_diag_msg *>(NLMSG_DATA(reply));
            const unsigned state = diag->idiag_state;
            if (state >= 32 || !(states & (1u << state)))
                continue;
            TcpSocket s;
            s.inode = diag->idiag_inode;
            s.uid = uid_t(diag->idiag_uid);
            s.localPort = int(ntohs(diag->id.idiag_sport));
            s.state = TcpState(state);
            s.family = diag->idiag_family;
            s.localAddress = addressOf(s.family, diag->id.idiag_src);
            s.remoteAddress = addressOf(s.family, diag->id.idiag_dst);
            s.remotePort = int(ntohs(diag->id.idiag_dport));
            sockets.append(s);
        }
    }
}

std::optional<QList<TcpSocket>> procFileSockets(int family, unsigned states)
{
    const char *path = family == AF_INET6 ? "/proc/net/tcp6" : "/proc/net/tcp";
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    QByteArray text;
    char chunk[16384];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        text.append(chunk, qsizetype(n));
    }
    ::close(fd);

    QList<TcpSocket> sockets;
    const QList<QByteArray> lines = text.split('\n');
    // The first line names the columns:
    // sl local_address rem_address st tx:rx tr:when retrnsmt uid timeout inode …
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> fields = lines[i].simplified().split(' ');
        if (fields.size() < 10)
            continue;
        bool ok = false;
        const unsigned state = fields[3].toUInt(&ok, 16);
        if (!ok || state >= 32 || !(states & (1u << state)))
            continue;
        const QByteArray &local = fields[1];
        const qsizetype colon = local.lastIndexOf(':');
        if (colon < 0)
            continue;
        TcpSocket s;
        s.localPort = local.mid(colon + 1).toInt(&ok, 16);
        if (!ok)
            continue;
        const std::optional<QHostAddress> localAddress = procAddress(family, local.left(colon));
        const QByteArray &remote = fields[2];
        const qsizetype remoteColon = remote.lastIndexOf(':');
        if (!localAddress || remoteColon < 0)
            continue;
        const std::optional<QHostAddress> remoteAddress = procAddress(family, remote.left(remoteColon));
        s.remotePort = remote.mid(remoteColon + 1).toInt(&ok, 16);
        if (!remoteAddress || !ok)
            continue;
        s.localAddress = *localAddress;
        s.remoteAddress = *remoteAddress;
        s.uid = uid_t(fields[7].toUInt(&ok));
        if (!ok)
            continue;
        s.inode = fields[9].toULongLong(&ok);
        if (!ok)
            continue;
        s.state = TcpState(state);
        s.family = family;
        sockets.append(s);
    }
    return sockets;
}

}

QList<TcpSocket> tcpSockets(unsigned states, Source source)
{
    QList<TcpSocket> sockets;
    for (const int family : {AF_INET, AF_INET6}) {
        std::optional<QList<TcpSocket>> part;
        if (source != Source::ProcFiles)
            part = netlinkSockets(family, states);
        if (!part && source != Source::Netlink)
            part = procFileSockets(family, states);
        if (part)
            sockets += *part;
    }
    return sockets;
}

std::optional<uid_t> ownerOf(const QHostAddress &local, quint16 localPort, const QHostAddress &remote,
                             quint16 remotePort, Source source)
{
    // Every state a socket that still has a user can be in: a connection
    // that the other side already closed keeps its owner, a socket in
    // TIME_WAIT has none and is left out.
    constexpr unsigned timeWait = 6;
    constexpr unsigned allButTimeWait = ~0u & ~(1u << timeWait) & ~stateBit(TcpState::Listen);
    const QHostAddress wantedLocal = plain(local);
    const QHostAddress wantedRemote = plain(remote);
    for (const TcpSocket &s : tcpSockets(allButTimeWait, source)) {
        if (s.localPort == localPort && s.remotePort == remotePort && plain(s.localAddress) == wantedLocal
            && plain(s.remoteAddress) == wantedRemote)
            return s.uid;
    }
    return std::nullopt;
}

}
