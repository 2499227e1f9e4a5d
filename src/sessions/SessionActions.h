#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

struct SessionEntry;

// The one-shot bash scripts through which AI sessions open in a terminal,
// and the files handed to them, all in "Terminal Scripts" beside the
// registry. Text from the registry or from a prompt reaches a script only
// single-quoted, or through a file read by "$(cat …)"; a session id only
// once it passed the resume check. Stateless; main thread only.
namespace SessionActions {

// Scripts are kept this long after their last change, so that a terminal
// slow to start still finds its script.
constexpr qint64 retentionSeconds = 86400;

// "Terminal Scripts" inside the registry's folder.
QString scriptsFolder(const QString &registryFolder);

// A generated file name: "/" and NUL, which no name may hold, become "-".
QString fileName(const QString &name);
// The first eight characters of an id, as names carry it.
QString shortID(const QString &id);

// The change into `folder`; a folder that is gone stops the script there,
// since an agent started elsewhere would work on the wrong files.
QString cdLine(const QString &folder);
// Runs `command` (shell source Imlet composed); a failure is shown and
// waits for Return, as many terminals close their window when it ends.
QString commandLine(const QString &command);
// The word that hands the text of the file at `path` to a program as one
// argument, which the shell does not read again.
QString fileArgument(const QString &path);
// A prompt as an AI tool is to read it: one beginning with "-" gets a
// leading space, so it is not taken for an option.
QString promptText(const QString &prompt);

// The whole script: the bash login line, the captured PATH when there is
// one, the wrapper line, then `body`, each line ending in "\n".
QByteArray scriptText(const QStringList &body, const std::optional<QString> &path);

struct Written {
    QString path;  // empty when nothing was written
    QString error; // why not
    explicit operator bool() const { return !path.isEmpty(); }
};

// Writes `content` atomically to `name` (made a file name) in `folder`,
// creating the folder 0700 with its parents, and refusing one that is a
// symbolic link or not the user's alone. Text holding NUL is refused.
Written writeFile(const QString &folder, const QString &name, const QString &content);
// The same for "<name>.command" with `body`, mode 0755, after the files
// older than a day were removed from the folder.
Written writeScript(const QString &folder, const QString &name, const QStringList &body,
                    const std::optional<QString> &path, const QDateTime &now);
// Removes every entry of `folder` last changed more than a day before
// `now`; what cannot be read or removed stays.
void removeOld(const QString &folder, const QDateTime &now);

// The command a user pastes to resume the session in `folder`: a session
// without an id gives its link; nothing for an id that fails the resume
// check or a provider without such a command.
std::optional<QString> resumeCommand(const SessionEntry &session, const QString &folder);
// The line that resumes the checked id in a script.
QString claudeResumeLine(const QString &id);
QString codexResumeLine(const QString &id);
// "codex://threads/<id>", the id encoded as one path segment.
QUrl codexLink(const QString &id);

}
