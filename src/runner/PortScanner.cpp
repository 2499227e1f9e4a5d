/*
 * Finds out which process listens on which TCP port by joining two views of the system: the socket
 * table gives inode and port, and a process's descriptors give the inodes it holds. Neither names
 * the other, so the inode is the key in holder, ports, listeners and details. Apart from the
 * constant name sets nothing is kept between calls, and a process may end between two reads, so
 * missing answers are part of the results. The remaining functions turn argument lists and paths
 * into short text, and details brings both halves together.
 */
#include "PortScanner.h"

#include "ProcTable.h"
#include "ProcessSignals.h"
#include "SocketTable.h"

#include <QDir>
#include <QHash>

#include <algorithm>
#include <csignal>
#include <unistd.h>

namespace PortScanner {

namespace {

using Inode = unsigned long long;
using SocketTable::TcpState;

// Counts the process itself, so the climb in startedWith reaches at most five ancestors.
constexpr int kStartedWithProcesses = 6;

// Listening sockets by inode, read once per question: the table is joined
// with the descriptors of each process looked at.
QHash<Inode, int> listeningTable()
{
    QHash<Inode, int> ports;
    for (const auto &s : SocketTable::tcpSockets(SocketTable::stateBit(TcpState::Listen))) {
        // Sockets without a local port are left out, so a port of 0 never reaches the results.
        if (s.localPort != 0)
            ports.insert(s.inode, s.localPort);
    }
    return ports;
}

// The listening ports among a process's sockets, in descriptor order, with
// repeats (an IPv4 and an IPv6 socket on one port).
QList<int> listeningPorts(pid_t pid, const QHash<Inode, int> &listening)
{
    QList<int> ports;
    if (listening.isEmpty())
        return ports;
    for (const Inode inode : ProcTable::socketInodes(pid)) {
        const auto it = listening.constFind(inode);
        if (it != listening.constEnd())
            ports.append(*it);
    }
    return ports;
}

// The sort has to come first, because std::unique drops equal neighbours only: 8080, 3000, 8080
// becomes 3000, 8080.
QList<int> sortedDistinct(QList<int> ports)
{
    std::sort(ports.begin(), ports.end());
    ports.erase(std::unique(ports.begin(), ports.end()), ports.end());
    return ports;
}

pid_t groupOf(pid_t pid)
{
    // getpgid(0) would answer with the caller's own group, so a pid below 1 gets -1 here, the same
    // value getpgid returns for a process that is gone.
    return pid > 0 ? ::getpgid(pid) : -1;
}

// Trailing slashes go first, so /usr/bin/npm/ still gives npm. A path without a slash comes back
// whole, since lastIndexOf then gives -1 and mid starts at 0.
QString lastPathComponent(const QString &path)
{
    QString trimmed = path;
    while (trimmed.size() > 1 && trimmed.endsWith(u'/'))
        trimmed.chop(1);
    if (trimmed == QStringLiteral("/"))
        return trimmed;
    return trimmed.mid(trimmed.lastIndexOf(u'/') + 1);
}

// Both startedWith and details read arguments through here, so a launcher's rewritten title
// reaches either of them as separate words.
std::optional<QStringList> arguments(pid_t pid)
{
    auto args = ProcTable::arguments(pid);
    if (args)
        *args = splitLauncherTitle(*args);
    return args;
}

// Climbs from the process through its parents and takes the nearest launcher: for a node server
// whose parent shows npm run dev, the answer is "npm run dev". Unreadable arguments do not end the
// climb; an unreadable stat does, as the parent is then unknown.
std::optional<QString> startedWith(pid_t pid)
{
    pid_t current = pid;
    for (int looked = 1; current >= 1; ++looked) {
        if (const auto args = arguments(current)) {
            if (auto command = launcherCommand(*args))
                return command;
        }
        if (looked == kStartedWithProcesses)
            break;
        const auto s = ProcTable::stat(current);
        // Pid 1 is init and 0 means there is no parent to look at, so the climb ends before
        // either.
        if (!s || s->ppid < 2)
            break;
        current = s->ppid;
    }
    return std::nullopt;
}

}

QString Listener::id() const
{
    return QStringLiteral("%1-%2").arg(port).arg(pid);
}

const QSet<QString> &launcherNames()
{
    static const QSet<QString> names = {
        QStringLiteral("npm"), QStringLiteral("pnpm"), QStringLiteral("yarn"), QStringLiteral("bun"),
        QStringLiteral("npx"), QStringLiteral("bunx"), QStringLiteral("deno"), QStringLiteral("uv"),
        QStringLiteral("poetry"), QStringLiteral("make"), QStringLiteral("cargo"),
    };
    return names;
}

const QSet<QString> &databaseNames()
{
    static const QSet<QString> names = {
        QStringLiteral("postgres"), QStringLiteral("postmaster"), QStringLiteral("mysqld"),
        QStringLiteral("mariadbd"), QStringLiteral("redis-server"), QStringLiteral("mongod"),
        QStringLiteral("memcached"), QStringLiteral("clickhouse"), QStringLiteral("clickhouse-server"),
        QStringLiteral("valkey-server"), QStringLiteral("couchdb"), QStringLiteral("influxd"),
    };
    return names;
}

bool HolderDetails::looksLikeDatabase() const
{
    return databaseNames().contains(name.toLower());
}

std::optional<Holder> holder(int port)
{
    const QHash<Inode, int> listening = listeningTable();
    // One port can have several listening sockets, such as one for IPv4 and one for IPv6, so
    // holding any of these inodes counts.
    QSet<Inode> wanted;
    for (auto it = listening.constBegin(); it != listening.constEnd(); ++it) {
        if (*it == port)
            wanted.insert(it.key());
    }
    if (wanted.isEmpty())
        return std::nullopt;

    for (const pid_t pid : ProcTable::allPids()) {
        for (const Inode inode : ProcTable::socketInodes(pid)) {
            if (wanted.contains(inode))
                return Holder {pid, groupOf(pid), ProcTable::name(pid), false};
        }
    }
    // The kernel lists the socket but no descriptor of ours leads to it.
    return Holder {-1, -1, QString(), true};
}

QList<int> ports(pid_t group)
{
    const QList<pid_t> members = pids(group);
    if (members.isEmpty())
        return {};
    const QHash<Inode, int> listening = listeningTable();
    QList<int> all;
    for (const pid_t pid : members)
        all += listeningPorts(pid, listening);
    return sortedDistinct(all);
}

QList<Listener> listeners()
{
    const QHash<Inode, int> listening = listeningTable();
    QList<Listener> found;
    if (listening.isEmpty())
        return found;
    // Two sockets on 3000 and one on 5173 are three inodes but two ports, and the loop below may
    // end after two. A port that no visible process holds keeps `seen` below this count, and then
    // all pids are walked.
    const qsizetype portCount = QSet<int>(listening.cbegin(), listening.cend()).size();

    QSet<int> seen;
    for (const pid_t pid : ProcTable::allPids()) {
        for (const int port : listeningPorts(pid, listening)) {
            if (seen.contains(port))
                continue;
            seen.insert(port);
            found.append(Listener {port, pid, groupOf(pid), ProcTable::name(pid), ProcTable::workingFolder(pid)});
        }
        // Later processes can only repeat ports already given to an earlier one.
        if (seen.size() == portCount)
            break;
    }
    // Ports were found in process order. One that no visible process holds is absent from this
    // list, while holder reports it with otherUser set.
    std::stable_sort(found.begin(), found.end(),
                     [](const Listener &a, const Listener &b) { return a.port < b.port; });
    return found;
}

HolderDetails details(const Holder &holder, int port, const QString &name)
{
    HolderDetails d;
    d.pid = holder.pid;
    d.processGroup = holder.processGroup;
    d.name = name;

    // A group below 2 (including the -1 of a process that ended) and a group found empty both fall
    // back to the holder alone, so members has at least one entry and processCount is at least 1.
    QList<pid_t> members;
    if (holder.processGroup >= 2)
        members = pids(holder.processGroup);
    if (members.isEmpty())
        members = {holder.pid};
    d.processCount = int(members.size());

    // A holder the socket table shows without a process has nothing more to read.
    if (holder.pid < 1)
        return d;

    // Both states are read together and kept by inode, so one walk over a member's descriptors
    // yields ports and connections alike.
    QHash<Inode, SocketTable::TcpSocket> sockets;
    const unsigned states = SocketTable::stateBit(TcpState::Listen) | SocketTable::stateBit(TcpState::Established);
    for (const auto &s : SocketTable::tcpSockets(states))
        sockets.insert(s.inode, s);

    QList<int> groupPorts;
    for (const pid_t pid : members) {
        for (const Inode inode : ProcTable::socketInodes(pid)) {
            const auto it = sockets.constFind(inode);
            if (it == sockets.constEnd())
                continue;
            // An established socket counts when its local end is the port, which picks the
            // server's side. With port 3000, a client's connection to 3000 counts, but the
            // server's own connection to a database from local port 41022 does not.
            if (it->state == TcpState::Listen && it->localPort != 0)
                groupPorts.append(it->localPort);
            else if (it->state == TcpState::Established && it->localPort == port)
                ++d.connections;
        }
    }
    groupPorts = sortedDistinct(groupPorts);
    groupPorts.removeAll(port);
    d.otherPorts = groupPorts;

    if (const auto seconds = ProcTable::startTime(holder.pid))
        d.startedAt = QDateTime::fromSecsSinceEpoch(*seconds, Qt::UTC);
    d.canStop = ProcessSignals::maySignal(holder.pid);

    const QString home = QDir::homePath();
    if (const auto args = arguments(holder.pid))
        d.command = shortenCommand(*args, home);
    // This may be the command line of an ancestor, whereas `command` is the holder's own.
    d.startedWith = startedWith(holder.pid);
    if (const auto folder = ProcTable::workingFolder(holder.pid))
        d.folder = withTilde(*folder, home);
    d.startedFrom = ProcTable::appName(holder.pid);
    return d;
}

std::optional<qint64> startTime(pid_t pid)
{
    return ProcTable::startTime(pid);
}

QList<pid_t> pids(pid_t group)
{
    return ProcTable::groupMembers(group);
}

QString withTilde(const QString &path, const QString &home)
{
    // With an empty home, /srv would pass the test below and become ~/srv; with / as home, the
    // root folder itself would be shown as ~.
    if (home.isEmpty() || home == QStringLiteral("/"))
        return path;
    if (path == home)
        return QStringLiteral("~");
    // Equality was handled above, so a path that starts with home is longer than it and
    // at(home.size()) is in range.
    if (path.startsWith(home) && path.at(home.size()) == u'/')
        return u'~' + path.mid(home.size());
    return path;
}

QString shortenCommand(const QStringList &arguments, const QString &home)
{
    QStringList shown;
    shown.reserve(arguments.size());
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &arg = arguments[i];
        if (!arg.startsWith(u'/')) {
            shown.append(arg);
        } else if (i == 0) {
            shown.append(lastPathComponent(arg));
        } else {
            const QString homeShort = withTilde(arg, home);
            const QStringList pieces = homeShort.split(u'/', Qt::SkipEmptyParts);
            if (pieces.size() < 4)
                shown.append(homeShort);
            else
                shown.append(QStringLiteral("\u2026/") + pieces.mid(pieces.size() - 3).join(u'/'));
        }
    }
    return shown.join(u' ');
}

std::optional<QString> launcherCommand(const QStringList &arguments)
{
    // The second argument matters when an interpreter runs the launcher's script: node
    // /usr/bin/npm run dev gives npm run dev. Names further along are not looked at.
    for (qsizetype i = 0; i < std::min<qsizetype>(2, arguments.size()); ++i) {
        const QString launcher = lastPathComponent(arguments[i]);
        if (launcherNames().contains(launcher))
            return (QStringList {launcher} + arguments.mid(i + 1)).join(u' ');
    }
    return std::nullopt;
}

QStringList splitLauncherTitle(const QStringList &arguments)
{
    if (arguments.isEmpty() || !arguments.first().contains(u' '))
        return arguments;
    const QStringList words = arguments.first().split(u' ', Qt::SkipEmptyParts);
    // A program path that merely holds a space, such as "/opt/My App/server", gives My as the name
    // of its first word and is left whole.
    if (words.isEmpty() || !launcherNames().contains(lastPathComponent(words.first())))
        return arguments;
    return words + arguments.mid(1);
}

}
