/*
 * Turns a recorded session into the folder and the git command line that show its changes.
 * commandLine stops without a usable commit, then lets previousCommit supply a base and
 * isLatestDirty say whether uncommitted work belongs to the session; those answers choose between
 * a diff and a show.
 */
#include "SessionChanges.h"

#include "CommitDistance.h"
#include "ShellQuote.h"
#include "XdgPaths.h"

#include <QFileInfo>

#include <algorithm>

namespace SessionChanges {

namespace {

// An absent dirty flag counts as clean.
bool isLatestDirty(const SessionEntry &session, const ProjectRecord &record)
{
    const std::optional<SessionEntry> primary = record.primarySession();
    return primary && primary->id == session.id && session.dirty.value_or(false);
}

}

QString sessionFolder(const SessionEntry &session, const ProjectRecord &record)
{
    if (session.cwd) {
        const QString recorded = XdgPaths::expandTilde(*session.cwd);
        if (!recorded.isEmpty() && QFileInfo::exists(recorded))
            return recorded;
    }
    return XdgPaths::expandTilde(record.projectPath);
}

std::optional<QString> previousCommit(const SessionEntry &session, const ProjectRecord &record)
{
    const QList<SessionEntry> sessions = record.allSessions();
    const auto found =
        std::find_if(sessions.begin(), sessions.end(), [&](const SessionEntry &each) { return each.id == session.id; });
    if (found == sessions.end())
        return std::nullopt;
    const std::optional<QString> own = CommitDistance::usableCommit(found->commit);
    for (auto older = found + 1; older != sessions.end(); ++older) {
        if (older->isWebChat())
            continue;
        const std::optional<QString> commit = CommitDistance::usableCommit(older->commit);
        // Without a usable commit of its own, `own` is empty and any older usable commit differs
        // from it. With commits A, A, B, newest first, the first session gets B.
        if (commit && commit != own)
            return commit;
    }
    return std::nullopt;
}

std::optional<QString> commandLine(const SessionEntry &session, const ProjectRecord &record, bool sinceThen)
{
    const std::optional<QString> commit = CommitDistance::usableCommit(session.commit);
    if (!commit)
        return std::nullopt;
    const QString diff = QStringLiteral("git diff --stat --patch");
    const QString show = QStringLiteral("git show --stat --patch");
    const QString revisions = QStringLiteral(" --end-of-options ");
    const QString quoted = shellQuoted(*commit);
    // Given a single revision, git diff compares it with the work tree, so uncommitted changes
    // show too.
    if (sinceThen)
        return diff + revisions + quoted;
    const bool latestDirty = isLatestDirty(session, record);
    if (const std::optional<QString> base = previousCommit(session, record)) {
        if (latestDirty)
            return diff + revisions + shellQuoted(*base);
        return diff + revisions + shellQuoted(*base) + QLatin1Char(' ') + quoted;
    }
    // With no base to diff from, the commit itself is shown and the uncommitted changes follow;
    // ";" runs the second command even when the first fails.
    if (latestDirty)
        return show + revisions + quoted + QStringLiteral("; ") + diff;
    return show + revisions + quoted;
}

QString scriptName(const QString &commit)
{
    return QStringLiteral("Changes ") + commit;
}

}
