/* The session holder: the first process of a run's session, which starts the
 * run's script and passes on how it ended.
 *
 *     imlet-holder <program> <argv[0]> [<argument>...]
 *
 * On Linux a session leader without a controlling terminal acquires the
 * first terminal it opens without O_NOCTTY: bash does that with its standard
 * input, and any shell does it with a redirection to the terminal's name. A
 * script that did so would have its background children hung up when it
 * ends and would take a Ctrl-C written to the terminal as SIGINT. So the
 * holder leads the session and opens nothing, and the script runs inside
 * that session as the leader of a process group of its own: no process of
 * the session may take a terminal any more, whatever the shell does.
 *
 * Descriptors 0 to 2 (the terminal), the working folder and the environment
 * are the script's; descriptor 3 is the report (SessionHolderReport.h). The
 * holder exits with the script's exit status, or with 128 + N when signal N
 * ended the script, as a shell does.
 */
#define _GNU_SOURCE
#include "SessionHolderReport.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <stddef.h>
#include <sys/syscall.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

static void report(int pid, int error)
{
    const struct SessionHolderReport record = {pid, error};
    /* A reader that is gone costs only the report: SIGPIPE is ignored. */
    while (write(kSessionHolderReportDescriptor, &record, sizeof record) < 0 && errno == EINTR) {
    }
}

/* Every signal at its default and none blocked. glibc's posix_spawn leaves
 * the two signals glibc keeps for itself (32 and 33) ignored in the program
 * it starts, the holder included, and glibc's sigaction refuses to change
 * them, so the kernel is asked directly. A zeroed kernel sigaction is
 * SIG_DFL without flags on every architecture, and this one is larger than
 * any of them. SIGKILL and SIGSTOP are refused, and need nothing. */
static void resetSignals(void)
{
    const unsigned long defaults[16] = {0};
    for (int number = 1; number < _NSIG; ++number)
        syscall(SYS_rt_sigaction, number, defaults, NULL, (size_t)(_NSIG - 1) / 8);
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, NULL);
}

int main(int argc, char **argv)
{
    if (argc < 3) {
        report(0, EINVAL);
        return 127;
    }

    /* Imlet signals the script's group, never the holder. The holder must
     * outlive the script to pass on its status, so a signal meant for the
     * whole session (a logout's SIGTERM) must not end it first; the script
     * gets its own copy. */
    struct sigaction ignore = {0};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    const int ignored[] = {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGPIPE};
    for (size_t i = 0; i < sizeof ignored / sizeof ignored[0]; ++i)
        sigaction(ignored[i], &ignore, NULL);

    /* The script's copy of the report ends when its program starts; the
     * reader's end of it says that the program runs. */
    fcntl(kSessionHolderReportDescriptor, F_SETFD, FD_CLOEXEC);

    const pid_t child = fork();
    if (child < 0) {
        report(0, errno);
        return 127;
    }
    if (child == 0) {
        /* Without a group of its own the script's pid would name no group,
         * and the run would take the script for gone. */
        if (setpgid(0, 0) != 0) {
            report(0, errno);
            _exit(127);
        }
        resetSignals();
        closefrom(kSessionHolderReportDescriptor + 1);
        execve(argv[1], argv + 2, environ);
        report(0, errno);
        _exit(127);
    }
    report(child, 0);
    close(kSessionHolderReportDescriptor);

    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR)
            return 127;
    }
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return WEXITSTATUS(status);
}
