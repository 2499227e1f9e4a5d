#include "RegistrySharingHost.h"

#include "ConnectionStore.h"
#include "FeedbackPicture.h"
#include "ImletCategory.h"
#include "ManagedRun.h"
#include "PeerPicture.h"
#include "RegistryStore.h"
#include "SharedIconData.h"
#include "SharingCenter.h"
#include "XdgPaths.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>

namespace {

const QString kUnknownPeer = QStringLiteral("A connection");

constexpr qint64 kFeedbackIntervalSeconds = 10;
constexpr qsizetype kFeedbackPerPeer = 100;

bool validPort(int port)
{
    return port >= 1 && port <= 65535;
}

// The peer's bytes never reach the disk: only a JPEG made here from what
// they decode to, and only when they are a JPEG or PNG of modest size.
std::optional<QByteArray> reencodedPicture(const std::optional<QByteArray> &bytes)
{
    if (!bytes)
        return std::nullopt;
    const std::optional<QImage> decoded = decodePeerPicture(*bytes);
    if (!decoded)
        return std::nullopt;
    return FeedbackPicture::jpegData(*decoded);
}

}

RegistrySharingHost::RegistrySharingHost(RegistryStore &store, std::function<QDateTime()> now)
    : m_store(store)
    , m_now(std::move(now))
{
}

std::optional<ProjectRecord> RegistrySharingHost::record(const QUuid &imlet) const
{
    const QList<ProjectRecord> &projects = m_store.projects();
    const auto it = std::find_if(projects.cbegin(), projects.cend(),
                                 [&](const ProjectRecord &record) { return record.id == imlet; });
    if (it == projects.cend())
        return std::nullopt;
    return *it;
}

std::optional<Connection> RegistrySharingHost::connection(const QString &peer) const
{
    const SharingCenter *center = m_store.sharing();
    if (!center || !center->connections())
        return std::nullopt;
    return center->connections()->connection(peer);
}

std::optional<QByteArray> RegistrySharingHost::iconData(const ProjectRecord &record)
{
    if (!record.iconPath || record.iconPath->isEmpty())
        return std::nullopt;
    const QString path = XdgPaths::expandTilde(*record.iconPath);
    const QDateTime modified = QFileInfo(path).fileTime(QFileDevice::FileModificationTime);
    // Milliseconds, so that a file replaced within the same second still
    // counts as changed.
    const qint64 stamp = modified.isValid() ? modified.toMSecsSinceEpoch() : 0;
    const QString key = path + QLatin1Char('|') + QString::number(stamp);
    const auto cached = m_store.sharedIcons().constFind(key);
    if (cached != m_store.sharedIcons().constEnd())
        return *cached;
    const std::optional<QByteArray> icon = SharedIconData::encode(path);
    m_store.rememberSharedIcon(key, icon);
    return icon;
}

std::optional<SharedImletInfo> RegistrySharingHost::sharedInfo(const QUuid &imlet)
{
    const std::optional<ProjectRecord> found = record(imlet);
    if (!found)
        return std::nullopt;
    SharedImletInfo info;
    info.id = found->id;
    info.name = found->name;
    info.summary = found->summary;
    info.kind = title(found->category());
    info.isRunning = m_store.isRunning(found->id);
    info.icon = iconData(*found);
    return info;
}

std::optional<int> RegistrySharingHost::runningPort(const QUuid &imlet)
{
    if (!record(imlet))
        return std::nullopt;
    const ManagedRun *run = m_store.run(imlet);
    if (!run || !run->isRunning())
        return std::nullopt;
    // The tunnel goes only to a port the imlet's own process group listens
    // on: an address it printed may name some other local service.
    const QList<int> listening = run->listeningPorts();
    if (const std::optional<QUrl> detected = run->detectedURL()) {
        const int port = detected->port();
        if (validPort(port) && listening.contains(port))
            return port;
    }
    for (const int port : listening) {
        if (validPort(port))
            return port;
    }
    return std::nullopt;
}

bool RegistrySharingHost::canStart(const QUuid &imlet)
{
    const std::optional<ProjectRecord> found = record(imlet);
    return found && found->isCommand();
}

void RegistrySharingHost::start(const QUuid &imlet, const QString &peer)
{
    const std::optional<ProjectRecord> found = record(imlet);
    if (!found || !found->isCommand() || m_store.isRunning(imlet))
        return;
    m_store.markNextStartQuiet(imlet);
    m_store.open(*found, false);
    // A start that stopped before it used the quiet start must not leave it
    // for the owner's own next start.
    m_store.clearQuietStart(imlet);
    if (!m_store.isRunning(imlet))
        return;
    const std::optional<Connection> sender = connection(peer);
    const QString name = sender ? sender->name : kUnknownPeer;
    m_store.setNotice(QStringLiteral("%1 started %2").arg(name, found->name));
    emit m_store.remoteStarted(*found, name);
}

void RegistrySharingHost::noteVisit(const QUuid &imlet, const QString &peer)
{
    if (SharingCenter *center = m_store.sharing(); center && center->connections())
        center->connections()->noteOpened(imlet, peer);
    recordVisit(imlet, peer);
}

void RegistrySharingHost::recordVisit(const QUuid &imlet, const QString &peer)
{
    const std::optional<Connection> sender = connection(peer);
    m_store.recordVisit(imlet, QStringLiteral("peer:") + peer, sender ? sender->name : kUnknownPeer,
                        sender ? std::optional<QString>(sender->mac) : std::nullopt, false,
                        QDateTime::currentDateTimeUtc());
}

void RegistrySharingHost::receiveFeedback(const QUuid &imlet, const QString &peer, const QString &note,
                                          const std::optional<QByteArray> &image)
{
    // Notes end up in a prompt for the owner's coding tool and on the
    // owner's disk: only people the imlet is shared with may write them,
    // and none of them may fill the disk.
    const std::optional<Connection> sender = connection(peer);
    if (!sender || sender->state != Connection::State::connected
        || !m_store.sharing()->connections()->permission(imlet, peer))
        return;
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    const auto last = m_lastFeedback.constFind(peer);
    if (last != m_lastFeedback.cend() && *last <= now && last->secsTo(now) < kFeedbackIntervalSeconds)
        return;
    const QList<FeedbackNote> kept = m_store.feedbackNotes().value(imlet);
    const auto fromSender = std::count_if(kept.cbegin(), kept.cend(), [&](const FeedbackNote &n) {
        return n.from == sender->name && n.mac == std::optional<QString>(sender->mac);
    });
    if (fromSender >= kFeedbackPerPeer)
        return;
    m_lastFeedback.insert(peer, now);
    m_store.receiveFeedback(imlet, sender->name, sender->mac, note, now, reencodedPicture(image));
    recordVisit(imlet, peer);
}
