#include "StartScripts.h"

#include "ShellQuote.h"
#include "UuidText.h"
#include "AtomicFile.h"
#include "PrivateFolder.h"
#include "XdgPaths.h"

#include <QFileInfo>
#include <QStringList>

namespace ProjectDetector {

namespace {

const QString kShebang = QStringLiteral("#!/bin/bash");
const QString kProjectMarker =
    QStringLiteral("# Created by Imlet. Edit freely; Imlet runs this file to start the project.");
const QString kKeptMarker =
    QStringLiteral("# Created by Imlet and kept in Imlet, so your project folder stays clean. Edit freely.");
// The script finds its folder wherever it is started from, so no path is
// written into it at all.
const QString kOwnFolderCd = QStringLiteral("cd \"$(dirname \"$0\")\"");

// Scripts are executed, so they carry the run bit for everyone who may read
// them, as a script the user writes by hand would.
constexpr mode_t kScriptMode = 0755;

// What no script may be written from: an empty command would start nothing
// and end at once as if it had run, and a NUL cannot be part of a shell word.
bool refused(const QString &command, const QStringList &texts, QString *error)
{
    if (command.trimmed().isEmpty()) {
        *error = QStringLiteral("The start command is empty.");
        return true;
    }
    for (const QString &text : texts + QStringList{command}) {
        if (holdsNul(text)) {
            *error = QStringLiteral("A name, path or command holds a NUL character, which a start script can't carry.");
            return true;
        }
    }
    return false;
}

std::optional<QString> writeScript(const QString &path, const QStringList &header, const QString &command,
                                   QString *error)
{
    // A project folder comes from anywhere (a clone, a download): a link in
    // the script's place would have the script written wherever it points.
    if (QFileInfo(path).isSymLink()) {
        *error = QStringLiteral("%1 is a link, so Imlet won't write the start script through it.")
                     .arg(QFileInfo(path).fileName());
        return std::nullopt;
    }
    const QString contents = header.join(QLatin1Char('\n')) + QLatin1Char('\n') + command + QLatin1Char('\n');
    if (const auto written = AtomicFile::write(path, contents.toUtf8(), kScriptMode); !written) {
        *error = written.error;
        return std::nullopt;
    }
    return path;
}

}

QString startScriptName(const QString &name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    return QStringLiteral("Start ") + safe + QStringLiteral(".command");
}

QString keptStartScriptName(const QString &name, const QUuid &id)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QLatin1Char(':'), QLatin1Char('-'));
    return safe + QStringLiteral(" (") + uuidText(id).left(8) + QStringLiteral(").command");
}

std::optional<QString> writeStartScript(const QString &command, const QString &fileName, const QString &projectPath,
                                        QString *error)
{
    if (refused(command, {fileName, projectPath}, error))
        return std::nullopt;
    // The script belongs in a folder the user has; writing would otherwise
    // make one where the project is not.
    if (!QFileInfo(projectPath).isDir()) {
        *error = QStringLiteral("The project folder %1 doesn't exist.").arg(projectPath);
        return std::nullopt;
    }
    const QString path = projectPath + QLatin1Char('/') + fileName;
    return writeScript(path, {kShebang, kProjectMarker, kOwnFolderCd}, command, error);
}

std::optional<QString> writeKeptStartScript(const QString &command, const QString &name, const QUuid &id,
                                            const QString &projectPath, const QString &startScriptsFolder,
                                            QString *error)
{
    if (refused(command, {name, projectPath, startScriptsFolder}, error))
        return std::nullopt;
    if (const auto made = AtomicFile::makePrivateFolder(startScriptsFolder); !made) {
        *error = made.error;
        return std::nullopt;
    }
    // Imlet later runs what lies here: a folder someone else can change, or
    // a link whose target someone else can choose, could hold their script
    // by then.
    if (!isPrivateFolder(startScriptsFolder, OthersMay::read)) {
        *error = QStringLiteral("Other users can change the folder %1.").arg(startScriptsFolder);
        return std::nullopt;
    }
    const QString cd = QStringLiteral("cd ") + shellQuoted(XdgPaths::expandTilde(projectPath));
    const QString path = startScriptsFolder + QLatin1Char('/') + keptStartScriptName(name, id);
    return writeScript(path, {kShebang, kKeptMarker, cd}, command, error);
}

QString startCommand(const QString &scriptText)
{
    const QStringList lines = scriptText.split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(QLatin1String("cd ")))
            return lines.mid(i + 1).join(QLatin1Char('\n')).trimmed();
    }
    // A script of the user's own without a cd line: its final line feed is
    // the file's end, not part of the command.
    QString command = lines.mid(1).join(QLatin1Char('\n'));
    while (command.endsWith(QLatin1Char('\n')))
        command.chop(1);
    return command;
}

}
