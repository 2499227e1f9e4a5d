/*
 * Builds the shell lines that reopen saved AI sessions and writes them as scripts into a private
 * folder. The small builders return text for a script's body; writeScript() frames that body as a
 * bash file, while writeFile() stores text that a script can read back through fileArgument().
 * Both writers refuse NUL characters first, then prepare the folder, then write, so refused text
 * leaves the disk untouched. Failures come back as a message in Written beside an empty path.
 */
#include "SessionActions.h"

#include "AtomicFile.h"
#include "ClaudeShim.h"
#include "PrivateFolder.h"
#include "ResumableSession.h"
#include "SessionEntry.h"
#include "ShellQuote.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace SessionActions {

namespace {

// Holds the script, and with it the terminal window, until the user has read the message. The -p
// option is bash's, which the first line of scriptText() provides for.
const QString kWaitForReturn = QStringLiteral("read -r -p \"Press Enter to close\"");

// Makes the folder and checks that nobody else can put a script in it
// between its writing and its run in the terminal.
QString preparedFolder(const QString &folder)
{
    if (const AtomicFile::Result made = AtomicFile::makePrivateFolder(folder); !made)
        return made.error;
    // A folder that existed before may belong to someone else or be open to their writing, so it
    // is checked after the making too.
    if (!isPrivateFolder(folder, OthersMay::read))
        return QStringLiteral("The folder “%1” is not yours alone, so Imlet won't put a script there.").arg(folder);
    return {};
}

}

QString scriptsFolder(const QString &registryFolder)
{
    return registryFolder + QStringLiteral("/Terminal Scripts");
}

// A slash would lead into another folder and a NUL would end the path early. Different names can
// meet in one file name: "a/b" and "a-b" both give "a-b".
QString fileName(const QString &name)
{
    QString safe = name;
    safe.replace(QLatin1Char('/'), QLatin1Char('-'));
    safe.replace(QChar(u'\0'), QLatin1Char('-'));
    return safe;
}

// A shorter id comes back whole. Two ids may share these characters, so the result cannot stand in
// for the id.
QString shortID(const QString &id)
{
    return id.left(8);
}

QString cdLine(const QString &folder)
{
    // The folder reaches printf as its own quoted word, never inside double
    // quotes, where a "$(…)" in its name would run.
    const QString quoted = shellQuoted(folder);
    // The "--" lets a folder name begin with "-". Braces, not parentheses: in a subshell "exit 1"
    // would end just that, and the lines after it would run in the wrong folder.
    return QStringLiteral("cd -- ") + quoted + QStringLiteral(" || { printf 'Imlet: folder not found: %s\\n' ")
        + quoted + QStringLiteral("; ") + kWaitForReturn + QStringLiteral("; exit 1; }");
}

// Takes the command as shell text, so its arguments must already be quoted. The status is saved
// first because printf and read overwrite "$?": a command that fails with 3 makes the script exit
// with 3 after Enter.
QString commandLine(const QString &command)
{
    return command + QStringLiteral(" || { s=$?; printf 'Imlet: exited with status %s\\n' \"$s\"; ")
        + kWaitForReturn + QStringLiteral("; exit \"$s\"; }");
}

// The outer quotes keep the file's text one argument, and the shell does not expand it again, so a
// "$(…)" in it stays text. Newlines at its very end are dropped by the substitution.
QString fileArgument(const QString &path)
{
    return QStringLiteral("\"$(cat ") + shellQuoted(path) + QStringLiteral(")\"");
}

// The space keeps a prompt from being read as an option: "-v is broken" becomes " -v is broken".
QString promptText(const QString &prompt)
{
    return prompt.startsWith(QLatin1Char('-')) ? QLatin1Char(' ') + prompt : prompt;
}

QByteArray scriptText(const QStringList &body, const std::optional<QString> &path)
{
    QStringList lines{QStringLiteral("#!/bin/bash -l")};
    // A login bash reads no .bashrc, where nvm and npm put their folders:
    // the PATH of the captured login environment brings them.
    if (path)
        lines << QStringLiteral("export PATH=") + shellQuoted(*path);
    // On a line of its own: it fails for everyone without the wrapper.
    lines << claudeShimLine();
    // The body comes last, so that its commands are looked up in the PATH set above.
    lines << body;
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}

Written writeFile(const QString &folder, const QString &name, const QString &content)
{
    if (holdsNul(content))
        return {{}, QStringLiteral("The text holds a character a file for a script cannot carry.")};
    if (const QString error = preparedFolder(folder); !error.isEmpty())
        return {{}, error};
    // Joined, never cleaned: a name is one component whatever dots it holds.
    const QString path = folder + QLatin1Char('/') + fileName(name);
    if (const AtomicFile::Result written = AtomicFile::write(path, content.toUtf8(), 0600); !written)
        return {{}, written.error};
    return {path, {}};
}

Written writeScript(const QString &folder, const QString &name, const QStringList &body,
                    const std::optional<QString> &path, const QDateTime &now)
{
    // Checked before the folder is made or cleaned. The name needs no such check, as fileName()
    // replaces a NUL.
    for (const QString &line : body) {
        if (holdsNul(line))
            return {{}, QStringLiteral("The script holds a character a script cannot carry.")};
    }
    if (path && holdsNul(*path))
        return {{}, QStringLiteral("The PATH holds a character a script cannot carry.")};
    if (const QString error = preparedFolder(folder); !error.isEmpty())
        return {{}, error};
    // After the folder check, so that nothing is deleted in a folder that failed it.
    removeOld(folder, now);
    const QString file = folder + QLatin1Char('/') + fileName(name + QStringLiteral(".command"));
    // Executable, because most terminals are handed the script itself as the command to start.
    if (const AtomicFile::Result written = AtomicFile::write(file, scriptText(body, path), 0755); !written)
        return {{}, written.error};
    return {file, {}};
}

void removeOld(const QString &folder, const QDateTime &now)
{
    const QDateTime limit = now.addSecs(-retentionSeconds);
    const QFileInfoList entries =
        QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &entry : entries) {
        // An entry whose date cannot be read stays.
        const QDateTime changed = entry.fileTime(QFileDevice::FileModificationTime);
        // An entry changed exactly at the limit stays; one a second older goes.
        if (!changed.isValid() || changed >= limit)
            continue;
        // isDir() follows links, so without the second test a link to a folder would have its
        // target emptied. Such a link is removed as a file instead.
        if (entry.isDir() && !entry.isSymLink())
            QDir(entry.filePath()).removeRecursively();
        else
            QFile::remove(entry.filePath());
    }
}

std::optional<QString> resumeCommand(const SessionEntry &session, const QString &folder)
{
    // Without an id the link is all there is to offer.
    if (!session.sessionID)
        return session.link;
    const std::optional<QString> id = resumableSessionID(session);
    if (!id)
        return std::nullopt;
    // Claude is started from the session's folder, and "&&" keeps it from starting elsewhere when
    // cd fails. Any other provider whose id passes gets the codex line, which does not use
    // `folder`.
    if (session.provider == QLatin1String("claude"))
        return QStringLiteral("cd ") + shellQuoted(folder) + QStringLiteral(" && claude --resume ") + shellQuoted(*id);
    return QStringLiteral("codex resume ") + shellQuoted(*id);
}

// env looks the program up on PATH, so a shell alias or function of that name is passed over.
QString claudeResumeLine(const QString &id)
{
    return QStringLiteral("/usr/bin/env claude --resume ") + shellQuoted(id);
}

QString codexResumeLine(const QString &id)
{
    return QStringLiteral("/usr/bin/env codex resume ") + shellQuoted(id);
}

QUrl codexLink(const QString &id)
{
    // Encoding keeps the id a single path segment: "a/b" becomes "a%2Fb".
    return QUrl(QStringLiteral("codex://threads/") + QString::fromLatin1(QUrl::toPercentEncoding(id)),
                QUrl::StrictMode);
}

}
