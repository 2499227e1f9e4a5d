#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>
#include <sys/types.h>

// The process table as /proc shows it. Every answer is read at the moment of
// the call; nothing is cached, and a process that ends in between simply
// yields an empty answer. Safe to call from any thread.
namespace ProcTable {

struct Stat {
    char state = '?';
    pid_t ppid = -1;
    pid_t pgrp = -1;
    pid_t session = -1;
    // Clock ticks after boot; the raw value tells a process apart from a
    // later one that got the same pid.
    unsigned long long startTicks = 0;
};

// Every process this user can see, ascending by pid (the order /proc lists them).
QList<pid_t> allPids();
std::optional<Stat> stat(pid_t pid);
// Members of a process group, ascending. Linux keeps no per-group list that
// /proc exposes, so this asks for the group of every process.
QList<pid_t> groupMembers(pid_t pgrp);

// The short name: comm, or the basename of argv[0] or of the executable when
// comm is that basename cut at the kernel's 15 characters.
QString name(pid_t pid);
std::optional<QString> workingFolder(pid_t pid);
std::optional<QString> executable(pid_t pid);
// argv as the process shows it now; nothing when unreadable or empty.
std::optional<QStringList> arguments(pid_t pid);
// Inodes of the process's sockets, in descriptor order; empty when its
// descriptors cannot be read.
QList<unsigned long long> socketInodes(pid_t pid);
// Whole seconds since 1970.
std::optional<qint64> startTime(pid_t pid);
// The process's place in the unified cgroup hierarchy (or the systemd one of
// a legacy hierarchy), for example
// "/user.slice/user-1000.slice/user@1000.service/app.slice/app-gnome-org.gnome.Terminal-4711.scope".
std::optional<QString> cgroup(pid_t pid);

// The name of the desktop application the process was started from: the
// nearest of its first 12 ancestors that a desktop launcher put into an app
// scope of its own (named by that app's .desktop entry), or whose executable
// is a known terminal or editor. The process itself is not looked at.
std::optional<QString> appName(pid_t pid);

// The pieces of the rules above that need no live process.

// comm is at most 15 bytes; when it has exactly 15 and is the start of the
// basename of argv[0] or of the executable, that basename is the real name.
QString widenName(const QByteArray &comm, const QByteArray &argv0, const QByteArray &executable);

// The desktop ids a cgroup path can name, innermost app unit first and, within
// one unit, the longest reading first. systemd names app units
// "app[-<launcher>]-<id>[-<random>].scope", "app[-<launcher>]-<id>[@<random>].service"
// and "app-<id>.slice", with "-" inside the id escaped as "\x2d"; launchers that
// forget the escaping are met by trying every tail of the dash-separated pieces.
QStringList desktopIdCandidates(const QString &cgroupPath);

// Name= of the [Desktop Entry] group of <id>.desktop in the applications folder
// of $XDG_DATA_HOME or of $XDG_DATA_DIRS, the first found.
std::optional<QString> desktopEntryName(const QString &desktopId);

// The display name of a known terminal or editor by its executable's basename.
std::optional<QString> knownAppName(const QString &executableBaseName);

struct Ancestor {
    QString executable; // full path, empty when unreadable
    std::optional<QString> cgroup;
    std::optional<QString> parentCgroup;
};

// The choice of appName over ancestors listed nearest first. An ancestor
// whose cgroup differs from its parent's is where a launcher started an app;
// such an ancestor is named by the desktop entry of that cgroup's app unit.
// Otherwise a known terminal or editor names it. The nearest named one wins.
std::optional<QString> appNameAmong(const QList<Ancestor> &ancestors,
                                    const std::function<std::optional<QString>(const QString &)> &desktopName);

}
