/*
 * Turns the kernel's inotify events for one folder into one changed() per drained batch. The
 * constructor opens the descriptor, adds the watch and has a socket notifier call readEvents();
 * stop() takes all of this down, from the destructor or once the folder itself has gone.
 */
#include "FolderWatcher.h"

#include <QFile>
#include <QSocketNotifier>

#include <cerrno>
#include <sys/inotify.h>
#include <unistd.h>

FolderWatcher::FolderWatcher(const QString &folder, QObject *parent)
    : QObject(parent)
{
    m_fd = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_fd < 0)
        return;
    const uint32_t mask = IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO | IN_CLOSE_WRITE | IN_DELETE_SELF
        | IN_MOVE_SELF | IN_ONLYDIR;
    m_watch = ::inotify_add_watch(m_fd, QFile::encodeName(folder).constData(), mask);
    if (m_watch < 0) {
        ::close(m_fd);
        m_fd = -1;
        return;
    }
    m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &FolderWatcher::readEvents);
}

FolderWatcher::~FolderWatcher()
{
    stop();
}

void FolderWatcher::stop()
{
    // The notifier is switched off before its descriptor closes, and deleted later because stop()
    // can run inside that notifier's own signal.
    if (m_notifier) {
        m_notifier->setEnabled(false);
        m_notifier->deleteLater();
        m_notifier = nullptr;
    }
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    m_watch = -1;
}

void FolderWatcher::readEvents()
{
    alignas(struct inotify_event) char buffer[8192];
    bool any = false;
    bool gone = false;
    for (;;) {
        const ssize_t n = ::read(m_fd, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR)
                continue;
            break;
        }
        for (ssize_t offset = 0; offset < n;) {
            const auto *event = reinterpret_cast<const struct inotify_event *>(buffer + offset);
            any = true;
            // Once the folder is gone or renamed, what it holds is no longer
            // what the caller watches.
            if (event->mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED))
                gone = true;
            // Records differ in length: a 16-byte header, then `len` bytes of padded name, so a
            // `len` of 16 moves the offset by 32.
            offset += ssize_t(sizeof(struct inotify_event) + event->len);
        }
    }
    // Stopping comes first, so a slot called by changed() already finds isWatching() false.
    if (gone)
        stop();
    if (any)
        emit changed();
}
