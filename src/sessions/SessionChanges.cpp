#include "SessionChanges.h"

#include "AtomicFile.h"
#include "ClaudeShim.h"
#include "CommitDistance.h"
#include "PrivateFolder.h"
#include "ShellQuote.h"
#include "XdgPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace SessionChanges {

namespace {

constexpr qint64 kKeptSeconds = 86400;

bool isLatestDirty(const SessionEntry &session, const ProjectRecord &record)
{
    const std::optional<SessionEntry> primary = record.primarySession();
    return primary && primary->id == session.id && session.dirty.value_or(false);
}

void removeOldEntries(const QString &folder, const QDateTime &now)
{
    const QDateTime cutoff = now.addSecs(-kKeptSeconds);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // A date that cannot be read (a link to nothing) keeps the entry.
        const QDateTime changed = entry.lastModified();
        if (changed.isValid() && changed < cutoff)
            QFile::remove(entry.absoluteFilePath());
    }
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
    if (sinceThen)
        return diff + revisions + quoted;
    const bool latestDirty = isLatestDirty(session, record);
    if (const std::optional<QString> base = previousCommit(session, record)) {
        if (latestDirty)
            return diff + revisions + shellQuoted(*base);
        return diff + revisions + shellQuoted(*base) + QLatin1Char(' ') + quoted;
    }
    if (latestDirty)
        return show + revisions + quoted + QStringLiteral("; ") + diff;
    return show + revisions + quoted;
}

QString scriptName(const QString &commit)
{
    return QStringLiteral("Changes ") + commit;
}

QByteArray scriptText(const QString &folder, const QString &commandLine, const std::optional<QString> &path)
{
    const QString quotedFolder = shellQuoted(folder);
    QString text = QStringLiteral("#!/bin/bash -l\n");
    if (path)
        text += QStringLiteral("export PATH=") + shellQuoted(*path) + QLatin1Char('\n');
    text += claudeShimLine() + QLatin1Char('\n');
    // git in another folder would show another project's changes, or none.
    text += QStringLiteral("cd -- ") + quotedFolder + QStringLiteral(" || { printf 'Imlet: folder not found: %s\\n' ")
        + quotedFolder + QStringLiteral("; read -r -p \"Press Enter to close\"; exit 1; }\n");
    text += commandLine + QLatin1Char('\n');
    text += QStringLiteral("status=$?\n")
        + QStringLiteral("if [ \"$status\" -ne 0 ]; then printf 'Imlet: it ended with status %s\\n' \"$status\"; "
                         "read -r -p \"Press Enter to close\"; fi\n");
    return text.toUtf8();
}

Written writeTerminalScript(const QString &folder, const QString &name, const QByteArray &text,
                            const QDateTime &now)
{
    if (const AtomicFile::Result made = AtomicFile::makePrivateFolder(folder); !made)
        return {{}, made.error};
    // Whoever else may change the folder could swap the script between its
    // writing and its run.
    if (!isPrivateFolder(folder, OthersMay::read))
        return {{}, QStringLiteral("The folder “%1” is not yours alone, so Imlet won't put a script there.")
                        .arg(folder)};
    removeOldEntries(folder, now);
    QString fileName = name;
    fileName.replace(QLatin1Char('/'), QLatin1Char('-')).replace(QChar(u'\0'), QLatin1Char('-'));
    const QString path = folder + QLatin1Char('/') + fileName + QStringLiteral(".command");
    if (const AtomicFile::Result written = AtomicFile::write(path, text, 0755); !written)
        return {{}, written.error};
    return {path, {}};
}

}
