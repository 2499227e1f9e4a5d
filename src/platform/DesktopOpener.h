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
    // Shows the file or folder selected in the file manager, asking the one
    // that serves org.freedesktop.FileManager1 on the session bus; when none
    // does or the call fails, opens the folder that holds it with openUrl().
    // The answer comes later, so the opener must outlive it; true when the
    // request was handed on.
    virtual bool revealFile(const QString &path);
    // Runs a bash script in a terminal window of the desktop's choosing.
    virtual bool runInTerminal(const QString &script);

    // The opener in use: the desktop's, unless a test set another. For
    // tests of the whole application only: with IMLET_TEST_OPENED_LOG set,
    // nothing is opened, and each request is appended to the file it names
    // as one line ("open <url>", "reveal <path>", "terminal <script>").
    static DesktopOpener &shared();
    static constexpr const char *kTestLogVariable = "IMLET_TEST_OPENED_LOG";
    // Puts `opener` in place (not owned); nullptr goes back to the desktop's.
    static void setShared(DesktopOpener *opener);
};
