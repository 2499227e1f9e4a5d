#pragma once

#include "WatchTimer.h"

#include <QObject>
#include <QString>

#include <chrono>
#include <functional>
#include <memory>

class FolderWatcher;

// Watches the folder that holds the registry and calls back once per burst
// of changes, a debounce delay after the last one, plus on a slow repeating
// timer so that changes are seen even where the folder cannot be watched.
// The callback decides whether anything it cares about changed.
class RegistryWatcher : public QObject
{
    Q_OBJECT

public:
    static constexpr std::chrono::milliseconds defaultDebounce{150};
    static constexpr std::chrono::milliseconds defaultFallback{std::chrono::seconds(30)};

    RegistryWatcher(const QString &folder, std::function<void()> onChange,
                    std::chrono::milliseconds debounce = defaultDebounce,
                    std::chrono::milliseconds fallback = defaultFallback, QObject *parent = nullptr);
    // The same on timers from `makeTimer`: a test passes timers on a clock it
    // moves itself.
    RegistryWatcher(const QString &folder, std::function<void()> onChange, const WatchTimerMaker &makeTimer,
                    std::chrono::milliseconds debounce = defaultDebounce,
                    std::chrono::milliseconds fallback = defaultFallback, QObject *parent = nullptr);
    ~RegistryWatcher() override;

    bool isWatchingFolder() const;
    // Replaces any waiting call by one that runs a debounce delay from now.
    void schedule();

    // When `registryPath` is a symbolic link, also watches the folder of the
    // file it leads to, where saves through the link happen; otherwise only
    // the slow timer would see them. The link is followed again before each
    // call, so a link pointed elsewhere takes the watch along.
    void followLink(const QString &registryPath);
    // The folder watched for the link's target; empty when there is none.
    QString linkTargetFolder() const;

private:
    void call();
    void watchLinkTarget();

    std::function<void()> m_onChange;
    std::chrono::milliseconds m_debounce;
    FolderWatcher *m_source = nullptr;
    QString m_folder;
    QString m_registryPath;
    QString m_targetFolder;
    FolderWatcher *m_targetSource = nullptr;
    std::unique_ptr<WatchTimer> m_pending;
    std::unique_ptr<WatchTimer> m_fallback;
};
