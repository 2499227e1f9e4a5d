#include "FileLock.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <thread>
#include <unistd.h>

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(other.m_fd)
    , m_timedOut(other.m_timedOut)
    , m_error(std::move(other.m_error))
{
    other.m_fd = -1;
}

FileLock &FileLock::operator=(FileLock &&other) noexcept
{
    if (this != &other) {
        release();
        m_fd = other.m_fd;
        m_timedOut = other.m_timedOut;
        m_error = std::move(other.m_error);
        other.m_fd = -1;
    }
    return *this;
}

void FileLock::release()
{
    if (m_fd >= 0) {
        ::flock(m_fd, LOCK_UN);
        ::close(m_fd);
        m_fd = -1;
    }
}

FileLock FileLock::acquire(const QString &path, std::chrono::milliseconds timeout)
{
    using Clock = std::chrono::steady_clock;
    FileLock lock;
    if (const auto made = AtomicFile::makePrivateFolder(QFileInfo(path).absolutePath()); !made) {
        lock.m_error = made.error;
        return lock;
    }
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        lock.m_error = QStringLiteral("Could not open the lock file %1: %2")
                           .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return lock;
    }

    // flock has no timeout of its own, so poll with a short, growing pause.
    const auto deadline = Clock::now() + timeout;
    auto pause = std::chrono::milliseconds(2);
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            lock.m_fd = fd;
            return lock;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            lock.m_error = QStringLiteral("Could not lock %1: %2")
                               .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            break;
        }
        if (Clock::now() >= deadline) {
            lock.m_timedOut = true;
            lock.m_error = QStringLiteral("Another program has held the lock %1 for too long.").arg(path);
            break;
        }
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::close(fd);
    return lock;
}
