/*
 * Chooses the discovery backend once, at creation: with IMLET_DISCOVERY_FOLDER unset or empty,
 * Avahi is used instead of files.
 */
#include "ServiceDiscovery.h"

#include "AvahiDiscovery.h"
#include "FileDiscovery.h"

std::unique_ptr<ServiceDiscovery> ServiceDiscovery::create(QObject *parent)
{
    const QString folder = qEnvironmentVariable("IMLET_DISCOVERY_FOLDER");
    if (!folder.isEmpty())
        return std::make_unique<FileDiscovery>(folder, parent);
    return std::make_unique<AvahiDiscovery>(parent);
}
