#pragma once

#include "OutsideRun.h"

#include <QList>
#include <QPair>
#include <QStringList>

#include <sys/types.h>

// Whom a stop of an outside copy signals. A server started by an editor or
// an AI tool often has no process group of its own and shares that tool's;
// signalling the group would end the tool as well.
namespace OutsideRunStop {

enum class Reach {
    process,                // the listening process alone
    processAndDescendants,  // it and every process it started
    group,                  // its whole process group
};

// The group only when it is a group of its own: 2 or above, not Imlet's,
// led by the process or one of its ancestors, and without an editor or AI
// tool among its members (`memberNames`, as the process table names them).
// A group below 2 or Imlet's own reaches the process alone; the rest reach
// the process and its descendants.
Reach reach(pid_t group, pid_t ownGroup, const QStringList &memberNames, bool leaderIsAncestor);

struct Parentage {
    pid_t pid = -1;
    pid_t parent = -1;
};
// Every process below `pid` in `table`, nearest first.
QList<pid_t> descendants(pid_t pid, const QList<Parentage> &table);

// The process still runs: signal 0 reaches it (or is refused only for lack
// of permission) and it is no zombie waiting for its parent.
bool processExists(pid_t pid);

// The reach of one stop, decided when the stop begins, and the processes it
// found then, so a later signal still finds children the holder's end has
// handed to another parent.
class Targets
{
public:
    static Targets of(const OutsideRun &run);

    Reach reach() const { return m_reach; }
    // Gone processes are passed over without a word.
    void send(int signal);

private:
    struct Known {
        pid_t pid = -1;
        unsigned long long startTicks = 0;
    };
    void sendTo(const Known &process, int signal) const;

    OutsideRun m_run;
    Reach m_reach = Reach::process;
    QList<Known> m_known;
};

}
