/*
 * Wraps the system calls by which project detection looks at files. read() opens and checks one
 * descriptor, readText() adds the UTF-8 check on top of it, and the three tests each make a fresh
 * stat that follows links. Failures come back as an empty optional or false, without a reason.
 */
#include "ProjectFiles.h"

#include <QFile>
#include <QStringDecoder>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProjectFiles {

namespace {

std::optional<struct stat> statOf(const QString &path)
{
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0)
        return std::nullopt;
    return info;
}

} // namespace

std::optional<QByteArray> read(const QString &path, qint64 limit)
{
    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        return std::nullopt;
    std::optional<QByteArray> result;
    struct stat info {};
    // The check is made on the open descriptor, so it holds for the very file that is read even if
    // the path is replaced meanwhile. A file of exactly `limit` bytes still passes.
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= limit) {
        QByteArray bytes;
        bytes.resize(info.st_size);
        qint64 done = 0;
        bool failed = false;
        while (done < bytes.size()) {
            const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0) {
                failed = true;
                break;
            }
            if (n == 0)
                break;
            done += n;
        }
        // A file that grew while being read is read no further than its size
        // said; one that shrank ends where it ends.
        if (!failed) {
            // An empty file gives an empty array, which is a success and differs from no value.
            bytes.resize(done);
            result = bytes;
        }
    }
    ::close(fd);
    return result;
}

std::optional<QString> readText(const QString &path, qint64 limit)
{
    const auto bytes = read(path, limit);
    if (!bytes)
        return std::nullopt;
    // Stateless makes a character cut off at the end of the data count as an error instead of
    // being held back for more input.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(*bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

bool exists(const QString &path)
{
    return statOf(path).has_value();
}

bool isDirectory(const QString &path)
{
    const auto info = statOf(path);
    return info && S_ISDIR(info->st_mode);
}

bool isRegularFile(const QString &path)
{
    const auto info = statOf(path);
    return info && S_ISREG(info->st_mode);
}

} // namespace ProjectFiles
