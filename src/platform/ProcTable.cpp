/*
 * Answers questions about processes from the files and links under /proc, and climbs from a
 * process through its parents to name the desktop application behind it. Small helpers read the
 * raw bytes and parse or decode them; the public functions build the path and report a failure as
 * an empty value or nullopt, without its cause. For appName, stat supplies the parent links,
 * cgroup and executable describe each ancestor, and appNameAmong chooses a name from unit names,
 * .desktop files and a fixed table. Calls share nothing but constant tables, so two calls about
 * one pid may see different moments of it.
 */
#include "ProcTable.h"

#include <QDir>
#include <QFile>
#include <QHash>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ProcTable {

namespace {

constexpr int kCommLength = 15;
// Bounds the climb in appName, where each level costs a stat file, an exe link and a cgroup file.
constexpr int kAncestorLimit = 12;

// /proc files report a size of 0, so they are read until the end; `limit`
// keeps a runaway file (a huge cmdline) from growing without bound.
QByteArray readProcFile(const char *path, qsizetype limit = 1 << 20)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    QByteArray out;
    char buffer[4096];
    // The limit is checked between reads, not within one, so the result can exceed it by up to
    // 4095 bytes: with a limit of 64, a 300-byte file comes back whole.
    while (out.size() < limit) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            // What was read before the error is kept, so a caller cannot tell a failed read from a
            // shorter file.
            break;
        }
        if (n == 0)
            break;
        out.append(buffer, qsizetype(n));
    }
    ::close(fd);
    return out;
}

// One read into a caller's buffer, for the small files read for every process
// (stat), where a QByteArray per read would dominate the cost.
ssize_t readSmall(const char *path, char *buffer, size_t size)
{
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    ssize_t n;
    do {
        // One byte stays free for the NUL that parseStat stops at. A longer file is cut; for stat
        // that is enough, as field 22 lies within the first few hundred bytes.
        n = ::read(fd, buffer, size - 1);
    } while (n < 0 && errno == EINTR);
    ::close(fd);
    if (n >= 0)
        buffer[n] = '\0';
    return n;
}

QByteArray readLink(const char *path)
{
    char buffer[4096];
    // readlink writes no NUL, so its count gives the length. A target longer than the buffer is
    // cut to 4096 bytes without an error.
    const ssize_t n = ::readlink(path, buffer, sizeof buffer);
    if (n <= 0)
        return {};
    return QByteArray(buffer, qsizetype(n));
}

// The kernel marks the link of a removed folder or file this way.
QByteArray withoutDeletedMark(QByteArray path)
{
    static const QByteArray mark = " (deleted)";
    if (path.endsWith(mark))
        path.chop(mark.size());
    return path;
}

// Gives "foot" for "/usr/bin/foot" and the whole text when there is no slash. A path that ends in
// a slash gives an empty name, which widenName passes over as too short.
QByteArray baseName(const QByteArray &path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash < 0 ? path : path.mid(slash + 1);
}

// Needs a NUL-terminated text. In "42 (a b) c) S 1 42 42 ..." the search from the end finds the
// second ')', so 'S' is counted as field 3 and 1 as field 4, the parent. The only successful
// return is at field 22; a text that ends earlier gives nullopt, so no half-filled Stat gets out.
std::optional<Stat> parseStat(const char *text, ssize_t length)
{
    // comm may hold spaces and parentheses, so the fields start after the last ')'.
    const char *close = static_cast<const char *>(memrchr(text, ')', size_t(length)));
    if (!close)
        return std::nullopt;
    const char *p = close + 1;
    Stat s;
    int field = 2; // comm is field 2; the state that follows is field 3
    while (*p) {
        while (*p == ' ')
            ++p;
        if (!*p)
            break;
        ++field;
        char *end = nullptr;
        switch (field) {
        case 3:
            s.state = *p;
            break;
        case 4:
            s.ppid = pid_t(std::strtol(p, &end, 10));
            break;
        case 5:
            s.pgrp = pid_t(std::strtol(p, &end, 10));
            break;
        case 6:
            s.session = pid_t(std::strtol(p, &end, 10));
            break;
        case 22:
            s.startTicks = std::strtoull(p, &end, 10);
            return s;
        default:
            break;
        }
        // This moves past the field in every case, the numeric ones too: `end` is only there for
        // strtol to fill and does not advance `p`.
        while (*p && *p != ' ')
            ++p;
    }
    return std::nullopt;
}

std::optional<qint64> bootTime()
{
    const QByteArray text = readProcFile("/proc/stat");
    // The newline ties the match to the start of a line, which works because the cpu lines come
    // before btime. The 7 added below is the length of the newline, the word and the space.
    const qsizetype at = text.indexOf("\nbtime ");
    if (at < 0)
        return std::nullopt;
    bool ok = false;
    const qsizetype start = at + 7;
    const qsizetype end = text.indexOf('\n', start);
    const qint64 value = text.mid(start, end < 0 ? -1 : end - start).trimmed().toLongLong(&ok);
    return ok ? std::optional<qint64>(value) : std::nullopt;
}

// Bytes that are not valid UTF-8 become replacement characters, so a decoded path is fit to show
// but may not lead back to the file.
QString decode(const QByteArray &bytes)
{
    return QString::fromUtf8(bytes);
}

QString unescapeUnitPiece(const QString &piece)
{
    // systemd writes bytes outside its unit-name alphabet as \xNN.
    QByteArray out;
    // Works on bytes rather than characters, because one character may be escaped as several
    // bytes: "\xc3\xa9" has to be joined before it decodes to a single letter.
    const QByteArray in = piece.toUtf8();
    for (qsizetype i = 0; i < in.size(); ++i) {
        if (in[i] == '\\' && i + 3 < in.size() && in[i + 1] == 'x') {
            bool ok = false;
            const int value = in.mid(i + 2, 2).toInt(&ok, 16);
            if (ok) {
                out.append(char(value));
                // With the loop's own step this passes the four characters of an escape, so
                // "a\x2db" becomes "a-b". When the two digits are not hexadecimal, the backslash
                // is copied as it stands.
                i += 3;
                continue;
            }
        }
        out.append(in[i]);
    }
    return QString::fromUtf8(out);
}

// Undoes the escapes of .desktop strings in one pass, so "\\s" yields a backslash and an s, not a
// space. An unknown escape keeps its backslash, and so does a lone one at the end.
QString unescapeDesktopValue(const QString &value)
{
    QString out;
    out.reserve(value.size());
    for (qsizetype i = 0; i < value.size(); ++i) {
        if (value[i] == u'\\' && i + 1 < value.size()) {
            const QChar next = value[++i];
            switch (next.unicode()) {
            case 's': out += u' '; break;
            case 'n': out += u'\n'; break;
            case 't': out += u'\t'; break;
            case 'r': out += u'\r'; break;
            case '\\': out += u'\\'; break;
            default: out += u'\\'; out += next; break;
            }
            continue;
        }
        out += value[i];
    }
    return out;
}

// The order matters: desktopEntryName takes the first file it finds, so the user's own folder
// comes before the shared ones. Relative entries are ignored, and the two default folders step in
// only when XDG_DATA_DIRS holds no absolute path.
QStringList dataDirs()
{
    QStringList dirs;
    const QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    dirs << (dataHome.startsWith(u'/') ? dataHome : QDir::homePath() + QStringLiteral("/.local/share"));
    const QString shared = qEnvironmentVariable("XDG_DATA_DIRS");
    const QStringList listed = shared.split(u':', Qt::SkipEmptyParts);
    bool any = false;
    for (const QString &dir : listed) {
        if (dir.startsWith(u'/')) {
            dirs << dir;
            any = true;
        }
    }
    if (!any)
        dirs << QStringLiteral("/usr/local/share") << QStringLiteral("/usr/share");
    return dirs;
}

}

QList<pid_t> allPids()
{
    QList<pid_t> pids;
    DIR *dir = ::opendir("/proc");
    if (!dir)
        return pids;
    while (const dirent *entry = ::readdir(dir)) {
        const char *n = entry->d_name;
        // Passes over ".", "self", "sys" and the like before any parsing; the check of `end` below
        // then drops a name that only starts with digits.
        if (*n < '1' || *n > '9')
            continue;
        char *end = nullptr;
        const long value = std::strtol(n, &end, 10);
        if (*end == '\0' && value > 0)
            pids.append(pid_t(value));
    }
    ::closedir(dir);
    return pids;
}

std::optional<Stat> stat(pid_t pid)
{
    if (pid < 1)
        return std::nullopt;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    char buffer[1024];
    const ssize_t n = readSmall(path, buffer, sizeof buffer);
    if (n <= 0)
        return std::nullopt;
    return parseStat(buffer, n);
}

QList<pid_t> groupMembers(pid_t pgrp)
{
    QList<pid_t> members;
    // getpgid answers -1 for a process that ended in between.
    if (pgrp < 0)
        return members;
    // getpgid is one system call per process, far cheaper than reading and
    // parsing its stat file, and gives the same field.
    for (pid_t pid : allPids()) {
        if (::getpgid(pid) == pgrp)
            members.append(pid);
    }
    return members;
}

QString widenName(const QByteArray &comm, const QByteArray &argv0, const QByteArray &executable)
{
    // A shorter comm cannot have been cut. "gnome-terminal-" has exactly 15 bytes, so an argv[0]
    // of "/usr/libexec/gnome-terminal-server" widens it to "gnome-terminal-server". The candidate
    // must start with comm, which rules out an interpreter in argv[0] that runs a script of
    // another name.
    if (comm.size() == kCommLength) {
        for (const QByteArray &candidate : {baseName(argv0), baseName(executable)}) {
            if (candidate.size() > comm.size() && candidate.startsWith(comm))
                return decode(candidate);
        }
    }
    return decode(comm);
}

QString name(pid_t pid)
{
    if (pid < 1)
        return {};
    char path[48];
    std::snprintf(path, sizeof path, "/proc/%d/comm", int(pid));
    QByteArray comm = readProcFile(path, 64);
    // The kernel ends the file with a newline that is no part of the name. Left on, it would make
    // a 14-byte name look like a cut one and a 15-byte name miss the test below.
    if (comm.endsWith('\n'))
        comm.chop(1);
    // Most of the cost is avoided here: cmdline and exe are read only when the name may have been
    // cut.
    if (comm.size() != kCommLength)
        return decode(comm);
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
    const QByteArray cmdline = readProcFile(path, 8192);
    const QByteArray argv0 = cmdline.left(cmdline.indexOf('\0'));
    std::snprintf(path, sizeof path, "/proc/%d/exe", int(pid));
    // The mark has to go first: with it, a removed executable with a 15-byte name would be longer
    // than comm and start with it, and the mark would end up in the name.
    return widenName(comm, argv0, withoutDeletedMark(readLink(path)));
}

// For a folder that has been removed this still gives its former path, so a caller cannot take the
// result as proof that the folder exists.
std::optional<QString> workingFolder(pid_t pid)
{
    if (pid < 1)
        return std::nullopt;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/cwd", int(pid));
    const QByteArray folder = withoutDeletedMark(readLink(path));
    if (folder.isEmpty())
        return std::nullopt;
    return decode(folder);
}

// After an upgrade has replaced the program, the path may be missing or lead to a different file
// than the one that runs.
std::optional<QString> executable(pid_t pid)
{
    if (pid < 1)
        return std::nullopt;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/exe", int(pid));
    const QByteArray exe = withoutDeletedMark(readLink(path));
    if (exe.isEmpty())
        return std::nullopt;
    return decode(exe);
}

std::optional<QStringList> arguments(pid_t pid)
{
    if (pid < 1)
        return std::nullopt;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/cmdline", int(pid));
    const QByteArray cmdline = readProcFile(path);
    // "ls\0-l\0" splits into "ls", "-l" and an empty piece, which the loop below removes. Empty
    // arguments in the middle survive; those at the end look the same as padding and go with it.
    QList<QByteArray> pieces = cmdline.split('\0');
    // The last NUL ends the last argument; a program that rewrote its title
    // over argv leaves the rest of that space as NULs.
    while (!pieces.isEmpty() && pieces.last().isEmpty())
        pieces.removeLast();
    // Kernel threads and zombies end here, since their cmdline is empty.
    if (pieces.isEmpty())
        return std::nullopt;
    QStringList args;
    args.reserve(pieces.size());
    for (const QByteArray &piece : pieces)
        args.append(decode(piece));
    return args;
}

QList<unsigned long long> socketInodes(pid_t pid)
{
    QList<unsigned long long> inodes;
    if (pid < 1)
        return inodes;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/fd", int(pid));
    const int dirFd = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return inodes;
    // On success the stream owns dirFd and closedir closes it, so it must not be closed
    // separately; only on failure is it still ours to close. Until then readlinkat can use it to
    // resolve the entries.
    DIR *dir = ::fdopendir(dirFd);
    if (!dir) {
        ::close(dirFd);
        return inodes;
    }
    // readdir lists descriptors in ascending order.
    static constexpr char prefix[] = "socket:[";
    char target[64];
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9')
            continue;
        const ssize_t n = ::readlinkat(dirFd, entry->d_name, target, sizeof target - 1);
        // sizeof counts the NUL, so it is 9 here, and a target needs at least the 10 characters of
        // "socket:[7]". Files, pipes and failed reads (-1) are passed over as well.
        if (n <= ssize_t(sizeof prefix) || std::memcmp(target, prefix, sizeof prefix - 1) != 0)
            continue;
        target[n] = '\0';
        char *end = nullptr;
        // Parsing starts right after the bracket: "socket:[48213]" gives 48213 and leaves `end` at
        // ']', which shows the number was complete.
        const unsigned long long inode = std::strtoull(target + sizeof prefix - 1, &end, 10);
        if (end && *end == ']' && inode != 0)
            inodes.append(inode);
    }
    ::closedir(dir);
    return inodes;
}

std::optional<qint64> startTime(pid_t pid)
{
    const auto s = stat(pid);
    if (!s)
        return std::nullopt;
    const auto boot = bootTime();
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!boot || ticksPerSecond <= 0)
        return std::nullopt;
    // With a boot time of 1700000000, 12345 ticks and 100 ticks per second this gives 1700000123.
    // The fraction is dropped, so processes started close together can share a value; startTicks
    // tells them apart more finely.
    return *boot + qint64(s->startTicks / (unsigned long long)ticksPerSecond);
}

std::optional<QString> cgroup(pid_t pid)
{
    if (pid < 1)
        return std::nullopt;
    char path[40];
    std::snprintf(path, sizeof path, "/proc/%d/cgroup", int(pid));
    const QByteArray text = readProcFile(path, 65536);
    std::optional<QString> legacy;
    for (const QByteArray &line : text.split('\n')) {
        // The unified line wins wherever it stands, so the systemd line is only remembered and
        // returned after the loop. The 14 below is the length of ":name=systemd:".
        if (line.startsWith("0::"))
            return decode(line.mid(3));
        const qsizetype at = line.indexOf(":name=systemd:");
        if (at >= 0)
            legacy = decode(line.mid(at + 14));
    }
    return legacy;
}

QStringList desktopIdCandidates(const QString &cgroupPath)
{
    QStringList candidates;
    const QStringList units = cgroupPath.split(u'/', Qt::SkipEmptyParts);
    // Walks from the innermost unit outwards. Names without "app-" at the start, such as
    // "app.slice" or "user.slice", name no application.
    for (auto it = units.crbegin(); it != units.crend(); ++it) {
        QString unit = *it;
        if (!unit.startsWith(QStringLiteral("app-")))
            continue;
        bool scope = false;
        if (unit.endsWith(QStringLiteral(".scope"))) {
            unit.chop(6);
            scope = true;
        } else if (unit.endsWith(QStringLiteral(".service"))) {
            unit.chop(8);
            // What follows the '@' tells instances of the service apart and is no part of the id.
            const qsizetype at = unit.indexOf(u'@');
            if (at >= 0)
                unit.truncate(at);
        } else if (unit.endsWith(QStringLiteral(".slice"))) {
            unit.chop(6);
        } else {
            continue;
        }
        // Split before unescaping, so that an escaped dash stays inside its piece.
        // "app-gnome-org.gnome.Terminal-4711.scope" gives "gnome", "org.gnome.Terminal" and
        // "4711"; the last is dropped, and the candidates are "gnome-org.gnome.Terminal" and then
        // "org.gnome.Terminal".
        QStringList pieces = unit.mid(4).split(u'-');
        // A scope ends in a piece that tells its instances apart.
        if (scope && pieces.size() > 1)
            pieces.removeLast();
        for (qsizetype from = 0; from < pieces.size(); ++from) {
            const QString id = unescapeUnitPiece(pieces.mid(from).join(u'-'));
            if (!id.isEmpty() && !candidates.contains(id))
                candidates.append(id);
        }
    }
    return candidates;
}

std::optional<QString> desktopEntryName(const QString &desktopId)
{
    // The id becomes a file name, and a slash, which unescaping can produce from "\x2f", would
    // lead out of the applications folder.
    if (desktopId.isEmpty() || desktopId.contains(u'/'))
        return std::nullopt;
    for (const QString &dir : dataDirs()) {
        QFile file(dir + QStringLiteral("/applications/") + desktopId + QStringLiteral(".desktop"));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        bool inEntry = false;
        while (!file.atEnd()) {
            const QString line = QString::fromUtf8(file.readLine()).trimmed();
            if (line.startsWith(u'[')) {
                // Other groups, such as those of desktop actions, have a Name of their own, so
                // each header switches reading on or off.
                inEntry = line == QStringLiteral("[Desktop Entry]");
                continue;
            }
            if (!inEntry || !line.startsWith(QStringLiteral("Name")))
                continue;
            const qsizetype eq = line.indexOf(u'=');
            // The key must match exactly: "Name[de]=..." passes the test above, but its key is
            // "Name[de]", so translations are not taken.
            if (eq < 0 || line.left(eq).trimmed() != QStringLiteral("Name"))
                continue;
            // Trimmed before unescaping, so that a space written as "\s" at either end is kept. An
            // empty value does not end the search within the group.
            const QString value = unescapeDesktopValue(line.mid(eq + 1).trimmed());
            if (!value.isEmpty())
                return value;
        }
        // The first file of an id hides the others, even without a name.
        return std::nullopt;
    }
    return std::nullopt;
}

std::optional<QString> knownAppName(const QString &executableBaseName)
{
    // Built once, on the first call. Lookups are exact and case-sensitive, and several executables
    // may share a name, as "foot" and "footclient" do.
    static const QHash<QString, QString> names = {
        // terminals
        {QStringLiteral("gnome-terminal-server"), QStringLiteral("GNOME Terminal")},
        {QStringLiteral("kgx"), QStringLiteral("Console")},
        {QStringLiteral("ptyxis"), QStringLiteral("Ptyxis")},
        {QStringLiteral("ptyxis-agent"), QStringLiteral("Ptyxis")},
        {QStringLiteral("konsole"), QStringLiteral("Konsole")},
        {QStringLiteral("yakuake"), QStringLiteral("Yakuake")},
        {QStringLiteral("xfce4-terminal"), QStringLiteral("Xfce Terminal")},
        {QStringLiteral("mate-terminal"), QStringLiteral("MATE Terminal")},
        {QStringLiteral("lxterminal"), QStringLiteral("LXTerminal")},
        {QStringLiteral("qterminal"), QStringLiteral("QTerminal")},
        {QStringLiteral("tilix"), QStringLiteral("Tilix")},
        {QStringLiteral("terminator"), QStringLiteral("Terminator")},
        {QStringLiteral("guake"), QStringLiteral("Guake")},
        {QStringLiteral("alacritty"), QStringLiteral("Alacritty")},
        {QStringLiteral("kitty"), QStringLiteral("kitty")},
        {QStringLiteral("wezterm-gui"), QStringLiteral("WezTerm")},
        {QStringLiteral("ghostty"), QStringLiteral("Ghostty")},
        {QStringLiteral("foot"), QStringLiteral("Foot")},
        {QStringLiteral("footclient"), QStringLiteral("Foot")},
        {QStringLiteral("xterm"), QStringLiteral("XTerm")},
        {QStringLiteral("uxterm"), QStringLiteral("XTerm")},
        {QStringLiteral("urxvt"), QStringLiteral("URxvt")},
        {QStringLiteral("rxvt"), QStringLiteral("URxvt")},
        {QStringLiteral("st"), QStringLiteral("st")},
        {QStringLiteral("warp"), QStringLiteral("Warp")},
        {QStringLiteral("tabby"), QStringLiteral("Tabby")},
        // editors
        {QStringLiteral("code"), QStringLiteral("Visual Studio Code")},
        {QStringLiteral("code-insiders"), QStringLiteral("Visual Studio Code - Insiders")},
        {QStringLiteral("codium"), QStringLiteral("VSCodium")},
        {QStringLiteral("cursor"), QStringLiteral("Cursor")},
        {QStringLiteral("windsurf"), QStringLiteral("Windsurf")},
        {QStringLiteral("zed"), QStringLiteral("Zed")},
        {QStringLiteral("zed-editor"), QStringLiteral("Zed")},
        {QStringLiteral("zeditor"), QStringLiteral("Zed")},
        {QStringLiteral("sublime_text"), QStringLiteral("Sublime Text")},
        {QStringLiteral("kate"), QStringLiteral("Kate")},
        {QStringLiteral("gnome-text-editor"), QStringLiteral("Text Editor")},
        {QStringLiteral("gedit"), QStringLiteral("gedit")},
        {QStringLiteral("emacs"), QStringLiteral("Emacs")},
        {QStringLiteral("gvim"), QStringLiteral("GVim")},
        {QStringLiteral("nvim-qt"), QStringLiteral("Neovim Qt")},
        {QStringLiteral("neovide"), QStringLiteral("Neovide")},
        {QStringLiteral("idea"), QStringLiteral("IntelliJ IDEA")},
        {QStringLiteral("pycharm"), QStringLiteral("PyCharm")},
        {QStringLiteral("webstorm"), QStringLiteral("WebStorm")},
        {QStringLiteral("goland"), QStringLiteral("GoLand")},
        {QStringLiteral("clion"), QStringLiteral("CLion")},
        {QStringLiteral("rustrover"), QStringLiteral("RustRover")},
        {QStringLiteral("qtcreator"), QStringLiteral("Qt Creator")},
        {QStringLiteral("imlet-app"), QStringLiteral("Imlet")},
    };
    const auto it = names.constFind(executableBaseName);
    if (it == names.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<QString> appNameAmong(const QList<Ancestor> &ancestors,
                                    const std::function<std::optional<QString>(const QString &)> &desktopName)
{
    for (const Ancestor &ancestor : ancestors) {
        // A shell in its terminal's scope has the same cgroup as its parent, so that scope is
        // tried only at the ancestor that entered it. An unreadable parent cgroup counts as empty
        // and therefore as different.
        if (ancestor.cgroup && *ancestor.cgroup != ancestor.parentCgroup.value_or(QString())) {
            for (const QString &id : desktopIdCandidates(*ancestor.cgroup)) {
                if (auto found = desktopName(id))
                    return found;
            }
        }
        const QString exe = ancestor.executable;
        // Also reached when the cgroup gave no name. Without a slash lastIndexOf gives -1 and the
        // whole text is looked up; an empty path finds nothing.
        if (auto known = knownAppName(exe.mid(exe.lastIndexOf(u'/') + 1)))
            return known;
    }
    return std::nullopt;
}

std::optional<QString> appName(pid_t pid)
{
    const auto own = stat(pid);
    if (!own)
        return std::nullopt;
    QList<Ancestor> ancestors;
    pid_t current = own->ppid;
    std::optional<QString> currentCgroup = cgroup(current);
    // Stops before init (1) and at 0, the parent of a process that has none here. If an ancestor
    // cannot be read, those gathered so far still count.
    while (current >= 2 && ancestors.size() < kAncestorLimit) {
        const auto s = stat(current);
        if (!s)
            break;
        Ancestor ancestor;
        ancestor.executable = executable(current).value_or(QString());
        ancestor.cgroup = currentCgroup;
        ancestor.parentCgroup = cgroup(s->ppid);
        ancestors.append(ancestor);
        current = s->ppid;
        // The parent's cgroup is the next ancestor's own, so it is carried over: 12 ancestors take
        // 13 cgroup reads, not 24.
        currentCgroup = ancestor.parentCgroup;
    }
    return appNameAmong(ancestors, desktopEntryName);
}

}
