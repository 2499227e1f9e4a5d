#pragma once

#include <QString>

#include <memory>

class RegistryStore;

// A store at `registryPath` that has been started, as the application starts
// the one it makes.
std::unique_ptr<RegistryStore> startedStore(const QString &registryPath);

// The same, once the store has captured the login environment, with
// `toolsFolder` put first on that PATH: stand-ins for the AI tools there are
// found as the real ones would be, and resume scripts, which export that
// PATH, find them too.
std::unique_ptr<RegistryStore> startedStoreWithTools(const QString &registryPath, const QString &toolsFolder);
