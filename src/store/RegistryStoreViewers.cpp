// Who has been looking at a shared imlet, as the activity card lists them.
#include "RegistryStore.h"

#include "ConnectionStore.h"
#include "SharingCenter.h"

#include <algorithm>

// Joins two sources: phone visits are listed straight from the recorded visits, while other visits
// only count through a connection in the connection store. A visit that is neither by phone nor
// matched to a connection is left out.
QList<Viewer> RegistryStore::viewers(const QUuid &projectID, const QDateTime &now) const
{
    // A project without visits gives an empty map here, and the lookup adds no entry to
    // m_presence.
    const QMap<QString, Visit> visits = m_presence.value(projectID);
    QList<Viewer> list;
    for (auto it = visits.cbegin(); it != visits.cend(); ++it) {
        if (!it->viaPhone)
            continue;
        Viewer phone;
        phone.id = it.key();
        phone.name = it->name;
        if (!it->detail.isEmpty())
            phone.detail = it->detail;
        phone.lastOpened = it->lastSeen;
        phone.viewing = it->isRecent(now);
        list.append(phone);
    }

    const SharingCenter *center = sharing();
    // Without a sharing center or its connection store, the list holds phones only.
    if (const ConnectionStore *store = center ? center->connections() : nullptr) {
        const QMap<QString, SharePermission> access = store->permissions(projectID);
        const QSet<QString> online = center->online();
        for (const Connection &connection : store->connections()) {
            if (connection.state == Connection::State::needsMyApproval)
                continue;
            // The prefix must match the key under which the visit was recorded, or the person
            // counts as not visited.
            const auto visit = visits.constFind(QStringLiteral("peer:") + connection.id);
            const bool visited = visit != visits.cend();
            const auto permission = access.constFind(connection.id);
            const bool hasAccess = permission != access.cend();
            // Either one is enough: a person who visited and then lost access stays listed,
            // without a permission.
            if (!hasAccess && !visited)
                continue;
            Viewer person;
            person.id = connection.id;
            person.peerID = connection.id;
            person.name = connection.name;
            person.detail = connection.mac;
            // The iterator may be read only when a visit was found; otherwise the store's opened
            // date stands in.
            person.lastOpened = visited ? std::optional<QDateTime>(visit->lastSeen)
                                        : store->openedDate(projectID, connection.id);
            // Someone whose access went is never shown as looking, whatever
            // their last tunnel did.
            person.viewing = visited && hasAccess && visit->isRecent(now);
            if (hasAccess)
                person.permission = *permission;
            person.isOnline = online.contains(connection.id);
            list.append(person);
        }
    }

    // Entries that tie keep their order from above, phones by key before connections.
    std::stable_sort(list.begin(), list.end(), [](const Viewer &a, const Viewer &b) { return a.precedes(b); });
    return list;
}
