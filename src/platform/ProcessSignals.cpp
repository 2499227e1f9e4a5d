/*
 * Sends signals behind two guards, one for groups and one for single processes, and reaps children
 * with waitpid, repeated when a signal interrupts it. Existence is tested with signal 0, which
 * delivers nothing; processExists also looks at the state in /proc.
 */
#include "ProcessSignals.h"

#include "ProcTable.h"

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

namespace ProcessSignals {

namespace {

bool mayReachGroup(pid_t group)
{
    return group > 1 && group != ::getpgrp();
}

bool mayReachProcess(pid_t pid)
{
    return pid > 1 && pid != ::getpid();
}

}

void signalGroup(pid_t group, int signal)
{
    if (mayReachGroup(group))
        ::kill(-group, signal);
}

bool groupExists(pid_t group)
{
    if (group <= 1)
        return false;
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

void signalProcess(pid_t pid, int signal)
{
    if (mayReachProcess(pid))
        ::kill(pid, signal);
}

bool maySignal(pid_t pid)
{
    return mayReachProcess(pid) && ::kill(pid, 0) == 0;
}

bool processExists(pid_t pid)
{
    if (pid < 1)
        return false;
    if (::kill(pid, 0) != 0 && errno != EPERM)
        return false;
    const auto stat = ProcTable::stat(pid);
    // A zombie still answers signal 0, so its state decides. Without a readable stat the answer of
    // kill stands, and the process counts as running.
    return !stat || stat->state != 'Z';
}

Reaped reap(pid_t pid, int *status)
{
    pid_t result;
    do {
        result = ::waitpid(pid, status, WNOHANG);
    } while (result < 0 && errno == EINTR);
    if (result == 0)
        return Reaped::running;
    return result > 0 ? Reaped::exited : Reaped::notOurs;
}

Reaped reapWhenEnded(pid_t pid, int *status)
{
    pid_t result;
    do {
        result = ::waitpid(pid, status, 0);
    } while (result < 0 && errno == EINTR);
    return result > 0 ? Reaped::exited : Reaped::notOurs;
}

}
