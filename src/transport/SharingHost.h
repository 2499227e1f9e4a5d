#pragma once

#include "SharingRecords.h"

#include <QByteArray>
#include <QString>
#include <QUuid>

#include <optional>

// What the sharing server asks about the owner's imlets. The registry
// answers it; tests use a fake.
class SharingHost
{
public:
    virtual ~SharingHost() = default;

    // What a peer sees of the imlet; nothing when there is no such imlet.
    virtual std::optional<SharedImletInfo> sharedInfo(const QUuid &imlet) = 0;
    // The port the running imlet listens on; nothing when it does not run.
    virtual std::optional<int> runningPort(const QUuid &imlet) = 0;
    // Whether the imlet is a start script, so that a viewer could start it.
    virtual bool canStart(const QUuid &imlet) = 0;
    // A viewer allowed to start it opens it while it does not run.
    virtual void start(const QUuid &imlet, const QString &peer) = 0;
    // Every open that passed the access checks.
    virtual void noteVisit(const QUuid &imlet, const QString &peer) = 0;
    // An accepted feedback note, trimmed and cut to 4000 characters, with
    // the picture decoded from the peer's base64 when there was one.
    virtual void receiveFeedback(const QUuid &imlet, const QString &peer, const QString &note,
                                 const std::optional<QByteArray> &image) = 0;
};
