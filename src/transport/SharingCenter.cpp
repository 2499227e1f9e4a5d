#include "SharingCenter.h"

#include "ConnectionStore.h"

namespace {

// Until the profile store is part of sharing, nobody is approved or shared
// with, so the narrowest level is the only one that could be handed out.
ConnectionStore::Profile standInProfile()
{
    return {
        [] { return QString(); },
        [] { return SharePermission::open; },
        [] { return true; },
    };
}

}

SharingCenter::SharingCenter(const QString &folder, QObject *parent)
    : QObject(parent)
    , m_connections(new ConnectionStore(standInProfile(), folder, {}, this))
{
}

void SharingCenter::start(const std::function<void()> &then)
{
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
