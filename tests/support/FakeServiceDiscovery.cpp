/*
 * Function-local statics hold the published services, the host addresses and the list of
 * instances, so every instance in the process shares them; an instance itself keeps just its own
 * claim and the names it was asked for. A lookup reads the maps during the call and hands the
 * result to a zero timer, so a change made between the two does not alter the answer. There is no
 * locking, so all use belongs on one thread. Entries made by publish() and setHost() belong to no
 * instance and stay until they are removed or reset() runs.
 */
#include "FakeServiceDiscovery.h"

#include <QHash>
#include <QPointer>
#include <QTimer>

namespace {

struct Published {
    ServiceDiscovery::Found found;
    const FakeServiceDiscovery *owner = nullptr; // null for another computer's
};

using Key = QPair<QString, QString>;

QHash<Key, Published> &services()
{
    static QHash<Key, Published> map;
    return map;
}

QHash<QString, QHostAddress> &hosts()
{
    static QHash<QString, QHostAddress> map;
    return map;
}

QList<QPointer<FakeServiceDiscovery>> &instances()
{
    static QList<QPointer<FakeServiceDiscovery>> list;
    return list;
}

}

FakeServiceDiscovery::FakeServiceDiscovery(QObject *parent) : ServiceDiscovery(parent)
{
    instances().append(this);
}

FakeServiceDiscovery::~FakeServiceDiscovery()
{
    withdraw();
    instances().removeAll(this);
}

void FakeServiceDiscovery::advertise(const QString &name, const QString &type, quint16 port)
{
    // An instance holds at most one entry, so a new name or port replaces the earlier one.
    withdraw();
    m_name = name;
    m_type = type;
    const Key key {name, type};
    const auto taken = services().constFind(key);
    // An entry from publish() has a null owner, which differs from this, so it blocks the name
    // just as another instance's does. m_advertising then stays false and withdraw() leaves the
    // entry alone.
    if (taken != services().constEnd() && taken->owner != this)
        return;
    services().insert(key, Published {Found {QHostAddress(QHostAddress::LocalHost), port}, this});
    m_advertising = true;
}

void FakeServiceDiscovery::withdraw()
{
    if (m_advertising) {
        const Key key {m_name, m_type};
        const auto mine = services().constFind(key);
        // publish() overwrites without looking at the owner, so the entry under this key may no
        // longer be ours to remove.
        if (mine != services().constEnd() && mine->owner == this)
            services().remove(key);
    }
    m_advertising = false;
}

bool FakeServiceDiscovery::isAdvertising() const
{
    return m_advertising;
}

void FakeServiceDiscovery::resolve(const QString &name, const QString &type, int, Done done)
{
    m_asked.append(name);
    answer(std::move(done), published(name, type));
}

void FakeServiceDiscovery::resolveHost(const QString &hostName, int, Done done)
{
    m_asked.append(hostName);
    std::optional<Found> found;
    // Host names match without regard to case: setHost("Ann.local") is found as "ann.local".
    // Service names and types must match exactly.
    const auto host = hosts().constFind(hostName.toLower());
    if (host != hosts().constEnd())
        found = Found {*host, 0};
    answer(std::move(done), found);
}

void FakeServiceDiscovery::answer(Done done, std::optional<Found> found)
{
    // With this as the context, the timer dies with the instance, and done is then never called.
    QTimer::singleShot(0, this, [done = std::move(done), found] { done(found); });
}

void FakeServiceDiscovery::publish(const QString &name, const QString &type, const Found &found)
{
    services().insert(Key {name, type}, Published {found, nullptr});
}

void FakeServiceDiscovery::unpublish(const QString &name, const QString &type)
{
    services().remove(Key {name, type});
}

void FakeServiceDiscovery::setHost(const QString &hostName, const QHostAddress &address)
{
    hosts().insert(hostName.toLower(), address);
}

std::optional<ServiceDiscovery::Found> FakeServiceDiscovery::published(const QString &name, const QString &type)
{
    const auto found = services().constFind(Key {name, type});
    if (found == services().constEnd())
        return std::nullopt;
    return found->found;
}

void FakeServiceDiscovery::reset()
{
    // The flags live in the instances, not in the map; left set, isAdvertising() would stay true
    // after its entry is gone.
    for (const QPointer<FakeServiceDiscovery> &instance : instances()) {
        if (instance)
            instance->m_advertising = false;
    }
    services().clear();
    hosts().clear();
}
