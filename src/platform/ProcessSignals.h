#pragma once

#include <sys/types.h>

// The one place Imlet sends signals to processes and reaps its children.
// Every call passes over what must never be signalled: init, process group 1
// and below (which would mean every process we may reach), Imlet itself and
// Imlet's own process group.
namespace ProcessSignals {

void signalGroup(pid_t group, int signal);
// A group whose members exist but may not be signalled still counts.
bool groupExists(pid_t group);

void signalProcess(pid_t pid, int signal);
// Imlet may signal the process: it exists and belongs to the user.
bool maySignal(pid_t pid);
// The process still runs: signal 0 reaches it (or is refused only for lack
// of permission) and it is no zombie waiting for its parent.
bool processExists(pid_t pid);

// Reaps `pid`, a child of ours, if it has exited, and stores its wait status.
// A number that is not our child (any more) is gone for us too.
enum class Reaped { running, exited, notOurs };
Reaped reap(pid_t pid, int *status);
// The same, waiting for a child that is ending anyway (one that reported a
// failure, or was sent SIGKILL).
Reaped reapWhenEnded(pid_t pid, int *status);

}
