#include "LauncherFiles.h"

#include "ShellQuote.h"

#include "LauncherIcon.h"
#include "UuidText.h"
#include "AppLocations.h"
#include "ImletLink.h"
#include "AtomicFile.h"
#include "DesktopEntry.h"
#include "PrivateFolder.h"
#include "ThumbnailFile.h"
#include "XdgPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>

namespace {

const QString kLauncherPrefix = QStringLiteral("local.imlet.shortcut.");
// Launchers made while the project had its former name.
const QString kFormerLauncherPrefix = QStringLiteral("local.tillerbook.shortcut.");
const QString kLauncherSuffix = QStringLiteral(".desktop");
const QString kPictureSuffix = QStringLiteral(".png");
const QString kIdKey = QStringLiteral("X-Imlet-Id");

// The current identifier first.
QStringList launcherIdentifiers(const QUuid &id)
{
    const QString lower = uuidText(id).toLower();
    return {kLauncherPrefix + lower, kFormerLauncherPrefix + lower};
}


bool writePicture(const ProjectRecord &record, const QString &path)
{
    const QImage picture = LauncherIcon::picture(record);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (picture.isNull() || !picture.save(&buffer, "PNG"))
        return false;
    return bool(AtomicFile::write(path, bytes));
}

bool isOurLauncher(const QString &path, const QString &name, const QStringList &identifiers, const QUuid &id)
{
    if (identifiers.contains(name.chopped(kLauncherSuffix.size())))
        return true;
    // A launcher the user renamed still says whose it is. Only plain files
    // are read: a pipe of that name would never answer.
    if (!QFileInfo(path).isFile())
        return false;
    const auto entry = DesktopEntry::read(path);
    if (!entry)
        return false;
    const auto tag = entry->value(kIdKey);
    return tag && parseUuid(tag->trimmed()) == id;
}

}

LauncherFiles::LauncherFiles(const QString &registryFolder)
    : m_registryFolder(registryFolder)
    , m_shortcutsDirectory(XdgPaths::dataHome() + QStringLiteral("/applications"))
    , m_legacyShortcutDirectories{XdgPaths::home() + QStringLiteral("/Applications/Imlet Shortcuts")}
{
}

QString LauncherFiles::sessionLaunchersFolder() const
{
    return m_registryFolder + QStringLiteral("/Session Launchers");
}

// ---- app-menu launchers ----

std::optional<QString> LauncherFiles::addToDock(const ProjectRecord &record, QString *error) const
{
    if (record.launch.kind == LaunchKind::none) {
        *error = QStringLiteral("Add a start action before adding this imlet to the app menu.");
        return std::nullopt;
    }
    const QString failed = QStringLiteral("The app-menu shortcut couldn't be created. ");
    if (const auto made = AtomicFile::makePrivateFolder(m_shortcutsDirectory); !made) {
        *error = failed + made.error;
        return std::nullopt;
    }
    removeDockShortcuts(record.id);

    // The launcher runs Imlet itself with the start link and takes nothing
    // else from the record, so no name or target can become part of a command.
    const QString application = AppLocations::applicationPath();
    const auto exec = DesktopEntry::execValue({application, startURL(record).toString()});
    if (!exec) {
        *error = failed
            + QStringLiteral("The path of Imlet, %1, holds characters an app-menu entry can't carry.").arg(application);
        return std::nullopt;
    }

    const QString identifier = launcherIdentifiers(record.id).first();
    const QString launcher = m_shortcutsDirectory + QLatin1Char('/') + identifier + kLauncherSuffix;
    // The picture lies beside the launcher under the same identifier, so the
    // two are found and deleted together.
    const QString picturePath = m_shortcutsDirectory + QLatin1Char('/') + identifier + kPictureSuffix;

    DesktopEntry entry;
    entry.setValue(QStringLiteral("Type"), QStringLiteral("Application"));
    entry.setValue(QStringLiteral("Name"), record.name);
    entry.setValue(QStringLiteral("Exec"), *exec);
    // A launcher without its picture still starts the imlet.
    if (writePicture(record, picturePath))
        entry.setValue(QStringLiteral("Icon"), picturePath);
    // The click only hands the link over; nothing opens a window to wait for.
    entry.setValue(QStringLiteral("StartupNotify"), QStringLiteral("false"));
    entry.setValue(kIdKey, uuidText(record.id));
    if (const auto written = AtomicFile::write(launcher, entry.toBytes(), 0755); !written) {
        *error = failed + written.error;
        return std::nullopt;
    }
    return launcher;
}

void LauncherFiles::removeDockShortcuts(const QUuid &id) const
{
    const QStringList identifiers = launcherIdentifiers(id);
    const QStringList folders = QStringList{m_shortcutsDirectory} + m_legacyShortcutDirectories;
    for (const QString &folder : folders) {
        // System takes in links whose target is gone.
        const QStringList names =
            QDir(folder).entryList(QDir::Files | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString &name : names) {
            const QString path = folder + QLatin1Char('/') + name;
            if (name.endsWith(kLauncherSuffix)) {
                if (isOurLauncher(path, name, identifiers, id))
                    QFile::remove(path);
            } else if (name.endsWith(kPictureSuffix) && identifiers.contains(name.chopped(kPictureSuffix.size()))) {
                QFile::remove(path);
            }
        }
    }

    for (const QString &folder : m_legacyShortcutDirectories) {
        if (!QFileInfo(folder).isDir())
            continue;
        const QStringList left =
            QDir(folder).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
        if (!left.isEmpty() && left != QStringList{QStringLiteral(".DS_Store")})
            continue;
        if (!left.isEmpty())
            QFile::remove(folder + QStringLiteral("/.DS_Store"));
        QDir().rmdir(folder);
    }
}

QUrl LauncherFiles::startURL(const ProjectRecord &record)
{
    return ImletLink::startLink(record.id);
}

// ---- what every record save prepares ----

std::optional<SessionReference> LauncherFiles::writeSessionLauncher(const ProjectRecord &record, QString *error) const
{
    if (!record.session)
        return std::nullopt;
    SessionReference session = *record.session;
    if (!parseUuid(session.sessionID)) {
        *error = QStringLiteral("The session ID must be a valid UUID. Remove the session link or enter a valid ID.");
        return std::nullopt;
    }

    if (session.provider == SessionProvider::codex) {
        session.kind = SessionLaunchKind::url;
        session.target = QStringLiteral("codex://threads/") + session.sessionID;
        return session;
    }

    const QString folder = sessionLaunchersFolder();
    if (const auto made = AtomicFile::makePrivateFolder(folder); !made) {
        *error = made.error;
        return std::nullopt;
    }
    // A folder others can write could hold a script of theirs by the time
    // the session is reopened.
    if (!isPrivateFolder(folder, OthersMay::read)) {
        *error = QStringLiteral("The session launcher couldn't be written. Other users can change the folder %1.")
                     .arg(folder);
        return std::nullopt;
    }

    const QString path = folder + QLatin1Char('/') + uuidText(record.id) + QStringLiteral(".command");
    const QString projectFolder = XdgPaths::expandTilde(record.projectPath);
    const QString script = QStringLiteral("#!/bin/bash\ncd -- ") + shellQuoted(projectFolder)
        + QStringLiteral("\nexec /usr/bin/env claude --resume ") + shellQuoted(session.sessionID) + QLatin1Char('\n');
    if (const auto written = AtomicFile::write(path, script.toUtf8(), 0700); !written) {
        *error = written.error;
        return std::nullopt;
    }
    session.kind = SessionLaunchKind::command;
    session.target = path;
    return session;
}

std::optional<QString> LauncherFiles::importIcon(const ProjectRecord &record, QString *error) const
{
    if (!record.iconPath || record.iconPath->isEmpty())
        return std::nullopt;
    const QString source = XdgPaths::expandTilde(*record.iconPath);
    const QString folder = m_registryFolder + QStringLiteral("/Project Icons");
    const QFileInfo sourceInfo(source);
    if (QDir::cleanPath(sourceInfo.absolutePath()) == QDir::cleanPath(folder))
        return source;

    const QString invalid = QStringLiteral("The selected project icon is missing or is not a readable image.");
    // Another program may have written any path into the registry: a FIFO
    // there would hold the save for ever, so only a regular file is read.
    const std::unique_ptr<QFile> file = ThumbnailFile::openRegular(source);
    const QByteArray bytes = file ? file->readAll() : QByteArray();
    if (bytes.isEmpty() || QImage::fromData(bytes).isNull()) {
        *error = invalid;
        return std::nullopt;
    }

    if (const auto made = AtomicFile::makePrivateFolder(folder); !made) {
        *error = made.error;
        return std::nullopt;
    }
    const QString extension = sourceInfo.suffix().toLower();
    const QString copy = folder + QLatin1Char('/') + uuidText(record.id) + QLatin1Char('.')
        + (extension.isEmpty() ? QStringLiteral("png") : extension);
    // The new bytes replace an older copy in one step, so a source that is
    // that very copy under another spelling of its path is never lost.
    if (const auto written = AtomicFile::write(copy, bytes); !written) {
        *error = written.error;
        return std::nullopt;
    }
    return copy;
}
