#pragma once

#include "ListenerScanCache.h"
#include "PortScanner.h"
#include "ProjectRecord.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QUuid>

#include <optional>

class ManagedRun;
class RegistryStore;

// The ports the store's starts use: which process already holds the port a
// start wants, stopping that holder, the port each imlet last listened on,
// and a port given to one start only.
class PortKeeper : public QObject
{
    Q_OBJECT

public:
    struct Conflict {
        ProjectRecord project;
        int port = 0;
        PortScanner::Holder holder;
        PortScanner::HolderDetails details;
        std::optional<ProjectRecord> holderImlet;
        std::optional<ProjectRecord> outsideImlet;

        bool operator==(const Conflict &) const = default;
    };

    explicit PortKeeper(RegistryStore &store);

    // The port a start may be given. Ports come from the registry and the
    // settings, which other programs write: one outside 1…65535 is none.
    static std::optional<int> usablePort(std::optional<qint64> port);
    // The record's preferred port, when it is a usable one; a record whose
    // preferred port is not is treated as one without.
    static std::optional<int> preferredPort(const ProjectRecord &record);

    // Who holds the port the record's start would use; nothing when it is
    // free or held by the imlet's own run.
    std::optional<Conflict> portConflict(const ProjectRecord &record) const;
    // The imlet whose project folder holds `atFolder`.
    std::optional<ProjectRecord> imlet(const QString &atFolder) const;
    // Stops whatever holds the port, then starts the imlet unless the port
    // is still taken after the wait.
    void stopHolderAndStart(const Conflict &conflict);
    // Starts the imlet on `onPort`: once, or from now on with `remember`.
    void startOnPort(const ProjectRecord &record, int onPort, bool remember);
    // These two answer from the listener scan of the last second.
    std::optional<QString> portHolderDescription(int port, const QUuid &id) const;
    std::optional<int> freePort(const ProjectRecord &record, int port, bool fromCurrent) const;
    ListenerScanCache &listenerScan() const { return m_listeners; }

    void rememberPort(const ManagedRun &run) const;
    std::optional<int> rememberedPort(const ProjectRecord &record) const;

    void setOneTimePort(const QUuid &id, int port);
    bool hasOneTimePort(const QUuid &id) const;
    // The one-time port, which is used up by being taken.
    std::optional<int> takeOneTimePort(const QUuid &id);

private:
    RegistryStore &m_store;
    QMap<QUuid, int> m_oneTimePorts;
    mutable ListenerScanCache m_listeners;
};
