/*
 * Derives what can be shown of invites, people and shared items from the connection store, the
 * registry and the center's own sets, without changing them. inviteStep() weighs these sources
 * into one step for an invite, while the list methods filter a store's records and keep their
 * order. attentionCount() adds the sizes of two such lists to the pending share requests and
 * offers.
 */
#include "SharingCenter.h"

#include "RegistryStore.h"

// The first match wins, so the order matters: an imlet already received and checked is judged by
// its present state, even if its invite was never started here.
SharingCenter::InviteStep SharingCenter::inviteStep(const ProfileInvite &invite) const
{
    using Kind = InviteStep::Kind;
    const QString person = invite.peerID();
    const std::optional<Connection> connection = m_connections->connection(person);
    const bool connected = connection && connection->state == Connection::State::connected;

    if (const std::optional<ReceivedImlet> item = receivedImlet(invite);
        item && item->lastChecked && item->state == ReceivedImlet::State::available && connected) {
        if (m_online.contains(person))
            return item->info.isRunning ? InviteStep{Kind::ready} : InviteStep{Kind::stopped, item->info.canStart};
        return {m_busy.contains(person) ? Kind::connecting : Kind::unreachable};
    }
    if (!m_started.contains(invite.id()))
        return {Kind::invited};
    if (connection && connection->state == Connection::State::removedByThem)
        return {Kind::gone};
    // Only an unreachable computer keeps its own step; any other join problem ends the invite as
    // gone. With an offer, being connected is not enough, so that case falls through to waiting or
    // connecting.
    if (const auto problem = m_joinProblems.constFind(person); problem != m_joinProblems.constEnd())
        return {problem->kind == SharingError::Kind::unreachable ? Kind::unreachable : Kind::gone};
    if (!invite.offer && connected)
        return {Kind::connected};
    if (!m_busy.contains(person))
        return {Kind::waiting};
    return {m_connections->pendingJoin(person) ? Kind::connecting : Kind::waiting};
}

QList<Connection> SharingCenter::awaitingMyApproval() const
{
    QList<Connection> people;
    for (const Connection &connection : m_connections->connections())
        if (connection.state == Connection::State::needsMyApproval)
            people.append(connection);
    return people;
}

QList<Connection> SharingCenter::newConnections() const
{
    QList<Connection> people;
    for (const Connection &connection : m_connections->connections())
        if (connection.isNew.value_or(false))
            people.append(connection);
    return people;
}

int SharingCenter::attentionCount() const
{
    return int(awaitingMyApproval().size() + newConnections().size() + m_connections->shareRequests().size()
               + m_offers.size());
}

// Without a registry the list is empty, and a shared id that has no project record is left out.
QList<ProjectRecord> SharingCenter::sharedItems(const Connection &person) const
{
    if (!m_registry)
        return {};
    const QList<QUuid> ids = m_connections->sharedImletIDs(person.id);
    QList<ProjectRecord> records;
    for (const ProjectRecord &record : m_registry->projects())
        if (ids.contains(record.id))
            records.append(record);
    return records;
}

ProjectRecord SharingCenter::record(const SharedImletInfo &info)
{
    ProjectRecord record;
    record.id = info.id;
    record.name = info.name;
    record.summary = info.summary;
    return record;
}
