#pragma once

#include "PortScanner.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <optional>

// Who listens on which TCP port, from one look at the socket table kept for
// a second. The questions come in bursts: the port editor asks on every
// keystroke, a project page's clash watch every few seconds, the free-port
// search for a whole range at once; they share the one recent look.
//
// Which process holds a port takes a walk over the descriptors of every
// process this user can see, tens of milliseconds on a busy desktop. It is
// made only when a port that something listens on is asked about, at most
// once per look, and only for a socket not met before: a holder found
// earlier is kept while its socket still listens and is still among that
// process's descriptors, which one process's descriptors tell.
//
// A listener that came or went within the last second may be missed; no
// caller acts on an answer without a look of its own (a start checks its
// port afresh). Used on one thread, like its owner.
class ListenerScanCache
{
public:
    // Milliseconds on a clock that never goes back.
    using Clock = std::function<std::chrono::milliseconds()>;

    static constexpr std::chrono::milliseconds lifetime{1000};

    explicit ListenerScanCache(Clock clock = steadyClock());

    // Every port a socket listens on, of any user, seen or not.
    const QSet<int> &listeningPorts();
    bool isListening(int port) { return listeningPorts().contains(port); }
    // The first process in pid order with a listening socket on the port;
    // one with otherUser set when no process we can see holds it; nothing
    // when nobody listens.
    std::optional<PortScanner::Holder> holder(int port);

    // The next question looks again: for a caller that just started or
    // stopped a listener itself and must not be told the old state.
    void clear();
    void setClock(Clock clock);

    // How often the socket table was read and the processes walked, for
    // measuring.
    quint64 scans() const { return m_scans; }
    quint64 walks() const { return m_walks; }

    static Clock steadyClock();

private:
    using Inode = unsigned long long;

    void scanIfOld();
    // A holder met before that still has the socket.
    std::optional<PortScanner::Holder> knownHolder(int port) const;
    void walk();

    Clock m_clock;
    bool m_scanned = false;
    std::chrono::milliseconds m_scannedAt{0};
    QMultiHash<int, Inode> m_inodes; // port → its listening sockets
    QSet<int> m_ports;
    // The answers of this look; every port once it walked.
    QHash<int, PortScanner::Holder> m_holders;
    bool m_walked = false;
    // Holders by socket, as walks found them, while the socket listens.
    QHash<Inode, PortScanner::Holder> m_bySocket;
    quint64 m_scans = 0;
    quint64 m_walks = 0;
};
