#pragma once

#include "PortScanner.h"

#include <QHash>
#include <QSet>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// Who listens on which TCP port, from one pass over the socket table and
// every process's descriptors, kept for a second. Such a pass reads the
// descriptors of every process this user can see, which on a busy desktop
// takes tens of milliseconds, and the questions come in bursts: the port
// editor asks on every keystroke, a project page's clash watch every few
// seconds, the free-port search once per candidate list. They all share the
// one recent scan. A listener that came or went within the last second may
// be missed; no caller acts on the answer without a look of its own (a
// start checks its port afresh). Used on one thread, like its owner.
class ListenerScanCache
{
public:
    struct Scan {
        // Every port a socket listens on, of any user, seen or not.
        QSet<int> ports;
        // Per port, the first process in pid order with a listening socket
        // on it; one with otherUser set where no process we can see holds it.
        QHash<int, PortScanner::Holder> holders;

        std::optional<PortScanner::Holder> holder(int port) const;
        bool isListening(int port) const { return ports.contains(port); }
    };

    // Milliseconds on a clock that never goes back.
    using Clock = std::function<std::chrono::milliseconds()>;
    using Scanner = std::function<Scan()>;

    static constexpr std::chrono::milliseconds lifetime{1000};

    explicit ListenerScanCache(Clock clock = steadyClock(), Scanner scanner = &ListenerScanCache::scanNow);

    // The scan made less than `lifetime` ago, else a new one.
    std::shared_ptr<const Scan> listeners();
    // The next question scans again: for a caller that just started or
    // stopped a listener itself and must not be told the old state.
    void clear();
    // How many scans were made, for measuring.
    quint64 scans() const { return m_scans; }

    void setClock(Clock clock);

    // One scan, uncached.
    static Scan scanNow();
    static Clock steadyClock();

private:
    Clock m_clock;
    Scanner m_scanner;
    std::shared_ptr<const Scan> m_scan;
    std::chrono::milliseconds m_scannedAt{0};
    quint64 m_scans = 0;
};
