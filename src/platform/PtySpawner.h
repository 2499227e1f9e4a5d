#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <optional>
#include <sys/types.h>

// Starting programs the way a run needs them. A run's script starts on a
// fresh pseudo-terminal, inside a new session that a small holder leads, as
// the leader of a process group of its own: the script and everything it
// starts form one group that can be signalled as a whole, and no process of
// the session can ever take the terminal as its controlling one. A detached
// program leads a new session itself. Neither inherits a descriptor but 0, 1
// and 2, blocked signals or ignored ones.
namespace PtySpawner {

// The system function that failed and its error number.
struct Failure {
    QString function;
    int error = 0;
};

struct Terminal {
    // The holder, our child, to be watched and reaped. It ends as soon as the
    // script has, with the script's exit status, or 128 + N when signal N
    // ended the script.
    pid_t pid = -1;
    // The script's process group, which the script leads: what a stop
    // signals and what is watched once the script has ended.
    pid_t group = -1;
    // The terminal's master side, non-blocking and close-on-exec; the caller
    // owns it.
    int master = -1;
    std::optional<Failure> failure;
};

// Opens a pseudo-terminal of `rows` × `columns` and starts `executable` (by
// its path, no PATH search) with `arguments` (argv[0] included) and exactly
// `environment` ("NAME=value" entries) on it, under the holder
// (AppLocations::sessionHolderPath). The script runs in `directory` unless that
// is empty. It has started once this returns: a program that cannot be
// started fails here, with the error number its exec gave. On failure every
// descriptor is closed again and the holder is reaped; the failing function
// is "openpty", "pipe2" or "posix_spawn" (for a missing holder too).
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
