#pragma once

#include <QTimer>

#include <chrono>
#include <map>
#include <sys/types.h>

// Makes the test process stand in for the session's systemd while it lives:
// orphaned processes are adopted by it and reaped once they are zombies that
// nobody else reaped within a second. Without it, the init of a container may
// leave zombies that keep a process group present for ever.
class OrphanReaper
{
public:
    OrphanReaper();
    ~OrphanReaper();

    OrphanReaper(const OrphanReaper &) = delete;
    OrphanReaper &operator=(const OrphanReaper &) = delete;

private:
    void reap();

    QTimer m_timer;
    std::map<pid_t, std::chrono::steady_clock::time_point> m_seen;
};
