#pragma once

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <sys/types.h>

// Stateless answers about listening TCP ports on this computer, read from
// /proc and the kernel's socket table at the moment of each call. Every
// function may be called from any thread.
namespace PortScanner {

// The process found holding a port.
struct Holder {
    pid_t pid = -1;
    pid_t processGroup = -1; // -1 when the process ended in between
    QString name;
    // No process this user can see holds the socket: it belongs to another
    // user (or to a process outside this pid namespace). The socket table
    // shows it, but not its process, so pid stays -1 and Imlet cannot stop it.
    bool otherUser = false;

    bool operator==(const Holder &) const = default;
};

// One listening port.
struct Listener {
    int port = 0;
    pid_t pid = -1;
    pid_t processGroup = -1;
    QString name;
    std::optional<QString> folder; // working folder, full path

    QString id() const; // "<port>-<pid>"
    bool operator==(const Listener &) const = default;
};

// What the port-conflict sheet and the outside-run scan show of a holder.
struct HolderDetails {
    pid_t pid = -1;
    pid_t processGroup = -1;
    QString name;
    std::optional<QString> command;
    std::optional<QString> startedWith;
    std::optional<QString> folder; // home folder written "~"
    std::optional<QDateTime> startedAt; // whole seconds
    std::optional<QString> startedFrom;
    int processCount = 1;
    QList<int> otherPorts;
    int connections = 0;
    bool canStop = false;

    bool looksLikeDatabase() const;
    bool operator==(const HolderDetails &) const = default;
};

// The launcher commands that `startedWith` looks for (exact names), and the
// lower-case names of database servers that are better left running.
const QSet<QString> &launcherNames();
const QSet<QString> &databaseNames();

// The first process, in pid order, with a listening socket on the port; a
// Holder with otherUser set when the socket table shows one that no visible
// process holds; nothing when nobody listens.
std::optional<Holder> holder(int port);
QList<int> ports(pid_t group);           // ascending, distinct
QList<Listener> listeners();             // ascending by port, one per port
HolderDetails details(const Holder &holder, int port, const QString &name);
std::optional<qint64> startTime(pid_t pid); // whole seconds since 1970
QList<pid_t> pids(pid_t group);

// The rules of `details` that need no live process.

// `path` with a leading `home` written "~"; only whole folder names count,
// so /home/al never shortens /home/alice.
QString withTilde(const QString &path, const QString &home);
// A command line as a person reads it: the program by its name, long paths
// under the home folder or elsewhere cut to their last three pieces.
QString shortenCommand(const QStringList &arguments, const QString &home);
// The launcher command of one process's arguments: the launcher found as
// argv[0] or argv[1] (by its last path component), with every argument after it.
std::optional<QString> launcherCommand(const QStringList &arguments);
// A program that rewrote its title (node's process.title, "npm run dev")
// shows it as one argv[0]; when its first word is a launcher, the words
// become arguments of their own.
QStringList splitLauncherTitle(const QStringList &arguments);

}
