#pragma once

#include <QList>
#include <QStringList>

#include <sys/types.h>

// Whom one stop signals: the one rule for every stop Imlet makes.
//
// A run Imlet started leads a process group of its own, and the whole group
// goes. A process Imlet did not start (a port's holder, a copy running
// outside) often has no group of its own: a server an editor or an AI tool
// started shares that tool's, and ending the group would end the tool too.
// So its group goes only when it is plainly the process's own; otherwise the
// process and what it started, or the process alone.
class StopTarget
{
public:
    enum class Reach {
        group,                 // the whole process group
        processAndDescendants, // the process and every process it started
        process,               // the process alone
    };

    // The group only when it is a group of its own: 2 or above, not Imlet's,
    // led by the process or one of its ancestors, and without an editor or AI
    // tool among its members (`memberNames`, as the process table names
    // them). A group below 2 or Imlet's own reaches the process alone; the
    // rest reach the process and its descendants.
    static Reach reach(pid_t group, pid_t ownGroup, const QStringList &memberNames, bool leaderIsAncestor);

    struct Parentage {
        pid_t pid = -1;
        pid_t parent = -1;
    };
    // Every process below `pid` in `table`, nearest first.
    static QList<pid_t> descendants(pid_t pid, const QList<Parentage> &table);

    // A group Imlet started and leads.
    static StopTarget ownGroup(pid_t group);
    // A process Imlet did not start, in `group`; the reach is decided now, by
    // the rule above, and the processes it reaches are remembered, so a later
    // signal still finds children the process's end has handed to another
    // parent.
    static StopTarget process(pid_t pid, pid_t group);

    Reach reach() const { return m_reach; }
    pid_t group() const { return m_group; }

    // Gone processes, and numbers that now name another process, are passed
    // over without a word.
    void send(int signal);
    // Nothing the stop reaches runs any more.
    bool isGone() const;

private:
    struct Known {
        pid_t pid = -1;
        unsigned long long startTicks = 0;
    };
    static bool isSame(const Known &process);
    void learnDescendants();

    Reach m_reach = Reach::process;
    pid_t m_group = -1;
    // The process itself first, then what it started.
    QList<Known> m_known;
};
