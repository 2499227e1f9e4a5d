#include "ThumbnailFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ThumbnailFile {

std::unique_ptr<QFile> openRegular(const QString &path)
{
    if (path.isEmpty())
        return nullptr;
    // O_NONBLOCK makes opening a FIFO return at once instead of waiting for
    // a writer; the descriptor's own type then decides, so a file swapped
    // for something else after a look at the path is caught as well.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return nullptr;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    auto file = std::make_unique<QFile>();
    if (!file->open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return nullptr;
    }
    return file;
}

std::optional<qint64> modifiedSeconds(const QString &path)
{
    struct stat info {};
    if (path.isEmpty() || ::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return qint64(info.st_mtim.tv_sec);
}

}
