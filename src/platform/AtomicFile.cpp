#include "AtomicFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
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
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    if (const Result made = makePrivateFolder(folder); !made)
        return made;

    const QByteArray target = QFile::encodeName(info.absoluteFilePath());
    QByteArray temp;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temp = QFile::encodeName(folder) + "/." + QFile::encodeName(info.fileName()) + '.'
            + QByteArray::number(QRandomGenerator::global()->generate(), 36) + ".tmp";
        fd = ::open(temp.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0 && errno != EEXIST)
            return failure(QStringLiteral("Could not write"), path, errno);
    }
    if (fd < 0)
        return failure(QStringLiteral("Could not write"), path, EEXIST);

    int error = 0;
    if (!writeAll(fd, data) || ::fchmod(fd, mode) != 0 || ::fsync(fd) != 0)
        error = errno;
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && ::rename(temp.constData(), target.constData()) != 0)
        error = errno;
    if (error != 0) {
        ::unlink(temp.constData());
        return failure(QStringLiteral("Could not write"), path, error);
    }
    syncFolder(QFile::encodeName(folder));
    return {true, {}};
}

}
