#pragma once

#include "ProjectRecord.h"
#include "SharingHost.h"

#include <QDateTime>
#include <QHash>

#include <functional>

class RegistryStore;

// The registry's answers to peers: what they see of a shared imlet, the
// port of its run, a start on a peer's behalf, their visits and notes.
class RegistrySharingHost final : public SharingHost
{
public:
    // The store must outlive the host. `now` tells the time notes are
    // received at; the system clock without it.
    explicit RegistrySharingHost(RegistryStore &store, std::function<QDateTime()> now = {});

    std::optional<SharedImletInfo> sharedInfo(const QUuid &imlet) override;
    std::optional<int> runningPort(const QUuid &imlet) override;
    bool canStart(const QUuid &imlet) override;
    void start(const QUuid &imlet, const QString &peer) override;
    void noteVisit(const QUuid &imlet, const QString &peer) override;
    // Kept only from a connected peer who holds a permission on the imlet,
    // at most one every 10 seconds from each peer and 100 stored per peer
    // and imlet; others are dropped unseen.
    void receiveFeedback(const QUuid &imlet, const QString &peer, const QString &note,
                         const std::optional<QByteArray> &image) override;

private:
    std::optional<ProjectRecord> record(const QUuid &imlet) const;
    std::optional<Connection> connection(const QString &peer) const;
    // The record's icon as wire bytes, remembered per file version.
    std::optional<QByteArray> iconData(const ProjectRecord &record);
    // The visit a feedback note also counts as, without noting an opening.
    void recordVisit(const QUuid &imlet, const QString &peer);

    RegistryStore &m_store;
    std::function<QDateTime()> m_now;
    QHash<QString, QDateTime> m_lastFeedback; // by peer id
};
