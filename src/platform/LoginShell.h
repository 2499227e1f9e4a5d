#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <chrono>
#include <optional>
#include <sys/types.h>

// The user's login shell: which one it is, and running it once with a time
// limit. Profiles are the user's own code and may hang, wait for input, or
// leave a daemon behind that keeps our pipe open; a run always ends at its
// limit and leaves nothing of its own behind after a timeout.
namespace LoginShell {

inline const QString kShellsFile = QStringLiteral("/etc/shells");
inline const QString kDefaultShell = QStringLiteral("/bin/bash");

// The first of `shellVariable` ($SHELL) and `accountShell` (the account's
// entry) that /etc/shells (`shellsFile`) lists and that is a bash, zsh, dash,
// sh or fish in any folder; otherwise /bin/bash. Shells we cannot drive with
// "-l -i -c" (tmux, rbash, nologin) are passed over.
QString choose(const std::optional<QString> &shellVariable, const std::optional<QString> &accountShell,
               const QString &shellsFile = kShellsFile);

// `choose` with $SHELL and getpwuid()->pw_shell.
QString path(const QString &shellsFile = kShellsFile);

// Whether `shell` is a fish, which wants its own syntax for a -c command.
bool isFish(const QString &shell);

struct Result {
    // False when the shell could not be started at all.
    bool started = false;
    // The shell's pid, which is also the id of its session and group.
    pid_t pid = -1;
    // The exit code when the shell exited by itself; absent when a signal
    // ended it or it never started.
    std::optional<int> exitStatus;
    // The limit passed while the shell still ran; its whole process group
    // was ended.
    bool timedOut = false;
    // Everything read from its standard output.
    QByteArray output;

    bool succeeded() const { return started && !timedOut && exitStatus == 0; }
};

// Runs `shell` with `arguments` (argv[0] excluded) in the application's
// environment, in a session and process group of its own, standard input and
// standard error on /dev/null, standard output read into the result. The read
// and the wait share one deadline `limit` from now; at the deadline the whole
// group gets SIGTERM and, shortly after, SIGKILL. Once the shell itself has
// exited, what it wrote is complete, so the run does not wait for a
// background process that still holds the pipe. Blocks; never call it on the
// main thread.
Result run(const QString &shell, const QStringList &arguments, std::chrono::milliseconds limit);

}
