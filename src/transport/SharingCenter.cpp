/*
 * Binds a connection store, owned as the center's child, to the user's profile, and loads that
 * profile's keys before calling back.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "ProfileStore.h"

SharingCenter::SharingCenter(ProfileStore &profile, const QString &folder, QObject *parent)
    : QObject(parent)
    , m_profile(profile)
    , m_connections(new ConnectionStore(ConnectionStore::Profile::of(profile), folder, {}, this))
{
}

void SharingCenter::start(const std::function<void()> &then)
{
    m_profile.loadKeys();
    // Runs before start() returns, and may be empty.
    if (then)
        then();
}

void SharingCenter::startChecks()
{
}

void SharingCenter::checkIfStale()
{
}

bool SharingCenter::handleConnectLink(const QString &)
{
    return false;
}
