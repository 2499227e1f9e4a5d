#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QMap>
#include <QString>
#include <QStringList>

#include <chrono>

// A start that someone else asked for (a sharing peer) must not open pages on
// this computer while the started program settles in: BROWSER names a command
// that does nothing, and shims that go first on PATH swallow web addresses
// handed to the usual openers for a short window.
namespace QuietStart {

inline constexpr std::chrono::seconds window{60};

// The openers that get a shim; each hands everything that is not a web
// address within the window to the next program of its own name on PATH.
QStringList openerNames();

// The text of the shim for `name` in `folder` ("none" included).
QByteArray shimScript(const QString &name, const QString &folder);

// `base` with BROWSER "none"; and, when the shims could be written into
// `folder` (made 0700 when missing) and that folder is the user's own and
// writable by nobody else, the folder first on PATH and IMLET_QUIET_UNTIL,
// the end of the window after `now` in seconds since 1970. Never fails.
QMap<QString, QString> environment(const QMap<QString, QString> &base, const QString &folder,
                                   const QDateTime &now);

}
