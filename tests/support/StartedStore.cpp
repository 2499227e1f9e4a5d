/*
 * Makes and starts registry stores, and can rewrite the launch environment of a started one once
 * it is there.
 */
#include "StartedStore.h"

#include "RegistryStore.h"

#include "support/WaitFor.h"

#include <QMap>

std::unique_ptr<RegistryStore> startedStore(const QString &registryPath)
{
    auto store = std::make_unique<RegistryStore>(registryPath);
    store->start();
    return store;
}

std::unique_ptr<RegistryStore> startedStoreWithTools(const QString &registryPath, const QString &toolsFolder)
{
    std::unique_ptr<RegistryStore> store = startedStore(registryPath);
    waitUntil([&] { return store->launchEnvironment().has_value(); });
    // When the wait runs out, an empty map is used and PATH falls back to /usr/bin:/bin. With
    // toolsFolder /t that gives /t:/usr/bin:/bin.
    QMap<QString, QString> environment = store->launchEnvironment().value_or(QMap<QString, QString>{});
    environment.insert(QStringLiteral("PATH"),
                       toolsFolder + QLatin1Char(':') + environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin")));
    store->setLaunchEnvironment(environment);
    return store;
}
