/*
 * Works out how far a signal to an outside run may go, and sends it. Targets::of settles the reach
 * once, from the process group, its members' names and the run's ancestors, and remembers
 * processes by number and start time. Each later send() works from that record and, where the
 * reach covers descendants, adds those that have appeared since.
 */
#include "OutsideRunStop.h"

#include "OutsideRunFinder.h"
#include "ProcTable.h"

#include <QHash>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace OutsideRunStop {

namespace {

constexpr int kAncestorLimit = 64;

bool leaderAmongAncestors(pid_t pid, pid_t group)
{
    pid_t current = pid;
    // The walk begins with the process itself, so one that leads its own group passes at once. It
    // ends at process 1 or after 64 steps.
    for (int step = 0; step < kAncestorLimit && current > 1; ++step) {
        if (current == group)
            return true;
        const auto stat = ProcTable::stat(current);
        if (!stat)
            return false;
        current = stat->ppid;
    }
    // The parent read in the last step has not been compared yet.
    return current == group;
}

QList<Parentage> processTable()
{
    QList<Parentage> table;
    for (const pid_t pid : ProcTable::allPids()) {
        // A process can end between the listing and this read; it is then left out.
        if (const auto stat = ProcTable::stat(pid))
            table.append({pid, stat->ppid});
    }
    return table;
}

std::optional<unsigned long long> startTicks(pid_t pid)
{
    const auto stat = ProcTable::stat(pid);
    if (!stat)
        return std::nullopt;
    return stat->startTicks;
}

}

Reach reach(pid_t group, pid_t ownGroup, const QStringList &memberNames, bool leaderIsAncestor)
{
    // kill() takes a group as a negative number: -1 would address every process that may be
    // signalled, and 0 the caller's own group. Signalling ownGroup would hit this application as
    // well.
    if (group < 2 || group == ownGroup)
        return Reach::process;
    if (!leaderIsAncestor)
        return Reach::processAndDescendants;
    for (const QString &name : memberNames) {
        // One ignored name among the members, such as an editor's, is enough to rule out
        // signalling the whole group.
        if (OutsideRunFinder::isIgnoredName(name))
            return Reach::processAndDescendants;
    }
    return Reach::group;
}

QList<pid_t> descendants(pid_t pid, const QList<Parentage> &table)
{
    QHash<pid_t, QList<pid_t>> children;
    for (const Parentage &entry : table)
        children[entry.parent].append(entry.pid);
    QList<pid_t> found;
    // The table is read process by process and is no single snapshot, so its links could form a
    // loop. This set ends such a walk and keeps pid itself out of the result.
    QSet<pid_t> seen{pid};
    QList<pid_t> queue{pid};
    while (!queue.isEmpty()) {
        const pid_t next = queue.takeFirst();
        for (const pid_t child : children.value(next)) {
            if (seen.contains(child))
                continue;
            seen.insert(child);
            found.append(child);
            queue.append(child);
        }
    }
    return found;
}

bool processExists(pid_t pid)
{
    if (pid < 1)
        return false;
    // EPERM means that the process exists but may not be signalled.
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const auto stat = ProcTable::stat(pid);
    // A zombie still has its number but counts as ended. If its state cannot be read, the answer
    // from kill() stands.
    return !stat || stat->state != 'Z';
}

Targets Targets::of(const OutsideRun &run)
{
    Targets targets;
    targets.m_run = run;
    QStringList names;
    if (run.processGroup >= 2) {
        for (const pid_t member : ProcTable::groupMembers(run.processGroup))
            names.append(ProcTable::name(member));
    }
    targets.m_reach = OutsideRunStop::reach(run.processGroup, ::getpgrp(), names, leaderAmongAncestors(run.pid, run.processGroup));
    // send() reads the first entry as the run's own process, so this comes before the descendants.
    if (const auto ticks = startTicks(run.pid))
        targets.m_known.append({run.pid, *ticks});
    if (targets.m_reach == Reach::processAndDescendants) {
        for (const pid_t child : descendants(run.pid, processTable())) {
            if (const auto ticks = startTicks(child))
                targets.m_known.append({child, *ticks});
        }
    }
    return targets;
}

void Targets::sendTo(const Known &process, int signal) const
{
    // The number may have passed to a newer process since.
    if (startTicks(process.pid) == process.startTicks)
        ::kill(process.pid, signal);
}

void Targets::send(int signal)
{
    switch (m_reach) {
    // The negative number addresses every member of the group, including those that joined after
    // the reach was settled.
    case Reach::group:
        ::kill(-m_run.processGroup, signal);
        return;
    case Reach::process:
        if (!m_known.isEmpty())
            sendTo(m_known.first(), signal);
        return;
    case Reach::processAndDescendants: {
        // Children started since the first signal are found through the
        // holder while it lives; earlier ones are remembered.
        QSet<pid_t> known;
        for (const Known &process : m_known)
            known.insert(process.pid);
        // Equal start times show that the number still belongs to the same process; otherwise a
        // stranger's children would be added.
        if (!m_known.isEmpty() && startTicks(m_run.pid) == m_known.first().startTicks) {
            for (const pid_t child : descendants(m_run.pid, processTable())) {
                if (known.contains(child))
                    continue;
                if (const auto ticks = startTicks(child))
                    m_known.append({child, *ticks});
            }
        }
        // Remembered children are signalled even when the holder has ended and they can no longer
        // be found through it.
        for (const Known &process : m_known)
            sendTo(process, signal);
        return;
    }
    }
}

}
