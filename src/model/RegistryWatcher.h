#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <chrono>
#include <functional>

class FolderWatcher;

// Watches the folder that holds the registry and calls back once per burst
// of changes, a debounce delay after the last one, plus on a slow repeating
// timer so that changes are seen even where the folder cannot be watched.
// The callback decides whether anything it cares about changed.
class RegistryWatcher : public QObject
{
    Q_OBJECT

public:
    RegistryWatcher(const QString &folder, std::function<void()> onChange,
                    std::chrono::milliseconds debounce = std::chrono::milliseconds(150),
                    std::chrono::milliseconds fallback = std::chrono::seconds(30), QObject *parent = nullptr);
    ~RegistryWatcher() override;

    bool isWatchingFolder() const;
    // Replaces any waiting call by one that runs a debounce delay from now.
    void schedule();

private:
    std::function<void()> m_onChange;
    FolderWatcher *m_source = nullptr;
    QTimer m_pending;
    QTimer m_fallback;
};
