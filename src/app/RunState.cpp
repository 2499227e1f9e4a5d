/*
 * Boils a run's flags down to one RunState, then maps that state to a title, a dot colour, an
 * active flag and the word for the status file. The registry overload looks the run up and hands
 * it to the pointer overload, which makes the decision. Nothing is stored here, so a caller has to
 * ask again after a run changes.
 */
#include "RunState.h"

#include "Theme.h"
#include "model/RegistryStore.h"
#include "runner/ManagedRun.h"

RunState runState(const ManagedRun *run)
{
    // No run at all reads as stopped, so callers may pass null.
    if (!run)
        return RunState::stopped;
    // Tested before isRunning(), so a run being stopped shows as stopping whether or not it still
    // runs.
    if (run->isStopping())
        return RunState::stopping;
    // failed() counts only once the run is neither stopping nor running.
    if (!run->isRunning())
        return run->failed() ? RunState::failed : RunState::stopped;
    return run->isStarting() ? RunState::starting : RunState::live;
}

RunState runState(const QUuid &imlet, const RegistryStore &registry)
{
    return runState(registry.run(imlet));
}

QString title(RunState state)
{
    switch (state) {
    case RunState::stopped: return QStringLiteral("Not running");
    case RunState::starting: return QStringLiteral("Starting…");
    case RunState::live: return QStringLiteral("Live");
    case RunState::unhealthy: return QStringLiteral("Not responding");
    case RunState::stopping: return QStringLiteral("Stopping…");
    case RunState::failed: return QStringLiteral("Failed");
    }
    Q_UNREACHABLE();
}

std::optional<QColor> color(RunState state)
{
    switch (state) {
    // No colour means that no dot is drawn.
    case RunState::stopped: return std::nullopt;
    case RunState::live: return Theme::live();
    case RunState::failed: return Theme::failure();
    case RunState::starting:
    case RunState::unhealthy:
    case RunState::stopping: return Theme::busy();
    }
    Q_UNREACHABLE();
}

bool isActive(RunState state)
{
    // An unhealthy run still counts as active; only stopped and failed do not.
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
