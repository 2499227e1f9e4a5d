/*
 * Decides how far a stop reaches and then signals exactly that. process fixes the reach once and
 * records each process with its start time; send and isGone then work from the group number or
 * from that record. Since a pid can be reused, a recorded process counts only while its start time
 * still matches. Call send first and poll isGone afterwards, as often as needed.
 */
#include "StopTarget.h"

#include "OutsideRunFinder.h"
#include "ProcTable.h"
#include "ProcessSignals.h"

#include <QHash>
#include <QSet>

#include <unistd.h>

namespace {

constexpr int kAncestorLimit = 64;

// Climbs from the process itself through its parents. With group 100, process 120 whose parent is
// 100 matches on the second step. A process that cannot be read ends the climb with false, which
// leads to the narrower reach. The step limit bounds the climb if the table changes underneath it.
bool leaderAmongAncestors(pid_t pid, pid_t group)
{
    pid_t current = pid;
    for (int step = 0; step < kAncestorLimit && current > 1; ++step) {
        if (current == group)
            return true;
        const auto stat = ProcTable::stat(current);
        if (!stat)
            return false;
        current = stat->ppid;
    }
    return current == group;
}

QList<StopTarget::Parentage> processTable()
{
    QList<StopTarget::Parentage> table;
    for (const pid_t pid : ProcTable::allPids()) {
        // A process may end between the listing and this read; it is then left out.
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

StopTarget::Reach StopTarget::reach(pid_t group, pid_t ownGroup, const QStringList &memberNames,
                                    bool leaderIsAncestor)
{
    if (group < 2 || group == ownGroup)
        return Reach::process;
    // A group whose leader is not above the process, for example because the leader has exited, is
    // not taken as the process's own.
    if (!leaderIsAncestor)
        return Reach::processAndDescendants;
    for (const QString &name : memberNames) {
        if (OutsideRunFinder::isIgnoredName(name))
            return Reach::processAndDescendants;
    }
    return Reach::group;
}

QList<pid_t> StopTarget::descendants(pid_t pid, const QList<Parentage> &table)
{
    QHash<pid_t, QList<pid_t>> children;
    for (const Parentage &entry : table)
        children[entry.parent].append(entry.pid);
    QList<pid_t> found;
    // Starting with the pid itself and skipping what was seen keeps a loop in the table from
    // running forever. The queue makes the order breadth-first: children come before
    // grandchildren.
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

StopTarget StopTarget::ownGroup(pid_t group)
{
    StopTarget target;
    target.m_reach = Reach::group;
    target.m_group = group;
    return target;
}

StopTarget StopTarget::process(pid_t pid, pid_t group)
{
    StopTarget target;
    target.m_group = group;
    QStringList names;
    if (group >= 2) {
        for (const pid_t member : ProcTable::groupMembers(group))
            names.append(ProcTable::name(member));
    }
    target.m_reach = reach(group, ::getpgrp(), names, leaderAmongAncestors(pid, group));
    // If nothing is recorded here and the reach is not the group, send signals nobody and isGone
    // is true at once.
    if (pid > 1) {
        if (const auto ticks = startTicks(pid))
            target.m_known.append({pid, *ticks});
    }
    if (target.m_reach == Reach::processAndDescendants)
        target.learnDescendants();
    return target;
}

bool StopTarget::isSame(const Known &process)
{
    // A process that cannot be read yields an empty optional, which never equals a number, so it
    // counts as not the same.
    return startTicks(process.pid) == process.startTicks;
}

void StopTarget::learnDescendants()
{
    // Children are found through the process while it lives; those it
    // started earlier are remembered.
    if (m_known.isEmpty() || !isSame(m_known.first()))
        return;
    QSet<pid_t> known;
    for (const Known &process : std::as_const(m_known))
        known.insert(process.pid);
    for (const pid_t child : descendants(m_known.first().pid, processTable())) {
        if (known.contains(child))
            continue;
        if (const auto ticks = startTicks(child))
            m_known.append({child, *ticks});
    }
}

void StopTarget::send(int signal)
{
    switch (m_reach) {
    case Reach::group:
        ProcessSignals::signalGroup(m_group, signal);
        return;
    case Reach::process:
        if (!m_known.isEmpty() && isSame(m_known.first()))
            ProcessSignals::signalProcess(m_known.first().pid, signal);
        return;
    case Reach::processAndDescendants:
        // Looked up again for each signal, so children started after SIGTERM are also reached by a
        // later SIGKILL.
        learnDescendants();
        for (const Known &process : std::as_const(m_known)) {
            if (isSame(process))
                ProcessSignals::signalProcess(process.pid, signal);
        }
        return;
    }
}

bool StopTarget::isGone() const
{
    if (m_reach == Reach::group)
        return !ProcessSignals::groupExists(m_group);
    // Judges only the processes recorded so far; new children are not looked for here.
    for (const Known &process : m_known) {
        if (isSame(process) && ProcessSignals::processExists(process.pid))
            return false;
    }
    return true;
}
