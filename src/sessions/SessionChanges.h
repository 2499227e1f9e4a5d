#pragma once

#include "ProjectRecord.h"
#include "SessionEntry.h"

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


}
