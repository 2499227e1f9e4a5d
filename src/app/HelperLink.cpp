/*
 * Puts a symbolic link to the command-line helper into one of a few bin folders, removes it again,
 * and asks the login shell whether a folder is on its PATH. No record of the link is kept:
 * installedLink finds it each time by reading the links in the configured folders, and both
 * install and uninstall start from that. Folders, helper path and shell come from a Setup, which
 * systemSetup fills for the real machine and a caller can replace.
 */
#include "HelperLink.h"

#include "AppLocations.h"
#include "AtomicFile.h"
#include "LoginShell.h"
#include "XdgPaths.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

namespace {

// The target text as the link stores it; QFileInfo would hand back a
// resolved absolute path instead.
std::optional<QString> storedTarget(const QString &path)
{
    // readlink adds no terminating zero and cuts a long target without an error. A result that
    // fills all 4096 bytes may be cut, so it counts as unreadable; 4095 is the longest accepted. A
    // path that is missing or no link fails with -1.
    char buffer[4096];
    const ssize_t n = ::readlink(QFile::encodeName(path).constData(), buffer, sizeof buffer);
    if (n < 0 || size_t(n) >= sizeof buffer)
        return std::nullopt;
    return QFile::decodeName(QByteArray(buffer, n));
}

// lstat looks at the link itself, so a link whose target is gone still counts as occupied.
// QFile::exists would follow it and report the name as free.
bool occupied(const QString &path)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(path).constData(), &st) == 0;
}

bool isWritableFolder(const QString &path)
{
    return QFileInfo(path).isDir() && ::access(QFile::encodeName(path).constData(), W_OK) == 0;
}

QString systemError(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// The link stays empty in a failure; install fills it on success and leaves the error empty.
HelperLink::Result failure(QString error)
{
    return {QString(), std::move(error)};
}

}

HelperLink::Setup HelperLink::systemSetup()
{
    Setup setup;
    setup.helperPath = AppLocations::helperPath();
    // The order is the preference: install takes the first writable folder. The last one has to be
    // a folder that may be created, as install falls back to it.
    setup.binFolders = {kHomebrewBin, kLocalBin, XdgPaths::home() + QStringLiteral("/.local/bin")};
    setup.shell = LoginShell::path();
    return setup;
}

HelperLink::HelperLink()
    : HelperLink(systemSetup())
{
}

HelperLink::HelperLink(Setup setup)
    : m_setup(std::move(setup))
{
}

bool HelperLink::isBundled() const
{
    if (m_setup.helperPath.isEmpty())
        return false;
    const QFileInfo helper(m_setup.helperPath);
    // Both tests are needed, because a directory also passes X_OK when it can be searched.
    return helper.isFile() && ::access(QFile::encodeName(m_setup.helperPath).constData(), X_OK) == 0;
}

// Compares only the end of the stored target and never follows it, so a link to a helper that has
// since moved or been deleted is still found and can be replaced. The first match in folder order
// wins.
std::optional<QString> HelperLink::installedLink() const
{
    for (const QString &folder : m_setup.binFolders) {
        const QString candidate = folder + QLatin1Char('/') + kLinkName;
        const std::optional<QString> target = storedTarget(candidate);
        if (target && target->endsWith(kHelperSuffix))
            return candidate;
    }
    return std::nullopt;
}

HelperLink::Result HelperLink::install() const
{
    if (m_setup.helperPath.isEmpty())
        return failure(QStringLiteral("Imlet's command-line helper is missing from this installation."));
    // A link to a helper elsewhere would not be recognised as ours
    // afterwards, and would then block every later install as a stranger's.
    if (!m_setup.helperPath.endsWith(QLatin1Char('/') + kHelperSuffix))
        return failure(
            QStringLiteral("Imlet's command-line helper %1 isn't installed as …/%2, so it can't be linked.")
                .arg(m_setup.helperPath, kHelperSuffix));
    if (m_setup.binFolders.isEmpty())
        return failure(QStringLiteral("There is no folder to put the imlet link in."));

    // Removed before a folder is chosen, since an old link in that same folder would otherwise
    // make the occupied check below refuse the install.
    if (const std::optional<QString> old = installedLink()) {
        if (::unlink(QFile::encodeName(*old).constData()) != 0)
            return failure(QStringLiteral("%1 couldn't be removed: %2.").arg(*old, systemError(errno)));
    }

    const QString fallback = m_setup.binFolders.last();
    QString folder = fallback;
    for (const QString &candidate : m_setup.binFolders) {
        if (isWritableFolder(candidate)) {
            folder = candidate;
            break;
        }
    }
    // True both when no folder was writable and when the last one was chosen for being writable.
    // Only this folder is ever created; the others are used just as they stand.
    if (folder == fallback) {
        const AtomicFile::Result made = AtomicFile::makePrivateFolder(folder);
        if (!made)
            return failure(QStringLiteral("%1 couldn't be created: %2").arg(folder, made.error));
    }

    const QString link = folder + QLatin1Char('/') + kLinkName;
    // symlink would refuse an existing name as well; checking first allows a message that tells
    // the user what to do.
    if (occupied(link))
        return failure(QStringLiteral("%1 already exists and isn't Imlet's. Remove it first.").arg(link));
    if (::symlink(QFile::encodeName(m_setup.helperPath).constData(), QFile::encodeName(link).constData()) != 0)
        return failure(QStringLiteral("%1 couldn't be created: %2.").arg(link, systemError(errno)));
    return {link, QString()};
}

// Having no link to remove counts as success, so a repeated call does no harm. unlink takes away
// the link itself and leaves the helper in place.
HelperLink::Result HelperLink::uninstall() const
{
    const std::optional<QString> link = installedLink();
    if (!link)
        return {};
    if (::unlink(QFile::encodeName(*link).constData()) != 0)
        return failure(QStringLiteral("%1 couldn't be removed: %2.").arg(*link, systemError(errno)));
    return {};
}

bool HelperLink::isOnPath(const QString &folder) const
{
    // fish keeps PATH as a list, so it is joined with colons there; both commands then print the
    // one format pathListsFolder splits.
    const QString command = LoginShell::isFish(m_setup.shell) ? QStringLiteral("string join : $PATH")
                                                               : QStringLiteral("printf %s \"$PATH\"");
    // The -l option makes it a login shell, which reads the user's startup files, so the answer
    // can differ from this process's own PATH.
    const LoginShell::Result result =
        LoginShell::run(m_setup.shell, {QStringLiteral("-l"), QStringLiteral("-c"), command}, m_setup.pathTestLimit);
    // When the shell gives no answer the folder counts as listed, so true means "not known to be
    // missing".
    if (!result.started || result.timedOut)
        return true;
    return pathListsFolder(result.output, folder);
}

// Compares whole entries as text: "/usr/bin:/usr/local/bin" lists "/usr/local/bin" but neither
// "/usr/local" nor "/usr/local/bin/". Trimming drops the line break that fish prints after the
// last entry, which would otherwise spoil its match.
bool HelperLink::pathListsFolder(const QByteArray &shellOutput, const QString &folder)
{
    const QStringList entries = QString::fromUtf8(shellOutput).trimmed().split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return entries.contains(folder);
}
