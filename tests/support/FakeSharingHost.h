#pragma once

#include "SharingHost.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QUuid>

#include <functional>
#include <optional>

// The registry as the sharing server sees it, held in maps a test fills:
// the imlets there are, the ports of those that run, the ones that are no
// start script. It records what the server tells it.
class FakeSharingHost : public SharingHost
{
public:
    struct Feedback {
        QUuid imlet;
        QString peer;
        QString note;
        std::optional<QByteArray> image;
    };

    QMap<QUuid, SharedImletInfo> imlets;
    QMap<QUuid, int> ports;
    QSet<QUuid> notScripts;
    // Runs on every start, after it is recorded; a test starts its own
    // listener here to play an imlet that comes up.
    std::function<void(const QUuid &imlet, const QString &peer)> onStart;

    QList<QPair<QUuid, QString>> starts;
    QList<QPair<QUuid, QString>> visits;
    QList<Feedback> feedback;

    // Adds an imlet that does not run.
    SharedImletInfo &add(const QUuid &id, const QString &name);

    std::optional<SharedImletInfo> sharedInfo(const QUuid &imlet) override;
    std::optional<int> runningPort(const QUuid &imlet) override;
    bool canStart(const QUuid &imlet) override;
    void start(const QUuid &imlet, const QString &peer) override;
    void noteVisit(const QUuid &imlet, const QString &peer) override;
    void receiveFeedback(const QUuid &imlet, const QString &peer, const QString &note,
                         const std::optional<QByteArray> &image) override;
};
