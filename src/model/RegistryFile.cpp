/*
 * Reads the registry file with checks at each step, and changes it in one read, mutate and write
 * cycle under a lock. lockedUpdate takes the lock, calls read, decodes the bytes through
 * RegistryCodec, applies the change and hands the encoded result to AtomicFile::write, returning
 * at the first step that fails. Failures travel as sentences in the result structs. read takes no
 * lock itself, so it also works on its own.
 */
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
    // Widened before the multiplication so the product is computed in 64 bits; 12 s and 5 ns
    // become 12000000005.
    return {qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec, quint64(st.st_ino), qint64(st.st_size)};
}

// "… could not be read: Permission denied"
QString systemError(const QString &named, const char *what, int error)
{
    return QStringLiteral("%1 %2: %3").arg(named, QLatin1String(what), QString::fromLocal8Bit(std::strerror(error)));
}

// "… is not a regular file (it is a folder)": what to move out of the way.
QString notRegular(const QString &named, mode_t mode)
{
    QString kind;
    if (S_ISDIR(mode))
        kind = QStringLiteral("a folder");
    else if (S_ISFIFO(mode))
        kind = QStringLiteral("a named pipe");
    else if (S_ISSOCK(mode))
        kind = QStringLiteral("a socket");
    else if (S_ISCHR(mode) || S_ISBLK(mode))
        kind = QStringLiteral("a device");
    if (kind.isEmpty())
        return QStringLiteral("%1 is not a regular file.").arg(named);
    return QStringLiteral("%1 is not a regular file (it is %2).").arg(named, kind);
}

}

QString lockFilePath(const QString &registryPath)
{
    const QFileInfo info(registryPath);
    const QString name = info.fileName();
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    // A dot at index 0 is part of the name, not an extension: "projects.json" gives "projects",
    // while ".registry" stays whole and gives ".registry.lock".
    const QString base = dot > 0 ? name.left(dot) : name;
    // absolutePath does not resolve links, so the lock lies beside the path as given, not beside a
    // link's target.
    return info.absolutePath() + QLatin1Char('/') + base + QStringLiteral(".lock");
}

QString lockFailure(const FileLock &lock, const QString &registryPath, std::chrono::milliseconds wait)
{
    if (!lock.timedOut())
        return lock.error();
    const QString program = lock.holder().isEmpty() ? QStringLiteral("Another program")
                                                    : QStringLiteral("Another program (%1)").arg(lock.holder());
    // The cast drops fractions: a wait of 1500 ms is reported as 1.
    return QStringLiteral("%1 has held the lock on %2 for more than %3 seconds.")
        .arg(program, registryPath)
        .arg(std::chrono::duration_cast<std::chrono::seconds>(wait).count());
}

std::optional<FileStamp> stamp(const QString &path)
{
    // stat follows links, so this describes the same target file that read stamps. Any failure,
    // not only a missing file, gives nullopt.
    struct stat st {};
    if (::stat(QFile::encodeName(path).constData(), &st) != 0)
        return std::nullopt;
    return stampOf(st);
}

ReadResult read(const QString &path)
{
    ReadResult result;
    AtomicFile::LinkTarget target = AtomicFile::followLinks(path);
    // The links are followed here and the last open refuses a link, so the
    // file checked below is the one the message names, even if a link is
    // put in its place in between; then the links are followed once more.
    int fd = -1;
    for (int attempt = 0; attempt < 2 && target.error.isEmpty(); ++attempt) {
        // O_NONBLOCK keeps the open from waiting on a FIFO without a writer, and O_NOCTTY keeps a
        // terminal from becoming the controlling one. With O_NOFOLLOW, a link as the last
        // component fails with ELOOP, which leads to the second attempt.
        fd = ::open(QFile::encodeName(target.path).constData(),
                    O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK | O_NOFOLLOW);
        if (fd >= 0 || errno != ELOOP)
            break;
        target = AtomicFile::followLinks(path);
    }
    const QString named = target.isLink ? QStringLiteral("%1 (a link to %2)").arg(path, target.path) : path;
    // No descriptor is open here: the loop breaks as soon as an open succeeds, so a link error
    // implies that fd is -1.
    if (!target.error.isEmpty()) {
        result.exists = true;
        result.error = target.error;
        return result;
    }
    if (fd < 0) {
        // Copied at once, because the stat below may overwrite errno.
        const int error = errno;
        // The one outcome with neither `exists` nor `error` set: nothing lies at a path that is no
        // link. lockedUpdate may then start from the empty registry.
        if (error == ENOENT && !target.isLink)
            return result;
        result.exists = true;
        struct stat st {};
        if (error == ENOENT)
            result.error = QStringLiteral("%1 is a link to %2, which does not exist.").arg(path, target.path);
        else if (::stat(QFile::encodeName(target.path).constData(), &st) == 0 && !S_ISREG(st.st_mode))
            result.error = notRegular(named, st.st_mode); // a socket cannot be opened
        else
            result.error = systemError(named, "could not be opened", error);
        return result;
    }

    result.exists = true;
    struct stat st {};
    // Asks the open descriptor, not the path, so type, size and stamp belong to the file whose
    // bytes follow, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        result.error = systemError(named, "could not be read", errno);
        ::close(fd);
        return result;
    }
    result.stamp = stampOf(st);
    if (!S_ISREG(st.st_mode)) {
        result.error = notRegular(named, st.st_mode);
        ::close(fd);
        return result;
    }
    // A regular file may be read the usual way; a FUSE file system might
    // otherwise answer EAGAIN.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    const QString tooLarge = QStringLiteral("%1 is larger than %2 MiB.").arg(named).arg(maximumSize / (1024 * 1024));
    if (st.st_size > maximumSize) {
        result.error = tooLarge;
        ::close(fd);
        return result;
    }

    // The file may grow while it is read, so the limit holds for the bytes
    // read, not only for the size fstat gave.
    result.bytes.reserve(qsizetype(st.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            result.error = systemError(named, "could not be read", errno);
            // A result with an error carries no partial bytes.
            result.bytes.clear();
            break;
        }
        if (n == 0)
            break;
        // Checked before appending: exactly 67108864 bytes pass, one more is refused.
        if (result.bytes.size() + n > maximumSize) {
            result.error = tooLarge;
            result.bytes.clear();
            break;
        }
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
    // Taken before the read and held until return, so no program that honours the lock can write
    // between the read and the replacement.
    const FileLock lock = FileLock::acquire(lockFilePath(registryPath), wait);
    if (!lock) {
        update.error = lockFailure(lock, registryPath, wait);
        return update;
    }

    ProjectRegistry registry = ProjectRegistry::empty();
    const ReadResult current = read(registryPath);
    // Must stop here: going on would write an empty registry over a file that exists but could not
    // be read. The decode failure below returns for the same reason.
    if (!current.error.isEmpty()) {
        update.error = current.error;
        return update;
    }
    if (!current.exists && options.requireFile) {
        update.error = QStringLiteral("The file %1 is missing.").arg(registryPath);
        return update;
    }
    if (current.exists) {
        auto decoded = RegistryCodec::decode(current.bytes, options.cache);
        if (!decoded) {
            update.error = QStringLiteral("%1 could not be read. %2").arg(QFileInfo(registryPath).fileName(), decoded.error);
            return update;
        }
        registry = std::move(*decoded.registry);
    }

    // Only the record list is handed out; the rest of the decoded document stays in `registry` and
    // is encoded with it.
    mutate(registry.projects);
    if (options.beforeWrite)
        options.beforeWrite();
    if (const auto written = AtomicFile::write(registryPath, RegistryCodec::encode(registry, options.cache)); !written) {
        update.error = written.error;
        return update;
    }
    update.ok = true;
    // Still under the lock. If the stat fails, the update remains ok with an empty stamp.
    update.stamp = stamp(registryPath);
    update.written = std::move(registry);
    return update;
}

}
