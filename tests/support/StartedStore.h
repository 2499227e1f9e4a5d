#pragma once

#include <QString>

#include <memory>

class RegistryStore;

// A store at `registryPath` that has been started, as the application starts
// the one it makes.
std::unique_ptr<RegistryStore> startedStore(const QString &registryPath);
