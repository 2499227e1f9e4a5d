#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace AtomicFile {

namespace {

Result failure(const QString &what, const QString &path, int error)
{
    return {false, QStringLiteral("%1 %2: %3").arg(what, path, QString::fromLocal8Bit(std::strerror(error)))};
}

bool writeAll(int fd, const QByteArray &data)
{
    const char *p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write that takes nothing would loop for ever.
        if (n == 0) {
            errno = EIO;
            return false;
        }
        p += n;
        left -= n;
    }
    return true;
}

// As many links in a row as Linux follows before it gives up with ELOOP.
constexpr int maximumLinks = 40;

// The folder part of a path as it is written. Cleaning away ".." here would be
// wrong where a folder along the way is itself a link; the kernel resolves it.
QString folderPart(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return slash <= 0 ? QStringLiteral("/") : path.left(slash);
}

// A rename is only durable once the folder that holds the name is on disk.
void syncFolder(const QByteArray &folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

}

LinkTarget followLinks(const QString &path)
{
    LinkTarget target;
    QString current = QDir::isAbsolutePath(path) ? path : QDir::currentPath() + QLatin1Char('/') + path;
    for (int links = 0;; ++links) {
        struct stat st {};
        // Whatever keeps us from looking (nothing there, no permission) is
        // left for the open or the rename to report.
        if (::lstat(QFile::encodeName(current).constData(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            target.path = current;
            return target;
        }
        if (links == maximumLinks) {
            target.path = current;
            target.error = QStringLiteral("The symbolic links from %1 lead round in a loop.").arg(path);
            return target;
        }
        target.isLink = true;
        char buffer[PATH_MAX];
        const ssize_t n = ::readlink(QFile::encodeName(current).constData(), buffer, sizeof buffer);
        if (n < 0) {
            target.path = current;
            target.error = failure(QStringLiteral("Could not read the link"), current, errno).error;
            return target;
        }
        const QString linked = QFile::decodeName(QByteArray(buffer, n));
        current = linked.startsWith(QLatin1Char('/')) ? linked : folderPart(current) + QLatin1Char('/') + linked;
    }
}

Result makePrivateFolder(const QString &path)
{
    const QString clean = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QStringList parts = clean.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current;
    for (const QString &part : parts) {
        current += QLatin1Char('/') + part;
        const QByteArray native = QFile::encodeName(current);
        if (::mkdir(native.constData(), 0700) == 0) {
            // mkdir honours the umask; a folder of ours is 0700 exactly.
            ::chmod(native.constData(), 0700);
            continue;
        }
        // An existing folder is fine whatever mkdir said: on a read-only file
        // system or under a parent we may not write, it need not say EEXIST.
        const int error = errno;
        struct stat st {};
        if (::stat(native.constData(), &st) == 0) {
            if (S_ISDIR(st.st_mode))
                continue;
            return failure(QStringLiteral("Could not create the folder"), current, ENOTDIR);
        }
        return failure(QStringLiteral("Could not create the folder"), current, error);
    }
    return {true, {}};
}

Result write(const QString &path, const QByteArray &data, mode_t mode)
{
    const LinkTarget link = followLinks(path);
    if (!link.error.isEmpty())
        return {false, link.error};

    QString folder;
    QString fileName;
    QString named = path;
    if (link.isLink) {
        // A rename onto the link would put a plain file in its place; the
        // temporary file must sit beside the target for the rename to work.
        folder = folderPart(link.path);
        fileName = link.path.mid(folder.size() + 1);
        named = QStringLiteral("%1 (a link to %2)").arg(path, link.path);
    } else {
        const QFileInfo info(path);
        folder = info.absolutePath();
        fileName = info.fileName();
        if (const Result made = makePrivateFolder(folder); !made)
            return made;
    }

    const QByteArray target = QFile::encodeName(folder + QLatin1Char('/') + fileName);
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder) + "/." + QFile::encodeName(fileName) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failure(QStringLiteral("Could not write"), named, errno);
    }
    if (fd < 0)
        return failure(QStringLiteral("Could not write"), named, EEXIST);

    int error = 0;
    if (!writeAll(fd, data) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return failure(QStringLiteral("Could not write"), named, error);
    }
    syncFolder(QFile::encodeName(folder));
    return {true, {}};
}

}
