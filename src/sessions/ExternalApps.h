#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// The code editors and terminals Imlet hands work to: an editor opens a
// project folder, a terminal runs the small scripts that resume AI sessions.
// Editors are desktop entries started through GIO; terminals are programs
// on PATH started with argument lists of their own, since an Exec line has
// no place for the command to run. Nothing is kept between calls, so an
// application installed or removed while Imlet runs is seen at the next one.
// Main thread only.
class ExternalApps
{
public:
    struct App {
        // A desktop id ("code.desktop"), or for the user's own editor the
        // absolute path of its .desktop file or program.
        QString id;
        QString name;
        // Whether it can be handed one of Imlet's scripts to run.
        bool runsScripts = false;

        bool operator==(const App &) const = default;
    };

    // The settings the choices live in.
    static inline const QString editorKey = QStringLiteral("editorApp");
    static inline const QString terminalKey = QStringLiteral("terminalApp");
    static inline const QString customEditorKey = QStringLiteral("customEditorPath");

    // The known applications, in the order every list shows them. An editor
    // packaged under several desktop ids is listed under its first.
    static QList<App> knownEditors();
    // The first is the desktop's default terminal, "Terminal", wherever no
    // usable terminal is known.
    static QList<App> knownTerminals();
    static App systemTerminal();

    // Where the application is: its .desktop file, its program on PATH, or
    // the path the user picked; nothing when it is not installed.
    static std::optional<QUrl> url(const App &app);
    static bool isInstalled(const App &app) { return url(app).has_value(); }
    // The theme icon name (or picture path) its desktop entry gives; empty
    // when it has no entry or the entry names none.
    static QString iconName(const App &app);

    // The known editors that are installed, in table order, each under the
    // desktop id found first; then the user's own editor, while its path
    // exists.
    static QList<App> installedEditors();
    static QList<App> installedTerminals();
    // The installed terminals that can run scripts, in the same order.
    static QList<App> scriptTerminals();

    // The stored editor when it is installed, else the first installed one.
    static std::optional<App> currentEditor();
    // The stored terminal when it is installed; nothing means "Automatic".
    static std::optional<App> currentTerminal();

    // Stores the path the user picked (a .desktop file or a program) as the
    // own editor and as the chosen one; an empty path is a cancelled pick and
    // changes nothing. The editor, or nothing when no file is at the path.
    static std::optional<App> chooseCustomEditor(const QString &pickedPath);
    // The user's own editor at `path`, named by its desktop entry's Name= or
    // else its file name; nothing when nothing is there.
    static std::optional<App> customEditor(const QString &path);

    // Opens the folder ("~" expanded, made absolute) in the application:
    // false when none is given, it is not installed or it could not be
    // started. Whether the folder exists is not looked at.
    static bool open(const QString &folder, const std::optional<App> &app);
    // Runs the script in the terminal when it can run scripts, else in
    // Terminal; when that terminal is not installed, in Terminal after all.
    // False, with the message for the user in `error`, when no terminal
    // could be started.
    static bool run(const QString &script, const std::optional<App> &app, QString *error = nullptr);
    // The program and arguments that run `script` in a known terminal;
    // empty for one that cannot run scripts or is not known.
    static QStringList scriptCommand(const App &terminal, const QString &script);

    // The terminal a saved session reopens in: the one chosen in the
    // settings (Terminal when it cannot run scripts); else the first of the
    // saved id and the candidates that is installed; else the only installed
    // terminal, Terminal when none is, and nothing when the user must choose
    // among several.
    static std::optional<App> terminal(const std::optional<App> &chosen, const std::optional<QString> &saved,
                                       const QStringList &candidates, const QList<App> &installed);

    // The text under the terminal setting.
    static QString terminalFootnote();
};
