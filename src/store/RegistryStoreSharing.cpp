// What the registry keeps of the people who open its shared imlets.
#include "RegistryStore.h"

namespace {

// A viewer's page asks for many files at once; one visit should not
// announce itself for each of them.
constexpr qint64 kVisitRefreshSeconds = 10;

}

void RegistryStore::clearQuietStart(const QUuid &id)
{
    m_quietStarts.remove(id);
}

void RegistryStore::recordVisit(const QUuid &projectID, const QString &key, const QString &name,
                                const std::optional<QString> &detail, bool viaPhone, const QDateTime &at)
{
    QMap<QString, Visit> &visits = m_presence[projectID];
    const auto it = visits.find(key);
    if (it == visits.end()) {
        visits.insert(key, Visit{name, detail.value_or(QString()), viaPhone, at, at});
    } else {
        // A time that cannot be compared (an invalid one) moves nothing.
        if (!it->lastSeen.isValid() || !at.isValid() || it->lastSeen.msecsTo(at) < kVisitRefreshSeconds * 1000)
            return;
        it->lastSeen = at;
    }
    emit presenceChanged();
}
