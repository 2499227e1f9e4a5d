/*
 * Answers who listens on a port from three layers: the ports of the latest look, the holders
 * worked out for that look, and holders by socket that survive from one look to the next. Each
 * question first renews the look if it is too old; holder() then tries the cheapest layer first
 * and walks the processes last. The public methods change this shared state without a lock.
 */
#include "ListenerScanCache.h"

#include "ProcTable.h"
#include "SocketTable.h"

#include <unistd.h>

ListenerScanCache::ListenerScanCache(Clock clock)
    : m_clock(std::move(clock))
{
}

void ListenerScanCache::scanIfOld()
{
    // The clock is read once, so the age test and the stored time agree. With a look taken at
    // 5000, a question at 5999 still uses it and one at 6000 looks again.
    const std::chrono::milliseconds now = m_clock();
    if (m_scanned && now - m_scannedAt < lifetime)
        return;
    m_inodes.clear();
    m_ports.clear();
    m_holders.clear();
    m_walked = false;
    QHash<Inode, PortScanner::Holder> stillListening;
    for (const auto &s : SocketTable::tcpSockets(SocketTable::stateBit(SocketTable::TcpState::Listen))) {
        if (s.localPort == 0)
            continue;
        m_inodes.insert(s.localPort, s.inode);
        m_ports.insert(s.localPort);
        // Only sockets still in the table carry their holder over. A closed one must be dropped,
        // as its inode number may later belong to another socket.
        if (const auto it = m_bySocket.constFind(s.inode); it != m_bySocket.constEnd())
            stillListening.insert(s.inode, *it);
    }
    m_bySocket = std::move(stillListening);
    m_scanned = true;
    m_scannedAt = now;
    ++m_scans;
}

const QSet<int> &ListenerScanCache::listeningPorts()
{
    scanIfOld();
    return m_ports;
}

std::optional<PortScanner::Holder> ListenerScanCache::knownHolder(int port) const
{
    // Equal keys lie next to each other in a QMultiHash, so the loop visits the sockets of this
    // port and stops at the first other key.
    for (auto it = m_inodes.constFind(port); it != m_inodes.constEnd() && it.key() == port; ++it) {
        const auto known = m_bySocket.constFind(*it);
        if (known == m_bySocket.constEnd())
            continue;
        // No process of ours held it then, and a socket does not move from
        // another user's process into one of ours.
        if (known->otherUser)
            return *known;
        if (ProcTable::socketInodes(known->pid).contains(*it)) {
            PortScanner::Holder holder = *known;
            // The socket stayed, but the process may have changed group or name since the walk, so
            // both are read anew.
            holder.processGroup = ::getpgid(holder.pid);
            holder.name = ProcTable::name(holder.pid);
            return holder;
        }
    }
    return std::nullopt;
}

void ListenerScanCache::walk()
{
    ++m_walks;
    // Turned round to socket → port, so that each descriptor found costs one lookup.
    QHash<Inode, int> listening;
    for (auto it = m_inodes.constBegin(); it != m_inodes.constEnd(); ++it)
        listening.insert(it.value(), it.key());
    m_bySocket.clear();
    m_holders.clear();
    for (const pid_t pid : ProcTable::allPids()) {
        for (const Inode inode : ProcTable::socketInodes(pid)) {
            const auto it = listening.constFind(inode);
            if (it == listening.constEnd() || m_bySocket.contains(inode))
                continue;
            const PortScanner::Holder holder{pid, ::getpgid(pid), ProcTable::name(pid), false};
            m_bySocket.insert(inode, holder);
            // A port may have two listening sockets, say one for IPv4 and one for IPv6. The first
            // one met answers for the port.
            if (!m_holders.contains(*it))
                m_holders.insert(*it, holder);
        }
        // Later processes could only share sockets already given to an earlier one.
        if (m_bySocket.size() == listening.size())
            break;
    }
    // The kernel lists these sockets, but no descriptor of ours leads to them.
    const PortScanner::Holder unseen{-1, -1, QString(), true};
    for (auto it = listening.constBegin(); it != listening.constEnd(); ++it) {
        if (!m_bySocket.contains(it.key()))
            m_bySocket.insert(it.key(), unseen);
    }
    for (const int port : std::as_const(m_ports)) {
        if (!m_holders.contains(port))
            m_holders.insert(port, unseen);
    }
    m_walked = true;
}

std::optional<PortScanner::Holder> ListenerScanCache::holder(int port)
{
    scanIfOld();
    if (!m_ports.contains(port))
        return std::nullopt;
    if (const auto it = m_holders.constFind(port); it != m_holders.constEnd())
        return *it;
    if (!m_walked) {
        if (const auto known = knownHolder(port)) {
            m_holders.insert(port, *known);
            return known;
        }
        walk();
    }
    // walk() gave every port of this look an entry, so the value is there.
    return m_holders.value(port);
}

void ListenerScanCache::clear()
{
    // m_bySocket stays, so the next look can still spare a walk for sockets that go on listening.
    m_scanned = false;
}

void ListenerScanCache::setClock(Clock clock)
{
    m_clock = std::move(clock);
    // The new clock may count from another zero, which makes the stored time meaningless.
    m_scanned = false;
}

ListenerScanCache::Clock ListenerScanCache::steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}
