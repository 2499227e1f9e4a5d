#include "RegistryFile.h"

#include "RegistryCodec.h"
#include "AtomicFile.h"
#include "FileLock.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace RegistryFile {

namespace {

FileStamp stampOf(const struct stat &st)
{
    return {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino), qint64(st.st_size)};
}

}

QString lockFilePath(const QString &registryPath)
{
    const QFileInfo info(registryPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    const QString base = dot > 0 ? name.left(dot) : name;
    return info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".lock");
}

QString lockFailure(const FileLock &lock, const QString &registryPath, std::chrono::milliseconds wait)
{
    if (!lock.timedOut())
        return lock.error();
    const QString program = lock.holder().isEmpty() ? QStringLiteral("Another program")
                                                    : QStringLiteral("Another program (%1)").arg(lock.holder());
    return QStringLiteral("%1 has held the lock on %2 for more than %3 seconds.")
        .arg(program, registryPath)
        .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

std::optional<FileStamp> stamp(const QString &path)
{
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

ReadResult read(const QString &path)
{
    ReadResult result;
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT)
            return result;
        result.exists = true;
        result.error = QStringLiteral("%1 could not be opened: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return result;
    }
    result.exists = true;
    struct stat st {};
    if (::fstat(fd, &st) == 0)
        result.stamp = stampOf(st);
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = QStringLiteral("%1 could not be read: %2").arg(path, QString::fromLocal8Bit(std::strerror(errno)));
            result.bytes.clear();
            break;
        }
        if (n == 0)
            break;
        result.bytes.append(buffer, n);
    }
    ::close(fd);
    return result;
}

Update lockedUpdate(const QString &registryPath, const std::function<void(QList<ProjectRecord> &)> &mutate,
                    const UpdateOptions &options)
{
    Update update;
    const auto wait = options.wait;
    const FileLock lock = FileLock::acquire(lockFilePath(registryPath), wait);
    if (!lock) {
        update.error = lockFailure(lock, registryPath, wait);
        return update;
    }

    ProjectRegistry registry = ProjectRegistry::empty();
    const ReadResult current = read(registryPath);
    if (!current.error.isEmpty()) {
        update.error = current.error;
        return update;
    }
    if (!current.exists && options.requireFile) {
        update.error = QStringLiteral("The file %1 is missing.").arg(registryPath);
        return update;
    }
    if (current.exists) {
        auto decoded = RegistryCodec::decode(current.bytes);
        if (!decoded) {
            update.error = QStringLiteral("%1 could not be read. %2").arg(QFileInfo(registryPath).fileName(), decoded.error);
            return update;
        }
        registry = std::move(*decoded.registry);
    }

    mutate(registry.projects);
    if (options.beforeWrite)
        options.beforeWrite();
    if (const auto written = AtomicFile::write(registryPath, RegistryCodec::encode(registry)); !written) {
        update.error = written.error;
        return update;
    }
    update.ok = true;
    update.stamp = stamp(registryPath);
    update.written = std::move(registry);
    return update;
}

}
