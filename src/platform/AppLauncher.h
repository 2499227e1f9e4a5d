#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// Starts other applications: desktop entries through GIO, which turns their
// Exec lines into argument lists, and programs with argument lists of our
// own. Neither ever goes through a shell. Code starts applications only
// through this interface, so tests can record the launches instead.
class AppLauncher
{
public:
    virtual ~AppLauncher() = default;

    // Starts the application of a desktop entry, named by its desktop id
    // ("code.desktop") or by the absolute path of its .desktop file, handing
    // it `uris`. False, with `error` set, when no such entry is installed or
    // it could not be started.
    virtual bool launchEntry(const QString &entry, const QList<QUrl> &uris, QString *error) = 0;
    // Starts `program` with `arguments`, detached, in `folder` unless that is
    // empty. False, with `error` set, when it could not be started.
    virtual bool startDetached(const QString &program, const QStringList &arguments, const QString &folder,
                               QString *error) = 0;

    // The launcher in use: the system's, unless a test set another. For tests
    // of the whole application only: with DesktopOpener's test log variable
    // set, nothing is started, and each request is appended to that file as
    // one line ("launch <entry> <uri>…", "start <program> <argument>…").
    static AppLauncher &shared();
    // Puts `launcher` in place (not owned); nullptr goes back to the system's.
    static void setShared(AppLauncher *launcher);

    // The lookups read the desktop's folders again on every call, so an
    // application installed a moment ago is found.
    //
    // The .desktop file the desktop would launch for a desktop id, from
    // $XDG_DATA_HOME/applications and then each of $XDG_DATA_DIRS, as the
    // desktop-entry rules place ids (a "-" may stand for a subfolder). The
    // first file found decides: nothing when it is no application entry GIO
    // would start (hidden, its TryExec program missing, no Exec).
    static std::optional<QString> entryFile(const QString &desktopId);
    // The localised Name= of a .desktop file; nothing when it is no
    // application entry GIO would start.
    static std::optional<QString> entryName(const QString &path);
};
