#pragma once

#include "ProjectRecord.h"
#include "SessionEntry.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <optional>

// What a recorded AI session changed, shown by git in a terminal: the
// changes of that session (against the session before it) or everything
// since its commit. Here are the command lines and the one-shot script that
// runs them; the store picks the terminal and opens it. A commit counts only
// as CommitDistance::usableCommit has it: any other stored text is no commit.
namespace SessionChanges {

// The folder a session's work lies in: its recorded folder while something
// is there, else the imlet's project folder; "~" expanded either way.
QString sessionFolder(const SessionEntry &session, const ProjectRecord &record);

// The commit of the session before `session` to compare with: among the
// record's sessions, newest first, the first older one that is no web chat
// and whose commit is usable and differs from this session's. Nothing when
// the session is not the record's or no such session exists.
std::optional<QString> previousCommit(const SessionEntry &session, const ProjectRecord &record);

// The git command line that shows the session's changes: since its commit up
// to the work tree (`sinceThen`), or those of this session alone, up to the
// work tree when it is the latest session and ended with uncommitted
// changes. Revisions are quoted and follow "--end-of-options". Nothing for a
// session without a usable commit.
std::optional<QString> commandLine(const SessionEntry &session, const ProjectRecord &record, bool sinceThen);

// The script's name (without ".command"), from the usable commit.
QString scriptName(const QString &commit);

// The whole script: bash as a login shell, the captured PATH when there is
// one, the terminal wrapper's folder on PATH, the change into `folder` that
// stops the script when the folder is gone, then `commandLine`. A command
// that fails keeps the window open until Return, since many terminals close
// with the script and would take git's message along.
QByteArray scriptText(const QString &folder, const QString &commandLine, const std::optional<QString> &path);

struct Written {
    QString path;  // the script written; empty when none was
    QString error; // why not
    explicit operator bool() const { return !path.isEmpty(); }
};

// Writes `text` as "<name>.command" (every "/" and NUL in the name made "-")
// into `folder`, the "Terminal Scripts" folder, creating it 0700 and
// refusing one that is not the user's alone; the script gets mode 0755 and
// replaces an earlier one of that name. On the way, what lies in the folder
// unchanged for more than a day before `now` is deleted.
Written writeTerminalScript(const QString &folder, const QString &name, const QByteArray &text,
                            const QDateTime &now = QDateTime::currentDateTimeUtc());

}
