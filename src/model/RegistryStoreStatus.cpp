// The status file for the command-line helper and the command bridge.
#include "RegistryStore.h"

QString RegistryStore::statusFilePath() const
{
    return registryFolder() + QStringLiteral("/Status.json");
}

void RegistryStore::writeStatusFile()
{
}

void RegistryStore::removeStatusFile()
{
}

void RegistryStore::startCLIBridge()
{
}

void RegistryStore::receiveCLICommand(const QString &)
{
}

void RegistryStore::handleCLICommand(const QString &, const QUuid &)
{
}
