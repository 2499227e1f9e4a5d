/*
 * Puts a finished folder in place of another, by one atomic exchange where the file system can do
 * it and otherwise by a short chain of renames. replace() picks the way; byRenames() does the
 * chain and undoes its first step when the second fails. Either way the old tree is deleted only
 * once the new one stands at the target.
 */
#include "FolderExchange.h"

#include <QFile>
#include <QUuid>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>

namespace FolderExchange {

namespace {

QString reason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool exists(const QByteArray &path)
{
    // lstat does not follow a symbolic link, so a link at the target counts as present even when
    // it points nowhere.
    struct stat info{};
    return ::lstat(path.constData(), &info) == 0;
}

QByteArray siblingName(const QByteArray &target, const char *prefix)
{
    // The slash is kept: "/a/b" gives "/a/", then the prefix and a random id. Staying in the
    // target's folder keeps the rename on one file system.
    const qsizetype slash = target.lastIndexOf('/');
    const QByteArray folder = slash < 0 ? QByteArray() : target.left(slash + 1);
    return folder + prefix + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toLatin1();
}

Result byRenames(const QByteArray &staging, const QByteArray &target)
{
    if (!exists(target)) {
        if (::rename(staging.constData(), target.constData()) != 0)
            return {false, reason(errno)};
        return {true, {}};
    }
    const QByteArray aside = siblingName(target, ".imlet-old-");
    if (::rename(target.constData(), aside.constData()) != 0)
        return {false, reason(errno)};
    if (::rename(staging.constData(), target.constData()) != 0) {
        // Saved at once, since the rename back may overwrite errno and the message must name the
        // first failure.
        const int error = errno;
        // The old folder goes back; should even that fail, it is at least
        // still whole under the side name.
        if (::rename(aside.constData(), target.constData()) != 0)
            return {false, reason(error) + QStringLiteral("; the old folder is left at ")
                               + QFile::decodeName(aside)};
        return {false, reason(error)};
    }
    removeTree(QFile::decodeName(aside));
    return {true, {}};
}

} // namespace

Result replace(const QString &staging, const QString &target, Method method)
{
    const QByteArray from = QFile::encodeName(staging);
    const QByteArray to = QFile::encodeName(target);
    if (method == Method::exchange && exists(to)) {
        if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_EXCHANGE) == 0) {
            // The old tree now carries the staging name.
            removeTree(staging);
            return {true, {}};
        }
        // These three codes mean that the exchange is not available here, so the renames get their
        // turn. Another error is reported as it is, with nothing moved.
        if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
            return {false, reason(errno)};
    }
    return byRenames(from, to);
}

void removeTree(const QString &path)
{
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(QFile::encodeName(path).toStdString()), ignored);
}

}
