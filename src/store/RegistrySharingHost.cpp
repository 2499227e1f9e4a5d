#include "RegistrySharingHost.h"

#include "RegistryStore.h"

RegistrySharingHost::RegistrySharingHost(RegistryStore &store)
    : m_store(store)
{
}

std::optional<SharedImletInfo> RegistrySharingHost::sharedInfo(const QUuid &)
{
    return std::nullopt;
}

std::optional<int> RegistrySharingHost::runningPort(const QUuid &)
{
    return std::nullopt;
}

bool RegistrySharingHost::canStart(const QUuid &)
{
    return false;
}

void RegistrySharingHost::start(const QUuid &, const QString &)
{
}

void RegistrySharingHost::noteVisit(const QUuid &, const QString &)
{
}

void RegistrySharingHost::receiveFeedback(const QUuid &, const QString &, const QString &,
                                          const std::optional<QByteArray> &)
{
}
