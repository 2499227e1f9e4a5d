#include "LoginShell.h"

#include "SessionSpawn.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pwd.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char **environ;

namespace {

// How long the group has between SIGTERM and SIGKILL. An interactive bash
// ignores SIGTERM, so the second signal is what makes the limit hold.
constexpr std::chrono::milliseconds kTermGrace{500};

QSet<QString> listedShells(const QString &shellsFile)
{
    QSet<QString> shells;
    QFile file(shellsFile);
    if (!file.open(QIODevice::ReadOnly))
        return shells;
    const QList<QByteArray> lines = file.readAll().split('\n');
    for (const QByteArray &raw : lines) {
        const QByteArray line = raw.trimmed();
        if (line.isEmpty() || line.startsWith('#'))
            continue;
        shells.insert(QFile::decodeName(line));
    }
    return shells;
}

bool isKnownKind(const QString &shell)
{
    static const QSet<QString> kinds = {
        QStringLiteral("bash"), QStringLiteral("zsh"), QStringLiteral("dash"),
        QStringLiteral("sh"), QStringLiteral("fish"),
    };
    return shell.startsWith(QLatin1Char('/')) && kinds.contains(QFileInfo(shell).fileName());
}

std::optional<QString> accountShell()
{
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd *result = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &result) != 0 || !result
        || !result->pw_shell)
        return std::nullopt;
    return QFile::decodeName(result->pw_shell);
}

int openPidfd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

int remainingMs(const QDeadlineTimer &deadline)
{
    const qint64 left = deadline.remainingTime();
    return left < 0 ? -1 : int(std::min<qint64>(left, 1 << 30));
}

// Whether the child has exited, without reaping it: until we reap it, its pid
// and so its process-group id cannot be given to anyone else, which keeps a
// later signal to the group from reaching a stranger.
bool hasExited(pid_t pid)
{
    siginfo_t info {};
    if (::waitid(P_PID, id_t(pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0)
        return errno == ECHILD;
    return info.si_pid == pid;
}

// Waits up to `limit` (forever when negative) for the child to exit, without
// reaping it.
bool waitForExit(pid_t pid, int pidfd, int limitMs)
{
    if (pidfd >= 0) {
        pollfd entry {pidfd, POLLIN, 0};
        for (;;) {
            const int rc = ::poll(&entry, 1, limitMs);
            if (rc > 0)
                return true;
            if (rc == 0)
                return hasExited(pid);
            if (errno != EINTR)
                break;
        }
    }
    // Without a pidfd (an old kernel) the exit is polled.
    QDeadlineTimer deadline(limitMs < 0 ? QDeadlineTimer(QDeadlineTimer::Forever)
                                        : QDeadlineTimer(std::chrono::milliseconds(limitMs)));
    while (!hasExited(pid)) {
        if (deadline.hasExpired())
            return false;
        ::usleep(10000);
    }
    return true;
}

// One read of what is there, without waiting; false once the pipe has ended.
// A single read per wake-up keeps a writer that never pauses from holding
// the loop past its deadline.
bool readSome(int fd, QByteArray &output)
{
    char buffer[16384];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            output.append(buffer, n);
            return true;
        }
        if (n == 0)
            return false;
        if (errno != EINTR)
            return errno == EAGAIN || errno == EWOULDBLOCK;
    }
}

// Reads the bytes that are in the pipe right now, and no more.
void readPending(int fd, QByteArray &output)
{
    int pending = 0;
    if (::ioctl(fd, FIONREAD, &pending) != 0)
        return;
    while (pending > 0) {
        const qsizetype before = output.size();
        if (!readSome(fd, output) || output.size() == before)
            return;
        pending -= int(output.size() - before);
    }
}

std::optional<int> reap(pid_t pid)
{
    int status = 0;
    pid_t rc;
    do {
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    if (rc == pid && WIFEXITED(status))
        return WEXITSTATUS(status);
    return std::nullopt;
}

pid_t spawn(const QString &shell, const QStringList &arguments, int stdoutFd)
{
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, 1);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    // A session of its own, not only a group: an interactive zsh without a
    // terminal on 0, 1 or 2 opens /dev/tty, and on our controlling terminal
    // (when Imlet was started from one) it would try to take the foreground
    // and stop itself. A new session has no controlling terminal to find.
    const pid_t pid = SessionSpawn::start(shell, arguments, actions);
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

}

namespace LoginShell {

QString choose(const std::optional<QString> &shellVariable, const std::optional<QString> &accountShell,
               const QString &shellsFile)
{
    const QSet<QString> listed = listedShells(shellsFile);
    for (const std::optional<QString> &candidate : {shellVariable, accountShell}) {
        if (candidate && listed.contains(*candidate) && isKnownKind(*candidate))
            return *candidate;
    }
    return kDefaultShell;
}

QString path(const QString &shellsFile)
{
    std::optional<QString> variable;
    if (qEnvironmentVariableIsSet("SHELL"))
        variable = qEnvironmentVariable("SHELL");
    return choose(variable, accountShell(), shellsFile);
}

bool isFish(const QString &shell)
{
    return QFileInfo(shell).fileName() == QLatin1String("fish");
}

Result run(const QString &shell, const QStringList &arguments, std::chrono::milliseconds limit)
{
    Result result;
    const QDeadlineTimer deadline(limit);

    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0)
        return result;
    const int readFd = pipeFds[0];
    ::fcntl(readFd, F_SETFL, ::fcntl(readFd, F_GETFL) | O_NONBLOCK);

    const pid_t pid = spawn(shell, arguments, pipeFds[1]);
    ::close(pipeFds[1]);
    if (pid < 0) {
        ::close(readFd);
        return result;
    }
    result.started = true;
    result.pid = pid;
    const int pidfd = openPidfd(pid);

    bool pipeOpen = true;
    bool exited = false;
    while (!exited) {
        pollfd entries[2];
        nfds_t count = 0;
        if (pipeOpen)
            entries[count++] = {readFd, POLLIN, 0};
        if (pidfd >= 0)
            entries[count++] = {pidfd, POLLIN, 0};
        const int wait = remainingMs(deadline);
        // Without a pidfd the exit is looked at every 50 ms.
        const int slice = pidfd >= 0 ? wait : (wait < 0 ? 50 : std::min(wait, 50));
        const int rc = ::poll(entries, count, slice);
        if (rc < 0 && errno != EINTR)
            break;
        if (pipeOpen)
            pipeOpen = readSome(readFd, result.output);
        exited = hasExited(pid);
        if (!exited && deadline.hasExpired())
            break;
    }
    // Whatever the shell wrote before it ended is in the pipe by now; a
    // background process that keeps the pipe open adds nothing we want.
    if (exited && pipeOpen)
        readPending(readFd, result.output);
    ::close(readFd);

    if (!exited) {
        result.timedOut = true;
        ::kill(-pid, SIGTERM);
        waitForExit(pid, pidfd, int(kTermGrace.count()));
        ::kill(-pid, SIGKILL);
    }
    if (pidfd >= 0)
        ::close(pidfd);
    result.exitStatus = reap(pid);
    return result;
}

}
