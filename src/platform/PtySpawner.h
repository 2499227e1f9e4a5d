#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// Starting programs the way a run needs them: on a fresh pseudo-terminal, or
// fully detached, each as the leader of a new session, so that the program
// and everything it starts form one process group that can be signalled as a
// whole. The child inherits no descriptor but 0, 1 and 2, no blocked signals
// and no ignored ones.
namespace PtySpawner {

// The system function that failed and its error number.
struct Failure {
    QString function;
    int error = 0;
};

struct Terminal {
    pid_t pid = -1;
    // The terminal's master side, non-blocking and close-on-exec; the caller
    // owns it.
    int master = -1;
    std::optional<Failure> failure;
};

// Opens a pseudo-terminal of `rows` × `columns` and starts `executable` (by
// its path, no PATH search) with `arguments` (argv[0] included) and exactly
// `environment` ("NAME=value" entries) on it. The child changes to
// `directory` unless that is empty. On failure every descriptor is closed
// again; the failing function is "openpty" or "posix_spawn".
Terminal spawnOnTerminal(const QByteArray &executable, const QList<QByteArray> &arguments,
                         const QList<QByteArray> &environment, const QByteArray &directory,
                         unsigned short rows, unsigned short columns);

// Starts `executable` in a session of its own with 0, 1 and 2 on /dev/null.
// Returns its pid, or -1 when the spawn failed.
pid_t spawnDetached(const QByteArray &executable, const QList<QByteArray> &arguments,
                    const QList<QByteArray> &environment);

// A descriptor that becomes readable when the child `pid` has exited; -1 with
// errno set when the kernel cannot give one.
int openPidfd(pid_t pid);

}
