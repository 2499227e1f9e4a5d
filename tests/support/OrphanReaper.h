#pragma once

#include <QList>
#include <QTimer>

#include <chrono>
#include <functional>
#include <map>
#include <sys/types.h>

// Makes the test process stand in for the session's systemd while it lives:
// orphaned processes are adopted by it and reaped once they are zombies.
// Without it, the init of a container may leave zombies that keep a process
// group present for ever.
//
// A zombie child may still be someone else's to reap: a run waits for the
// leader of its group, QProcess for its child, and each reads an exit status
// there. Such zombies are left to them for a second before the reaper takes
// them, so that their own reaping is never pre-empted.
class OrphanReaper
{
public:
    OrphanReaper();
    ~OrphanReaper();

    OrphanReaper(const OrphanReaper &) = delete;
    OrphanReaper &operator=(const OrphanReaper &) = delete;

    // Which zombies someone else may still reap and so get their second;
    // the others go at the next look. Unset, every zombie gets it.
    void setAwaited(std::function<bool(pid_t)> isAwaited);
    // Nothing is reaped while `isHeld` says so: a test that needs a zombie
    // to keep its group present holds the reaper for that while.
    void setHold(std::function<bool()> isHeld);

    // Reaps, whatever the hold says, until the test process has no zombie
    // children left or `limit` passes, running the event loop meanwhile;
    // whether none is left. The end of a test calls it so that nothing it
    // started outlives it as a zombie.
    bool settle(std::chrono::milliseconds limit = std::chrono::seconds(10));

    // The zombies whose parent is the test process, now.
    static QList<pid_t> zombieChildren();

private:
    void reap();

    QTimer m_timer;
    std::function<bool(pid_t)> m_isAwaited;
    std::function<bool()> m_isHeld;
    bool m_settling = false;
    std::map<pid_t, std::chrono::steady_clock::time_point> m_seen;
};
