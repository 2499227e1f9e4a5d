#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// Start scripts: the executable ".command" files an imlet with a start
// command runs. Imlet writes them either into the project folder, where the
// user sees and edits them, or into its own private "Start Scripts" folder so
// the project stays untouched. Line 2 of every one starts with the marker by
// which Imlet knows its own scripts again.
namespace ProjectDetector {

// "Start <name>.command", every "/" in the name made "-".
QString startScriptName(const QString &name);

// "<name> (<first eight characters of the id>).command" for the private
// folder, every "/" and ":" in the name made "-", so two imlets of one name
// never share a file.
QString keptStartScriptName(const QString &name, const QUuid &id);

// Writes the script `fileName` into the existing folder `projectPath` (taken
// as it is, "~" not expanded); the script changes to the folder it lies in.
// Returns the file's path, or nothing with `error` set.
std::optional<QString> writeStartScript(const QString &command, const QString &fileName, const QString &projectPath,
                                        QString *error);

// Writes the script for the imlet `name`/`id` into `startScriptsFolder`,
// creating that folder when needed; the script changes to `projectPath`
// ("~" expanded). Returns the file's path, or nothing with `error` set.
std::optional<QString> writeKeptStartScript(const QString &command, const QString &name, const QUuid &id,
                                            const QString &projectPath, const QString &startScriptsFolder,
                                            QString *error);

// The start command a script holds: the lines after its first "cd " line,
// trimmed at both ends; without such a line, every line after the first with
// the line feeds at the end trimmed.
QString startCommand(const QString &scriptText);

}
