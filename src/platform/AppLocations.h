#pragma once

#include <QString>

// Where the application's own files are, found from the running executable so
// that the build tree (build/bin, build/share/imlet) and an install under a
// prefix (bin, libexec/imlet, share/imlet) answer alike, whether the app in
// <prefix>/bin or the helper in <prefix>/libexec/imlet asks.
namespace AppLocations {

// The folder of the running executable.
QString executableFolder();

// The application executable: <prefix>/bin/imlet-app. A build installed
// by an update runs from ~/.local/opt/imlet/<build>; for it the prefix is
// ~/.local/opt/imlet/current, so what this path is written into (launchers,
// the login entry) starts whichever build is current then.
QString applicationPath();

// The command-line helper: <prefix>/libexec/imlet/imlet when installed, else
// <prefix>/bin/imlet (the build tree), with the prefix as above. Empty when
// neither exists.
QString helperPath();

// The session holder a run's script starts under:
// <prefix>/libexec/imlet/imlet-holder, in the build tree as in an install.
// Empty when it is missing.
QString sessionHolderPath();

// The read-only data folder: <prefix>/share/imlet. Empty when it is missing.
QString dataFolder();

// The same answers for an executable in `executableFolder`.
QString applicationPath(const QString &executableFolder);
QString helperPath(const QString &executableFolder);
QString sessionHolderPath(const QString &executableFolder);
QString dataFolder(const QString &executableFolder);

}
