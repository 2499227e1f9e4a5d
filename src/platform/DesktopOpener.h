#pragma once

#include <QString>
#include <QUrl>

// Opens addresses, files and folders with the desktop's own handlers. Code
// reaches the desktop only through this interface, so tests can put a
// recording fake in its place.
class DesktopOpener
{
public:
    virtual ~DesktopOpener() = default;
    virtual bool openUrl(const QUrl &url) = 0;
    // Shows the file or folder selected in the file manager; where that is
    // not offered, opens the folder that holds it.
    virtual bool revealFile(const QString &path);
    // Runs a script in a terminal window of the desktop's choosing.
    virtual bool runInTerminal(const QString &script);

    // The opener in use: the desktop's, unless a test set another.
    static DesktopOpener &shared();
    // Puts `opener` in place (not owned); nullptr goes back to the desktop's.
    static void setShared(DesktopOpener *opener);
};
