#include "AskAI.h"

#include "AppLauncher.h"
#include "AtomicFile.h"
#include "ClaudeShim.h"
#include "Clipboard.h"
#include "PrivateFolder.h"
#include "ShellQuote.h"

#include <QDir>
#include <QFileInfo>
#include <QTextBoundaryFinder>
#include <QUuid>

#include <sys/stat.h>
#include <unistd.h>

namespace AskAI {

namespace {

constexpr qsizetype kNameLimit = 120;

// A line-feed or control character in text that goes into the prompt, which
// the tool would read as the start of a line of its own.
bool breaksLines(QChar c)
{
    return c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

// The first `limit` user-perceived characters, so an accent or an emoji is
// never cut in half.
QString firstCharacters(const QString &text, qsizetype limit)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1) {
        if (++count == limit)
            return text.left(finder.position());
    }
    return text;
}

// An executable regular file, as a shell looking for a command would take
// it; a folder with its x bit is not one.
bool isExecutableFile(const QString &path)
{
    struct stat info;
    const QByteArray native = QFile::encodeName(path);
    return ::stat(native.constData(), &info) == 0 && S_ISREG(info.st_mode) && ::access(native.constData(), X_OK) == 0;
}

}

QList<Tool> allTools()
{
    return {Tool::claude, Tool::codex};
}

QString withoutControls(const QString &text)
{
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        if (!breaksLines(c))
            kept.append(c);
    }
    return kept;
}

QString rawValue(Tool tool)
{
    return tool == Tool::claude ? QStringLiteral("Claude") : QStringLiteral("Codex");
}

std::optional<Tool> toolNamed(const QString &raw)
{
    for (const Tool tool : allTools()) {
        if (rawValue(tool) == raw)
            return tool;
    }
    return std::nullopt;
}

QString displayName(Tool tool)
{
    return rawValue(tool);
}

QString cliName(Tool tool)
{
    return tool == Tool::claude ? QStringLiteral("Claude Code") : QStringLiteral("Codex CLI");
}

QString executableName(Tool tool)
{
    return tool == Tool::claude ? QStringLiteral("claude") : QStringLiteral("codex");
}

QString skillCommand(Tool tool)
{
    return tool == Tool::claude ? QStringLiteral("/imlet") : QStringLiteral("$imlet");
}

QStringList desktopIds(Tool)
{
    // Neither tool has a desktop build for Linux, so there is no entry to
    // look for; a build that comes names its entry here.
    return {};
}

QStringList searchFolders(const EnvironmentMap &environment)
{
    const QString home = QDir::homePath();
    QStringList folders{home + QStringLiteral("/.local/bin"), QStringLiteral("/opt/homebrew/bin"),
                        QStringLiteral("/usr/local/bin"), home + QStringLiteral("/.claude/local")};
    const QString path = environment.value(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    folders << path.split(QLatin1Char(':'), Qt::SkipEmptyParts);
    return folders;
}

Route route(Tool tool, const EnvironmentMap &environment)
{
    return route(tool, environment, desktopIds(tool));
}

Route route(Tool tool, const EnvironmentMap &environment, const QStringList &entries)
{
    for (const QString &folder : searchFolders(environment)) {
        const QString candidate = folder + QLatin1Char('/') + executableName(tool);
        if (isExecutableFile(candidate))
            return Route::cli(candidate);
    }
    for (const QString &id : entries) {
        if (const std::optional<QString> entry = AppLauncher::entryFile(id))
            return Route::app(QUrl::fromLocalFile(*entry));
    }
    return Route::unavailable();
}

QString prompt(Tool tool, const QString &folder, const QString &name)
{
    const QString path = withoutControls(folder);
    const QString shown = firstCharacters(withoutControls(name), kNameLimit);
    return QStringLiteral("This project lives in ") + path + QStringLiteral(". Work out how to start ") + shown
        + QStringLiteral(" locally. If it needs a command, create an executable \"Start ") + shown
        + QStringLiteral(".command\" in the project folder that starts it, and check that it runs. Then run ")
        + skillCommand(tool) + QStringLiteral(" to add it to Imlet.");
}

QString scriptFolder(const QString &parent)
{
    return parent + QStringLiteral("/Ask AI");
}

QByteArray scriptText(const QString &executable, const QString &prompt, const QString &folder,
                      const QString &scriptPath)
{
    // The script removes itself once it is in the project folder, so the
    // folder does not fill up; a folder that has gone leaves it for the user
    // to see why nothing started.
    // A terminal that wraps Claude gets its wrapper started instead.
    const QString claudeWrapper = executable.endsWith(QLatin1String("/claude"))
        ? claudeShimLine() + QStringLiteral(" && exec claude ") + shellQuoted(prompt) + QLatin1Char('\n')
        : QString();
    const QString text = QStringLiteral("#!/bin/bash -l\n")
        + QStringLiteral("cd ") + shellQuoted(folder) + QStringLiteral(" || exit 1\n")
        + QStringLiteral("rm -f ") + shellQuoted(scriptPath) + QLatin1Char('\n')
        + claudeWrapper
        + QStringLiteral("exec ") + shellQuoted(executable) + QLatin1Char(' ') + shellQuoted(prompt)
        + QLatin1Char('\n');
    return text.toUtf8();
}

Written writeScript(const QString &executable, const QString &prompt, const QString &folder,
                    const QString &parent)
{
    if (holdsNul(executable) || holdsNul(prompt) || holdsNul(folder) || holdsNul(parent))
        return {{}, QStringLiteral("The folder or the prompt holds a character a script cannot carry.")};
    const QString scripts = scriptFolder(parent);
    if (const AtomicFile::Result made = AtomicFile::makePrivateFolder(scripts); !made)
        return {{}, made.error};
    // Whoever else can change the folder could swap the script between its
    // writing and its run in the terminal.
    if (!isPrivateFolder(scripts, OthersMay::read))
        return {{}, QStringLiteral("The folder “%1” is not yours alone, so Imlet won't put a script there.")
                        .arg(scripts)};
    const QString path = scripts + QLatin1Char('/')
        + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper() + QStringLiteral(".command");
    if (const AtomicFile::Result written = AtomicFile::write(path, scriptText(executable, prompt, folder, path), 0700);
        !written)
        return {{}, written.error};
    return {path, {}};
}

void copyPromptAndOpen(const QUrl &app, const QString &prompt)
{
    Clipboard::shared().setPlainText(prompt);
    QString ignored;
    AppLauncher::shared().launchEntry(app.toLocalFile(), {}, &ignored);
}

}
