#pragma once

#include <QObject>
#include <QString>

class QSocketNotifier;

// Tells when anything inside one folder changes: an entry created, removed,
// renamed or written, or the folder itself moved or deleted (after which it
// stops watching). Backed by inotify.
class FolderWatcher : public QObject
{
    Q_OBJECT

public:
    explicit FolderWatcher(const QString &folder, QObject *parent = nullptr);
    ~FolderWatcher() override;

    // False when the folder could not be watched, or no longer is.
    bool isWatching() const { return m_watch >= 0; }

signals:
    void changed();

private:
    void readEvents();
    void stop();

    int m_fd = -1;
    int m_watch = -1;
    QSocketNotifier *m_notifier = nullptr;
};
