#include "FileLock.h"

#include "AtomicFile.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <thread>
#include <unistd.h>

namespace {

// Who holds an flock on the file open at `fd`, from the kernel's lock table,
// so that a message can name what is in the way ("python3, process 412").
// Empty when the table does not say.
QString holderOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        return {};
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return {};
    const QByteArray file = QByteArray::number(major(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(minor(st.st_dev), 16).rightJustified(2, '0') + ':'
        + QByteArray::number(qulonglong(st.st_ino));
    // The table claims a size of zero, so read it whole rather than by lines.
    qint64 pid = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // "1: FLOCK  ADVISORY  WRITE 412 fe:00:1093 0 EOF"; waiters carry "->".
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 6 && fields.at(1) == "FLOCK" && fields.at(5) == file) {
            pid = fields.at(4).toLongLong();
            break;
        }
    }
    if (pid <= 0)
        return {};
    QFile comm(QStringLiteral("/proc/%1/comm").arg(pid));
    const QString name = comm.open(QIODevice::ReadOnly) ? QString::fromUtf8(comm.readAll().trimmed()) : QString();
    if (name.isEmpty())
        return QStringLiteral("process %1").arg(pid);
    return QStringLiteral("%1, process %2").arg(name).arg(pid);
}

int openLockFile(const QByteArray &native)
{
    int fd = ::open(native.constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    // On a local disk flock needs no write access, so a lock file we may only
    // read still serves; NFS, which emulates flock with record locks, wants
    // it writable, hence the first try.
    if (fd < 0 && errno == EACCES)
        fd = ::open(native.constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    // open's mode passes through the umask, which could leave a lock file we
    // cannot reopen for writing; ours is 0600 exactly.
    struct stat st {};
    if (::fstat(fd, &st) == 0 && st.st_uid == ::getuid() && (st.st_mode & 07777) != 0600)
        ::fchmod(fd, 0600);
    return fd;
}

}

FileLock::~FileLock()
{
    release();
}

FileLock::FileLock(FileLock &&other) noexcept
    : m_fd(other.m_fd)
    , m_timedOut(other.m_timedOut)
    , m_error(std::move(other.m_error))
    , m_holder(std::move(other.m_holder))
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
        m_holder = std::move(other.m_holder);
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
    const int fd = openLockFile(native);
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
        const auto now = Clock::now();
        if (now >= deadline) {
            const QString holder = holderOf(fd);
            lock.m_timedOut = true;
            lock.m_holder = holder;
            lock.m_error = holder.isEmpty()
                ? QStringLiteral("Another program has held the lock %1 for too long.").arg(path)
                : QStringLiteral("Another program (%1) has held the lock %2 for too long.").arg(holder, path);
            break;
        }
        // The last pause ends at the deadline, so the final try comes on time.
        std::this_thread::sleep_for(std::min<Clock::duration>(pause, deadline - now));
        pause = std::min(pause * 2, std::chrono::milliseconds(50));
    }
    ::close(fd);
    return lock;
}
