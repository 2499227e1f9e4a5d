/*
 * Answers the server's questions from the public containers and appends what it reports to the
 * public lists. The containers are independent: an imlet counts as running when ports has an entry
 * for it, whatever imlets says.
 */
#include "FakeSharingHost.h"

SharedImletInfo &FakeSharingHost::add(const QUuid &id, const QString &name)
{
    SharedImletInfo info;
    info.id = id;
    info.name = name;
    info.summary = name + QStringLiteral(" for the team");
    info.kind = QStringLiteral("App");
    // The reference is to the stored entry, so a test can adjust it in place. Adding the same id
    // again overwrites the entry.
    return imlets[id] = info;
}

std::optional<SharedImletInfo> FakeSharingHost::sharedInfo(const QUuid &imlet)
{
    if (!imlets.contains(imlet))
        return std::nullopt;
    std::optional<SharedImletInfo> info = imlets.value(imlet);
    // Worked out on each request, so a value a test puts in the stored isRunning has no effect.
    info->isRunning = ports.contains(imlet);
    return info;
}

std::optional<int> FakeSharingHost::runningPort(const QUuid &imlet)
{
    const auto found = ports.constFind(imlet);
    return found == ports.constEnd() ? std::nullopt : std::optional(*found);
}

bool FakeSharingHost::canStart(const QUuid &imlet)
{
    return imlets.contains(imlet) && !notScripts.contains(imlet);
}

void FakeSharingHost::start(const QUuid &imlet, const QString &peer)
{
    // Starting does not make the imlet run; that takes an entry in ports, which onStart may add.
    starts.append({imlet, peer});
    if (onStart)
        onStart(imlet, peer);
}

void FakeSharingHost::noteVisit(const QUuid &imlet, const QString &peer)
{
    visits.append({imlet, peer});
}

void FakeSharingHost::receiveFeedback(const QUuid &imlet, const QString &peer, const QString &note,
                                      const std::optional<QByteArray> &image)
{
    feedback.append({imlet, peer, note, image});
}
