/*
 * Adopts orphaned descendants of the test process and, from a timer, collects those that have
 * become zombies. Reaping therefore needs a running event loop, which settle() provides while it
 * waits.
 */
#include "OrphanReaper.h"

#include "WaitFor.h"

#include "ProcTable.h"

#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

OrphanReaper::OrphanReaper()
{
    ::prctl(PR_SET_CHILD_SUBREAPER, 1);
    QObject::connect(&m_timer, &QTimer::timeout, [this] { reap(); });
    m_timer.start(50);
}

OrphanReaper::~OrphanReaper()
{
    m_timer.stop();
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

void OrphanReaper::setAwaited(std::function<bool(pid_t)> isAwaited)
{
    m_isAwaited = std::move(isAwaited);
}

void OrphanReaper::setHold(std::function<bool()> isHeld)
{
    m_isHeld = std::move(isHeld);
}

bool OrphanReaper::settle(std::chrono::milliseconds limit)
{
    // Lifts the hold for the timer's reap() calls that run inside the wait.
    m_settling = true;
    const bool clean = waitUntil([] { return zombieChildren().isEmpty(); }, limit);
    m_settling = false;
    return clean;
}

QList<pid_t> OrphanReaper::zombieChildren()
{
    QList<pid_t> zombies;
    const pid_t self = ::getpid();
    for (const pid_t pid : ProcTable::allPids()) {
        const auto stat = ProcTable::stat(pid);
        if (stat && stat->ppid == self && stat->state == 'Z')
            zombies << pid;
    }
    return zombies;
}

void OrphanReaper::reap()
{
    if (!m_settling && m_isHeld && m_isHeld())
        return;
    const auto now = std::chrono::steady_clock::now();
    // Rebuilt at each look, so a pid that is no longer a zombie is forgotten and a later process
    // with that number gets a full second of its own.
    std::map<pid_t, std::chrono::steady_clock::time_point> seen;
    for (const pid_t pid : zombieChildren()) {
        const auto it = m_seen.find(pid);
        const auto since = it == m_seen.end() ? now : it->second;
        const bool awaited = !m_isAwaited || m_isAwaited(pid);
        // Waits for one pid at a time, never for any child, so the exit status of an awaited
        // process is not taken early. An awaited zombie first seen at 0 ms is left alone at 950 ms
        // and taken at the first look from 1000 ms on.
        if (!awaited || now - since >= 1s)
            ::waitpid(pid, nullptr, WNOHANG);
        else
            seen[pid] = since;
    }
    m_seen = std::move(seen);
}
