#include "PtySpawner.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <pty.h>
#include <spawn.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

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

}

namespace PtySpawner {

Terminal spawnOnTerminal(const QByteArray &executable, const QList<QByteArray> &arguments,
                         const QList<QByteArray> &environment, const QByteArray &directory,
                         unsigned short rows, unsigned short columns)
{
    Terminal result;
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

    posix_spawn_file_actions_t actions;
    int rc = posix_spawn_file_actions_init(&actions);
    const bool actionsMade = rc == 0;
    for (int fd = 0; fd <= 2 && !rc; ++fd)
        rc = posix_spawn_file_actions_adddup2(&actions, slave, fd);
    if (!rc && !directory.isEmpty())
        rc = posix_spawn_file_actions_addchdir_np(&actions, directory.constData());
    if (!rc)
        rc = posix_spawn_file_actions_addclosefrom_np(&actions, 3);

    pid_t pid = -1;
    if (!rc)
        rc = spawnSession(&pid, executable, actions, arguments, environment);
    if (actionsMade)
        posix_spawn_file_actions_destroy(&actions);
    ::close(slave);

    if (rc) {
        ::close(master);
        result.failure = Failure {QStringLiteral("posix_spawn"), rc};
        return result;
    }
    result.pid = pid;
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
