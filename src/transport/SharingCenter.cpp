#include "SharingCenter.h"

#include "ConnectionStore.h"

SharingCenter::SharingCenter(QObject *parent)
    : QObject(parent)
    , m_connections(new ConnectionStore(this))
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
