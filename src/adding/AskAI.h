#pragma once

#include "LaunchEnvironment.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Handing a project Imlet cannot start to an AI coding tool: which tools
// there are, how each is reached on this computer, the prompt that asks it
// to write a start script and add the project, and the throw-away script
// that starts its command-line program in the project folder. Stateless;
// main thread only. Opening the script in a terminal is AskAITerminal's.
namespace AskAI {

enum class Tool { claude, codex };

// In the order every list shows them.
QList<Tool> allTools();
// `text` without line breaks and control characters, for a name or a path
// that goes into a prompt: a tool reads a line break as the start of an
// instruction of its own.
QString withoutControls(const QString &text);
// "Claude", "Codex": the stored form, also the name in "Ask …" buttons.
QString rawValue(Tool tool);
// The tool stored under `rawValue`; nothing for any other text.
std::optional<Tool> toolNamed(const QString &rawValue);
QString displayName(Tool tool);
// The command-line program's name in messages: "Claude Code", "Codex CLI".
QString cliName(Tool tool);
// The file name of that program: "claude", "codex".
QString executableName(Tool tool);
// How Imlet's skill is run inside the tool: "/imlet", "$imlet".
QString skillCommand(Tool tool);
// The desktop ids a desktop build of the tool would be installed under,
// tried in order.
QStringList desktopIds(Tool tool);

struct Route {
    enum class Kind { cli, app, unavailable };
    Kind kind = Kind::unavailable;
    // The command-line program's absolute path, for cli.
    QString path;
    // The desktop entry's file, for app.
    QUrl url;

    static Route cli(const QString &path) { return {Kind::cli, path, {}}; }
    static Route app(const QUrl &url) { return {Kind::app, {}, url}; }
    static Route unavailable() { return {}; }
    bool operator==(const Route &) const = default;
};

// The folders searched for a tool's program: the user's and the usual local
// program folders first, then each entry of the environment's PATH
// ("/usr/bin:/bin" without one).
QStringList searchFolders(const EnvironmentMap &environment);

// The first search folder holding the tool's program as an executable
// regular file; else the tool's desktop entry; else unavailable. Pass the
// captured login environment, or the application's own until there is one.
Route route(Tool tool, const EnvironmentMap &environment);
// The same, looking for the tool's desktop app among `entries` (desktop
// ids) in place of the table of known ones.
Route route(Tool tool, const EnvironmentMap &environment, const QStringList &entries);

// The prompt that asks the tool to make the project startable and add it.
// Control characters and line breaks are taken out of the folder and the
// name, and the name is cut to 120 characters: both often come from the
// project itself, and a line break there could start an instruction of its
// own.
QString prompt(Tool tool, const QString &folder, const QString &name);

// The private folder the scripts are written to, inside `parent` (the
// folder that holds the registry file).
QString scriptFolder(const QString &parent);

// The script that runs `executable` with `prompt` in `folder` and removes
// itself on the way, as it is written to `scriptPath`.
QByteArray scriptText(const QString &executable, const QString &prompt, const QString &folder,
                      const QString &scriptPath);

struct Written {
    QString path;  // the script; empty when nothing was written
    QString error; // why not, for "Imlet couldn't open <tool>. <error>"
    explicit operator bool() const { return !path.isEmpty(); }
};

// Writes a fresh script (its name a new upper-case UUID + ".command") into
// the "Ask AI" folder inside `parent`, creating that folder 0700. Refuses a
// folder that is a symbolic link or not the user's alone, and any text that
// holds U+0000.
Written writeScript(const QString &executable, const QString &prompt, const QString &folder,
                    const QString &parent);

// Puts the prompt on the clipboard and starts the desktop application whose
// entry `app` is; its outcome is not looked at.
void copyPromptAndOpen(const QUrl &app, const QString &prompt);

}
