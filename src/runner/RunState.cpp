/*
 * Maps a run to one state, and a state to its activity and its status word. runState does not
 * return unhealthy itself, but the other two functions accept it.
 */
#include "RunState.h"

#include "ManagedRun.h"
#include "StatusWord.h"

RunState runState(const ManagedRun *run)
{
    if (!run)
        return RunState::stopped;
    // Asked before isRunning, so a run being stopped reads as stopping whatever isRunning answers.
    if (run->isStopping())
        return RunState::stopping;
    if (!run->isRunning())
        return run->failed() ? RunState::failed : RunState::stopped;
    return run->isStarting() ? RunState::starting : RunState::live;
}

bool isActive(RunState state)
{
    return state == RunState::starting || state == RunState::live || state == RunState::unhealthy
        || state == RunState::stopping;
}

QString statusWord(RunState state)
{
    switch (state) {
    case RunState::stopped: return StatusWord::kStopped;
    case RunState::starting: return StatusWord::kStarting;
    case RunState::live: return StatusWord::kRunning;
    case RunState::unhealthy: return StatusWord::kUnhealthy;
    case RunState::stopping: return StatusWord::kStopping;
    case RunState::failed: return StatusWord::kFailed;
    }
    Q_UNREACHABLE();
}
