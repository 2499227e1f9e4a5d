/*
 * Finds the editors and terminals installed on the desktop, works out which one the settings
 * select, and starts it on a folder or a script. Two constant tables hold what is known of each
 * application, and lists, lookups and command lines are drawn from them by id. An id leads one of
 * three ways: a leading "/" is a file the user picked, an id in the terminal table is a program
 * looked up on PATH, and anything else is taken for a desktop entry. The choices sit in Defaults
 * and are matched against freshly probed lists, so a stored id whose application has gone selects
 * nothing.
 */
#include "ExternalApps.h"

#include "AppLauncher.h"
#include "Defaults.h"
#include "DesktopEntry.h"
#include "XdgPaths.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace {

// The id list must not be empty: knownEditors() takes its first element without a check.
struct KnownEditor {
    QString name;
    // The desktop ids its packages install, in the order they are tried.
    QStringList ids;
};

// Built on the first call and shared afterwards. The row order is also a preference:
// currentEditor() falls back to the first installed editor, so a higher row wins when nothing
// usable is stored.
const QList<KnownEditor> &editorTable()
{
    static const QList<KnownEditor> table{
        {QStringLiteral("Cursor"), {QStringLiteral("cursor.desktop")}},
        {QStringLiteral("Visual Studio Code"),
         {QStringLiteral("code.desktop"), QStringLiteral("code_code.desktop"),
          QStringLiteral("com.visualstudio.code.desktop")}},
        {QStringLiteral("Zed"), {QStringLiteral("dev.zed.Zed.desktop")}},
    };
    return table;
}

// In the argument templates "@" stands for the script or the folder, which
// always goes into one argument of its own (or the end of an option's one).
struct KnownTerminal {
    // Compared for exact equality with stored and saved ids, so changing one here makes settings
    // that hold the old text match nothing.
    QString id;
    QString name;
    // A bare name, looked up on PATH at each use. This program decides whether the terminal counts
    // as installed; a desktop entry of the same id matters for the icon alone.
    QString program;
    // Every form here passes the command as its own arguments, never as one
    // string a terminal would split at spaces or hand to a shell. Empty for a
    // terminal that cannot be handed a script.
    QStringList runScript;
    // How it is told the folder to open in; empty when the working folder it
    // is started in is all it reads.
    QStringList openFolder;
};

// The first row has to stay a terminal that can run scripts: systemTerminal() takes whatever
// stands first and declares it able to. The order of the rows is the order of the lists built from
// them.
const QList<KnownTerminal> &terminalTable()
{
    // With "@" at the end of the option, a folder "/srv/a b" gives the one argument
    // "--working-directory=/srv/a b", its space intact.
    static const QString directory = QStringLiteral("--working-directory=@");
    static const QList<KnownTerminal> table{
        // The bookworm wrappers behind the alternative read a single -e
        // argument as a command line to split; two or more are passed on as
        // they are.
        {QStringLiteral("x-terminal-emulator"), QStringLiteral("Terminal"), QStringLiteral("x-terminal-emulator"),
         {QStringLiteral("-e"), QStringLiteral("/bin/bash"), QStringLiteral("-l"), QStringLiteral("@")}, {}},
        {QStringLiteral("org.gnome.Terminal.desktop"), QStringLiteral("GNOME Terminal"), QStringLiteral("gnome-terminal"),
         {QStringLiteral("--"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("org.gnome.Console.desktop"), QStringLiteral("GNOME Console"), QStringLiteral("kgx"),
         {QStringLiteral("--"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("com.mitchellh.ghostty.desktop"), QStringLiteral("Ghostty"), QStringLiteral("ghostty"),
         {QStringLiteral("-e"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("dev.warp.Warp.desktop"), QStringLiteral("Warp"), QStringLiteral("warp-terminal"), {}, {}},
        {QStringLiteral("org.kde.konsole.desktop"), QStringLiteral("Konsole"), QStringLiteral("konsole"),
         {QStringLiteral("-e"), QStringLiteral("@")}, {QStringLiteral("--workdir"), QStringLiteral("@")}},
        {QStringLiteral("xfce4-terminal.desktop"), QStringLiteral("Xfce Terminal"), QStringLiteral("xfce4-terminal"),
         {QStringLiteral("-x"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("com.gexperts.Tilix.desktop"), QStringLiteral("Tilix"), QStringLiteral("tilix"),
         {QStringLiteral("-x"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("terminator.desktop"), QStringLiteral("Terminator"), QStringLiteral("terminator"),
         {QStringLiteral("-x"), QStringLiteral("@")}, {directory}},
        {QStringLiteral("kitty.desktop"), QStringLiteral("kitty"), QStringLiteral("kitty"), {QStringLiteral("@")},
         {QStringLiteral("--directory=@")}},
        {QStringLiteral("Alacritty.desktop"), QStringLiteral("Alacritty"), QStringLiteral("alacritty"),
         {QStringLiteral("-e"), QStringLiteral("@")}, {QStringLiteral("--working-directory"), QStringLiteral("@")}},
        {QStringLiteral("org.wezfurlong.wezterm.desktop"), QStringLiteral("WezTerm"), QStringLiteral("wezterm"),
         {QStringLiteral("start"), QStringLiteral("--"), QStringLiteral("@")},
         {QStringLiteral("start"), QStringLiteral("--cwd"), QStringLiteral("@")}},
        {QStringLiteral("foot.desktop"), QStringLiteral("foot"), QStringLiteral("foot"), {QStringLiteral("@")},
         {directory}},
        {QStringLiteral("debian-xterm.desktop"), QStringLiteral("xterm"), QStringLiteral("xterm"),
         {QStringLiteral("-e"), QStringLiteral("@")}, {}},
    };
    return table;
}

// The pointer leads into the static table, so it stays valid and is not the caller's to delete.
// Null means that the id is an editor's, a path or unknown, which url() and open() take as the cue
// to try another way.
const KnownTerminal *knownTerminal(const QString &id)
{
    for (const KnownTerminal &each : terminalTable()) {
        if (each.id == id)
            return &each;
    }
    return nullptr;
}

// Puts `value` in place of "@" and keeps the number of arguments, whatever the value holds:
// {"start", "--cwd", "@"} with "/srv/a b" gives three arguments, the last "/srv/a b". An empty
// pattern gives an empty list.
QStringList filled(const QStringList &pattern, const QString &value)
{
    QStringList arguments;
    // Each argument is copied because replace() changes the string in place and the pattern
    // belongs to the shared table.
    for (QString argument : pattern)
        arguments << argument.replace(QLatin1Char('@'), value);
    return arguments;
}

// "~" expanded, and relative paths made absolute, so that what reaches a
// program begins with "/" and is never read as one of its options.
QString absolute(const QString &path)
{
    // The tilde has to go first: "~/work" does not count as absolute and would otherwise be
    // appended to the current directory.
    const QString expanded = XdgPaths::expandTilde(path);
    return QDir::isAbsolutePath(expanded) ? expanded : QDir::current().absoluteFilePath(expanded);
}

const QLatin1String kDesktopSuffix(".desktop");

// Goes by the end of the name, case included; the content is not looked at.
bool isDesktopFile(const QString &path)
{
    return path.endsWith(kDesktopSuffix);
}

// Returns the list's own App, so the name and the script flag come from there and not from the
// setting, which holds just an id. No id, or one that is not in the list, gives nothing.
std::optional<ExternalApps::App> matching(const QList<ExternalApps::App> &apps, const std::optional<QString> &id)
{
    if (!id)
        return std::nullopt;
    for (const ExternalApps::App &app : apps) {
        if (app.id == *id)
            return app;
    }
    return std::nullopt;
}

}

// Taken from the table alone, installed or not. The id can differ from the one installedEditors()
// reports: where just "code_code.desktop" is installed, this still lists "code.desktop".
QList<ExternalApps::App> ExternalApps::knownEditors()
{
    QList<App> apps;
    for (const KnownEditor &editor : editorTable())
        apps << App{editor.ids.first(), editor.name, false};
    return apps;
}

// The script flag is read off the row's runScript pattern. Warp's is empty, so it is listed here
// but dropped by scriptTerminals().
QList<ExternalApps::App> ExternalApps::knownTerminals()
{
    QList<App> apps;
    for (const KnownTerminal &terminal : terminalTable())
        apps << App{terminal.id, terminal.name, !terminal.runScript.isEmpty()};
    return apps;
}

// The fallback of run() and terminal(). It is returned without a look at PATH, so a caller that
// needs it to be there has to check, as run() does.
ExternalApps::App ExternalApps::systemTerminal()
{
    const KnownTerminal &first = terminalTable().first();
    return App{first.id, first.name, true};
}

// The order of the checks matters. Terminal ids mostly look like desktop ids too, so the table is
// asked before the desktop entries; otherwise a terminal would be judged by its entry and not by
// the program that open() and run() start.
std::optional<QUrl> ExternalApps::url(const App &app)
{
    if (app.id.startsWith(QLatin1Char('/'))) {
        if (QFileInfo::exists(app.id))
            return QUrl::fromLocalFile(app.id);
        return std::nullopt;
    }
    if (const KnownTerminal *terminal = knownTerminal(app.id)) {
        const QString program = QStandardPaths::findExecutable(terminal->program);
        if (program.isEmpty())
            return std::nullopt;
        return QUrl::fromLocalFile(program);
    }
    if (const std::optional<QString> file = AppLauncher::entryFile(app.id))
        return QUrl::fromLocalFile(*file);
    return std::nullopt;
}

QString ExternalApps::iconName(const App &app)
{
    std::optional<QString> entry;
    // A picked program that is no .desktop file has no entry to read and so ends up without an
    // icon.
    if (app.id.startsWith(QLatin1Char('/')))
        entry = isDesktopFile(app.id) ? std::optional<QString>(app.id) : std::nullopt;
    else
        entry = AppLauncher::entryFile(app.id);
    if (!entry)
        return {};
    const std::optional<DesktopEntry> read = DesktopEntry::read(*entry);
    return read ? read->value(QStringLiteral("Icon")).value_or(QString()) : QString();
}

QList<ExternalApps::App> ExternalApps::installedEditors()
{
    QList<App> apps;
    for (const KnownEditor &editor : editorTable()) {
        for (const QString &id : editor.ids) {
            // The first id with an entry stands for the editor, and the break keeps one installed
            // from two packages from being listed twice.
            if (AppLauncher::entryFile(id)) {
                apps << App{id, editor.name, false};
                break;
            }
        }
    }
    // Listed even when it is one of the known editors' own entries.
    if (const std::optional<QString> path = Defaults::shared().stringValue(customEditorKey); path && !path->isEmpty()) {
        // The path is checked anew at each call: a deleted file drops out of the list while its
        // setting stays, and it is listed again once the file is back.
        if (const std::optional<App> custom = customEditor(*path))
            apps << *custom;
    }
    return apps;
}

// Each call searches PATH once per known terminal, so a caller that needs the list several times
// does well to keep it.
QList<ExternalApps::App> ExternalApps::installedTerminals()
{
    QList<App> apps;
    for (const App &terminal : knownTerminals()) {
        if (isInstalled(terminal))
            apps << terminal;
    }
    return apps;
}

QList<ExternalApps::App> ExternalApps::scriptTerminals()
{
    QList<App> apps;
    for (const App &terminal : installedTerminals()) {
        if (terminal.runsScripts)
            apps << terminal;
    }
    return apps;
}

std::optional<ExternalApps::App> ExternalApps::currentEditor()
{
    // One list serves both the match and the fallback, so the two agree on what is installed.
    const QList<App> editors = installedEditors();
    // With Zed stored but removed and Visual Studio Code installed, the match fails and the latter
    // is returned. The setting is not rewritten, so Zed is chosen again once it is back.
    if (const std::optional<App> chosen = matching(editors, Defaults::shared().stringValue(editorKey)))
        return chosen;
    if (editors.isEmpty())
        return std::nullopt;
    return editors.first();
}

// Unlike currentEditor(), this does not fall back to the first one installed. Passed on to
// terminal() as the chosen one, nothing lets the session's saved id decide.
std::optional<ExternalApps::App> ExternalApps::currentTerminal()
{
    return matching(installedTerminals(), Defaults::shared().stringValue(terminalKey));
}

std::optional<ExternalApps::App> ExternalApps::chooseCustomEditor(const QString &pickedPath)
{
    if (pickedPath.isEmpty())
        return std::nullopt;
    // The leading "/" is what marks an id as a path in url(), iconName() and open(), so a relative
    // pick has to be made absolute before it is stored.
    const QString path = QFileInfo(pickedPath).absoluteFilePath();
    // The first key keeps the editor in the list, the second selects it. Both are written before
    // the file is looked for, so they change even when nothing is returned.
    Defaults::shared().setValue(customEditorKey, path);
    Defaults::shared().setValue(editorKey, path);
    return customEditor(Defaults::shared().stringValue(customEditorKey).value_or(QString()));
}

std::optional<ExternalApps::App> ExternalApps::customEditor(const QString &path)
{
    if (!path.startsWith(QLatin1Char('/')) || !QFileInfo::exists(path))
        return std::nullopt;
    const QString fileName = QFileInfo(path).fileName();
    QString name = fileName;
    if (isDesktopFile(path)) {
        const std::optional<QString> entryName = AppLauncher::entryName(path);
        // An entry that gives no name is called by its file name without the suffix:
        // "/opt/my-editor.desktop" becomes "my-editor". A plain program such as "/opt/edit.sh"
        // keeps its whole file name.
        name = entryName && !entryName->isEmpty() ? *entryName : fileName.chopped(kDesktopSuffix.size());
    }
    // The path doubles as the id, so a stored choice can be matched and opened without a further
    // lookup.
    return App{path, name, false};
}

// Starts the application in one of three ways, in the same order as url(): a known terminal by its
// program, a picked program directly, and the rest through a desktop entry.
bool ExternalApps::open(const QString &folder, const std::optional<App> &app)
{
    if (!app || !isInstalled(*app))
        return false;
    const QString path = absolute(folder);
    AppLauncher &launcher = AppLauncher::shared();
    if (const KnownTerminal *terminal = knownTerminal(app->id)) {
        // Terminals open in the folder they are started in; those that take
        // an option for it are told as well.
        const QString program = QStandardPaths::findExecutable(terminal->program);
        // A path that is no existing folder cannot be a working directory, so none is given then;
        // a terminal with an option for the folder is still told the path.
        const QString start = QFileInfo(path).isDir() ? path : QString();
        return launcher.startDetached(program, filled(terminal->openFolder, path), start, nullptr);
    }
    // A picked program gets the folder as its sole argument. A picked .desktop file goes on to
    // launchEntry(), which therefore receives either a desktop id or an absolute path.
    if (app->id.startsWith(QLatin1Char('/')) && !isDesktopFile(app->id))
        return launcher.startDetached(app->id, {path}, QString(), nullptr);
    return launcher.launchEntry(app->id, {QUrl::fromLocalFile(path)}, nullptr);
}

// For GNOME Console and "/tmp/a.command" this gives "kgx", "--", "/tmp/a.command". The program
// stays a bare name; run() looks it up on PATH.
QStringList ExternalApps::scriptCommand(const App &terminal, const QString &script)
{
    const KnownTerminal *known = knownTerminal(terminal.id);
    if (!known || known->runScript.isEmpty())
        return {};
    return QStringList{known->program} + filled(known->runScript, script);
}

bool ExternalApps::run(const QString &script, const std::optional<App> &app, QString *error)
{
    // An empty script will do for this test: whether the command is empty depends on the
    // terminal's row and not on the script.
    const auto usable = [](const App &terminal) {
        return isInstalled(terminal) && !scriptCommand(terminal, QString()).isEmpty();
    };
    // The flag is taken from the caller's App, while usable() asks the table as well, so an App
    // with an unknown id still ends up at the system's terminal.
    App terminal = app && app->runsScripts ? *app : systemTerminal();
    // The desktop's default terminal stands in for one that has gone, as the
    // system's handler of scripts would.
    if (!usable(terminal))
        terminal = systemTerminal();
    if (!usable(terminal)) {
        if (error)
            *error = QStringLiteral("Imlet couldn't open a terminal. No terminal app was found on this computer.");
        return false;
    }
    const QStringList command = scriptCommand(terminal, absolute(script));
    QString why;
    if (AppLauncher::shared().startDetached(QStandardPaths::findExecutable(command.first()), command.mid(1),
                                            QString(), &why))
        return true;
    // On success `error` is left as it was, so callers should go by the return value.
    if (error)
        *error = QStringLiteral("Imlet couldn't open %1. %2").arg(terminal.name, why);
    return false;
}

std::optional<ExternalApps::App> ExternalApps::terminal(const std::optional<App> &chosen,
                                                        const std::optional<QString> &saved,
                                                        const QStringList &candidates, const QList<App> &installed)
{
    // A choice ends the search without a look at `installed`; run() replaces a terminal that has
    // gone.
    if (chosen)
        return chosen->runsScripts ? *chosen : systemTerminal();
    QStringList ids;
    if (saved)
        ids << *saved;
    ids << candidates;
    // The order of the ids decides, not that of `installed`. With "kitty.desktop" saved but not
    // installed and "foot.desktop" a candidate that is, foot is returned. The script flag is not
    // tested here, so `installed` should hold terminals that can run scripts, as scriptTerminals()
    // gives them.
    for (const QString &id : std::as_const(ids)) {
        if (const std::optional<App> found = matching(installed, id))
            return found;
    }
    if (installed.size() == 1)
        return installed.first();
    if (installed.isEmpty())
        return systemTerminal();
    return std::nullopt;
}

QString ExternalApps::terminalFootnote()
{
    const std::optional<App> chosen = currentTerminal();
    if (!chosen) {
        return QStringLiteral("Claude Code sessions reopen in the terminal you saved them from. Imlet notes it when "
                              "you use /imlet, and it stays on this computer.");
    }
    if (chosen->runsScripts)
        return QStringLiteral("Claude Code sessions always reopen in %1.").arg(chosen->name);
    // A single arg() call fills both places, as it replaces each occurrence of the lowest-numbered
    // marker.
    return QStringLiteral("%1 opens project folders. Sessions reopen in Terminal, since %1 can't run Imlet's scripts.")
        .arg(chosen->name);
}
