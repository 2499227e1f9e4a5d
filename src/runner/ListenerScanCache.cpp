#include "ListenerScanCache.h"

#include "ProcTable.h"
#include "SocketTable.h"

#include <unistd.h>

std::optional<PortScanner::Holder> ListenerScanCache::Scan::holder(int port) const
{
    const auto it = holders.constFind(port);
    if (it == holders.constEnd())
        return std::nullopt;
    return *it;
}

ListenerScanCache::ListenerScanCache(Clock clock, Scanner scanner)
    : m_clock(std::move(clock))
    , m_scanner(std::move(scanner))
{
}

std::shared_ptr<const ListenerScanCache::Scan> ListenerScanCache::listeners()
{
    const std::chrono::milliseconds now = m_clock();
    if (!m_scan || now - m_scannedAt >= lifetime) {
        m_scan = std::make_shared<const Scan>(m_scanner());
        m_scannedAt = now;
        ++m_scans;
    }
    return m_scan;
}

void ListenerScanCache::clear()
{
    m_scan.reset();
}

void ListenerScanCache::setClock(Clock clock)
{
    m_clock = std::move(clock);
    m_scan.reset();
}

ListenerScanCache::Scan ListenerScanCache::scanNow()
{
    using Inode = unsigned long long;
    Scan scan;
    QHash<Inode, int> listening;
    for (const auto &s : SocketTable::tcpSockets(SocketTable::stateBit(SocketTable::TcpState::Listen))) {
        if (s.localPort == 0)
            continue;
        listening.insert(s.inode, s.localPort);
        scan.ports.insert(s.localPort);
    }
    if (listening.isEmpty())
        return scan;

    for (const pid_t pid : ProcTable::allPids()) {
        for (const Inode inode : ProcTable::socketInodes(pid)) {
            const auto it = listening.constFind(inode);
            if (it == listening.constEnd() || scan.holders.contains(*it))
                continue;
            scan.holders.insert(*it, PortScanner::Holder{pid, ::getpgid(pid), ProcTable::name(pid), false});
        }
        // Later processes could only share ports already given to an earlier one.
        if (scan.holders.size() == scan.ports.size())
            return scan;
    }
    // The kernel lists these sockets, but no descriptor of ours leads to them.
    for (const int port : std::as_const(scan.ports)) {
        if (!scan.holders.contains(port))
            scan.holders.insert(port, PortScanner::Holder{-1, -1, QString(), true});
    }
    return scan;
}

ListenerScanCache::Clock ListenerScanCache::steadyClock()
{
    return [] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            std::chrono::steady_clock::now().time_since_epoch());
    };
}
