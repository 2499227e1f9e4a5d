#include "PtySpawner.h"

#include "AppLocations.h"
#include "SessionHolderReport.h"
#include "ProcessSignals.h"

#include <QFile>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// The holder reports within moments; one that says nothing for this long is
// stuck (an exec on a hung file system) and is given up.
constexpr std::chrono::seconds kReportLimit{10};

// Zero-terminated views of the texts; the QByteArrays must outlive the list.
std::vector<char *> pointers(const QList<QByteArray> &texts)
{
    std::vector<char *> list;
    list.reserve(texts.size() + 1);
    for (const QByteArray &text : texts)
        list.push_back(const_cast<char *>(text.constData()));
    list.push_back(nullptr);
    return list;
}

// The application may block or ignore signals for its own reasons (a
// handler thread, an ignored SIGPIPE); a started script must not inherit
// either, or a stop's SIGTERM could go unheard.
int prepareAttributes(posix_spawnattr_t *attributes)
{
    if (const int rc = posix_spawnattr_init(attributes))
        return rc;
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    int rc = posix_spawnattr_setflags(attributes,
                                      POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    if (!rc)
        rc = posix_spawnattr_setsigmask(attributes, &none);
    if (!rc)
        rc = posix_spawnattr_setsigdefault(attributes, &all);
    if (rc)
        posix_spawnattr_destroy(attributes);
    return rc;
}

// Spawns as a new session with a clean signal state, with the descriptors
// `actions` sets up.
int spawnSession(pid_t *pid, const QByteArray &executable, const posix_spawn_file_actions_t &actions,
                 const QList<QByteArray> &arguments, const QList<QByteArray> &environment)
{
    posix_spawnattr_t attributes;
    int rc = prepareAttributes(&attributes);
    if (rc)
        return rc;
    std::vector<char *> argv = pointers(arguments);
    std::vector<char *> envp = pointers(environment);
    rc = posix_spawn(pid, executable.constData(), &actions, &attributes, argv.data(), envp.data());
    posix_spawnattr_destroy(&attributes);
    return rc;
}

void setCloseOnExec(int fd)
{
    const int flags = ::fcntl(fd, F_GETFD);
    if (flags >= 0)
        ::fcntl(fd, F_SETFD, flags | FD_CLOEXEC);
}

// Moves a descriptor above 0, 1 and 2, which the child's own terminal takes.
int aboveStandard(int fd)
{
    if (fd > 2)
        return fd;
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 3);
    ::close(fd);
    return moved;
}

struct Report {
    pid_t group = -1;
    int error = 0;
    // The report reached its end: the script's program runs, or has failed.
    bool ended = false;
};

Report readReport(int fd)
{
    Report report;
    char bytes[sizeof(SessionHolderReport)];
    size_t filled = 0;
    const auto deadline = std::chrono::steady_clock::now() + kReportLimit;
    for (;;) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return report;
        pollfd wait{fd, POLLIN, 0};
        const int ready = ::poll(&wait, 1, static_cast<int>(left.count()));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return report;
        const ssize_t n = ::read(fd, bytes + filled, sizeof bytes - filled);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            report.ended = n == 0;
            return report;
        }
        filled += static_cast<size_t>(n);
        if (filled < sizeof bytes)
            continue;
        filled = 0;
        SessionHolderReport record;
        std::memcpy(&record, bytes, sizeof record);
        if (record.pid > 0)
            report.group = record.pid;
        if (record.error != 0)
            report.error = record.error;
    }
}

}

namespace PtySpawner {

Terminal spawnOnTerminal(const QByteArray &executable, const QList<QByteArray> &arguments,
                         const QList<QByteArray> &environment, const QByteArray &directory,
                         unsigned short rows, unsigned short columns)
{
    Terminal result;
    const QByteArray holder = QFile::encodeName(AppLocations::sessionHolderPath());
    if (holder.isEmpty()) {
        result.failure = Failure {QStringLiteral("posix_spawn"), ENOENT};
        return result;
    }
    int master = -1;
    int slave = -1;
    winsize size {};
    size.ws_row = rows;
    size.ws_col = columns;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) {
        result.failure = Failure {QStringLiteral("openpty"), errno};
        return result;
    }
    // Another thread may spawn at any moment (QProcess); neither side of the
    // terminal may leak into that child. dup2 in our child clears the flag on
    // 0, 1 and 2.
    setCloseOnExec(master);
    setCloseOnExec(slave);
    ::fcntl(master, F_SETFL, ::fcntl(master, F_GETFL) | O_NONBLOCK);

    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
        result.failure = Failure {QStringLiteral("pipe2"), errno};
        ::close(master);
        ::close(slave);
        return result;
    }
    report[1] = aboveStandard(report[1]);

    // The script must never take the terminal as its controlling one: a
    // session leader without one takes the first terminal it opens without
    // O_NOCTTY (bash does with its standard input), and then the script's
    // end hangs up its group and a Ctrl-C written to the terminal becomes
    // SIGINT. So the holder leads the new session and opens nothing, and the
    // script runs inside that session as the leader of a group of its own,
    // which can take no terminal because it leads no session. The run
    // signals and watches the script's group; the holder stays outside it,
    // so no stop can end it before it has passed on the script's status,
    // and it ends as soon as the script has. The holder's report tells the
    // script's pid, and ends once the script's program runs or has failed
    // (SessionHolderReport.h).
    QList<QByteArray> holderArguments {holder, executable};
    holderArguments += arguments;

    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    const bool actionsMade = rc == 0;
    for (int fd = 0; fd <= 2 && !rc; ++fd)
        rc = posix_spawn_file_actions_adddup2(&actions, slave, fd);
    if (!rc)
        rc = posix_spawn_file_actions_adddup2(&actions, report[1], kSessionHolderReportDescriptor);
    if (!rc && !directory.isEmpty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    if (!rc)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, kSessionHolderReportDescriptor + 1);

    pid_t pid = -1;
    if (!rc)
        rc = spawnSession(&pid, holder, actions, holderArguments, environment);
    if (actionsMade)
        posix_spawn_file_actions_destroy(&actions);
    ::close(slave);
    ::close(report[1]);

    if (rc) {
        ::close(report[0]);
        ::close(master);
        result.failure = Failure {QStringLiteral("posix_spawn"), rc};
        return result;
    }

    const Report heard = readReport(report[0]);
    ::close(report[0]);
    if (!heard.ended || heard.error != 0 || heard.group <= 0) {
        if (!heard.ended) {
            ProcessSignals::signalProcess(pid, SIGKILL);
            if (heard.group > 0)
                ProcessSignals::signalGroup(heard.group, SIGKILL);
        }
        int status = 0;
        ProcessSignals::reapWhenEnded(pid, &status);
        ::close(master);
        const int error = heard.error != 0 ? heard.error : heard.ended ? EIO : ETIMEDOUT;
        result.failure = Failure {QStringLiteral("posix_spawn"), error};
        return result;
    }
    result.pid = pid;
    result.group = heard.group;
    result.master = master;
    return result;
}

pid_t spawnDetached(const QByteArray &executable, const QList<QByteArray> &arguments,
                    const QList<QByteArray> &environment)
{
    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions))
        return -1;
    int rc = posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDWR, 0);
    if (!rc)
        rc = posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_RDWR, 0);
    if (!rc)
        rc = posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_RDWR, 0);
    if (!rc)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = -1;
    if (!rc)
        rc = spawnSession(&pid, executable, actions, arguments, environment);
    posix_spawn_file_actions_destroy(&actions);
    return rc ? -1 : pid;
}

int openPidfd(pid_t pid)
{
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
}

}
