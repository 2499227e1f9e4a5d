#pragma once

#include <QList>
#include <QString>

#include <optional>

// The desktop's knowledge of which applications open what: the installed
// desktop entries registered for a content type ("text/markdown",
// "x-scheme-handler/https") and the one the user chose as its default. Code
// asks only through this interface, so tests can hand in their own list.
// Starting one of them is AppLauncher's work.
class AppInfoSource
{
public:
    struct App {
        // What AppLauncher::launchEntry takes: the path of the .desktop
        // file, or its desktop id when it has no file. Also its identity.
        QString entry;
        QString name;
        // A theme icon name, or the absolute path of a picture; may be empty.
        QString icon;

        bool operator==(const App &) const = default;
    };

    virtual ~AppInfoSource() = default;

    // The content type of a file as the desktop would open it, from its name
    // and, when it can be read, its first bytes; "application/octet-stream"
    // when nothing tells.
    virtual QString contentTypeOfFile(const QString &path) = 0;
    // Every application registered for `contentType`, in the desktop's order.
    virtual QList<App> appsFor(const QString &contentType) = 0;
    // The default application for `contentType`, when there is one.
    virtual std::optional<App> defaultFor(const QString &contentType) = 0;

    // The source in use: the desktop's, unless a test set another. It may be
    // asked from a worker thread.
    static AppInfoSource &shared();
    // Puts `source` in place (not owned); nullptr goes back to the desktop's.
    static void setShared(AppInfoSource *source);

    // The content type that stands for addresses of `scheme`.
    static QString schemeType(const QString &scheme);
};
