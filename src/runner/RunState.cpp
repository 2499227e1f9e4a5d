#include "RunState.h"

#include "ManagedRun.h"

RunState runState(const ManagedRun *run)
{
    if (!run)
        return RunState::stopped;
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
    case RunState::stopped: return QStringLiteral("stopped");
    case RunState::starting: return QStringLiteral("starting");
    case RunState::live: return QStringLiteral("running");
    case RunState::unhealthy: return QStringLiteral("unhealthy");
    case RunState::stopping: return QStringLiteral("stopping");
    case RunState::failed: return QStringLiteral("failed");
    }
    Q_UNREACHABLE();
}
