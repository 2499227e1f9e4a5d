// Port conflicts and remembered ports of the registry store.
#include "RegistryStore.h"

#include "runner/ManagedRun.h"

std::optional<RegistryStore::PortConflict> RegistryStore::portConflict(const ProjectRecord &) const
{
    return std::nullopt;
}

std::optional<ProjectRecord> RegistryStore::imlet(const QString &) const
{
    return std::nullopt;
}

void RegistryStore::stopHolderAndStart(const PortConflict &conflict)
{
    open(conflict.project, false);
}

void RegistryStore::start(const ProjectRecord &record, int onPort, bool)
{
    // Stored under the record's id before open() runs, so the port is already in place when the
    // start begins. A second call for the same imlet replaces the earlier port.
    m_portOverrides[record.id] = onPort;
    open(record, false);
}

void RegistryStore::rememberPort(const ManagedRun &)
{
}

std::optional<int> RegistryStore::rememberedPort(const ProjectRecord &) const
{
    return std::nullopt;
}
