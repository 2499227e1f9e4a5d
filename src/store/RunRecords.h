#pragma once

#include "ProjectRecord.h"

#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>

#include <optional>
#include <sys/types.h>

class ManagedRun;
class RegistryStore;

// The store's run logs, the record of its live runs ("Running.json") and the
// leftovers a later launch finds in that record. Only the groups it found
// and checked itself are ever signalled as leftovers.
class RunRecords
{
public:
    struct RecordedRun {
        QUuid projectID;
        QString name;
        pid_t processGroup = -1;
        std::optional<qint64> started;
        // Ties the record to this boot and to the very process that led the
        // group, so a reused number is never taken for the run.
        QString bootID;
        std::optional<quint64> startTicks;

        bool operator==(const RecordedRun &) const = default;
    };
    struct Leftover {
        QString name;
        pid_t processGroup = -1;
        QList<int> ports;

        bool operator==(const Leftover &) const = default;
    };

    explicit RunRecords(RegistryStore &store);

    QString logsDirectory() const;
    // Creates the new, empty log file of a start; empty with `error` set when
    // the imlet's log folder cannot be made.
    QString makeLogFile(const ProjectRecord &record, QString *error) const;

    QString runningRecordPath() const;
    // Writes what is alive now, or removes the record when nothing is.
    void recordRuns(const QList<ManagedRun *> &running) const;
    // The record the application leaves as it ends, right after it stopped
    // `stopped`: only a run with a process that outlived its SIGKILL is
    // still there for the next launch to find.
    void recordRunsAtQuit(const QList<ManagedRun *> &stopped) const;
    RecordedRun recordedRun(const ManagedRun &run) const;

    // Reads the record the last launch left, once, and keeps the identity of
    // every group in it that is still ours.
    QList<Leftover> leftoversFromLastSession();
    void stopLeftovers(const QList<Leftover> &leftovers);

private:
    // What ties a recorded group to the processes that were ours: the boot
    // it ran in and, while its leader lives, the very leader by its start
    // ticks.
    struct GroupIdentity {
        QString bootID;
        std::optional<quint64> leaderTicks;
    };
    static bool isSameGroup(pid_t group, const GroupIdentity &identity, const QString &bootID);

    RegistryStore &m_store;
    QHash<pid_t, GroupIdentity> m_leftoverGroups;
};
