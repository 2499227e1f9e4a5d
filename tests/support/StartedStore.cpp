#include "StartedStore.h"

#include "RegistryStore.h"

std::unique_ptr<RegistryStore> startedStore(const QString &registryPath)
{
    auto store = std::make_unique<RegistryStore>(registryPath);
    store->start();
    return store;
}
