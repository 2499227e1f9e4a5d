/*
 * Gives each run state its title and dot colour by plain lookup. The colours come from Theme at
 * the time of the call, so a caller must ask again when the appearance changes.
 */
#include "RunStateStyle.h"

#include "Theme.h"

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
    // The three in-between states share the busy colour, so colour alone does not tell starting
    // from stopping.
    switch (state) {
    case RunState::stopped: return std::nullopt;
    case RunState::live: return Theme::live();
    case RunState::failed: return Theme::shared().failure();
    case RunState::starting:
    case RunState::unhealthy:
    case RunState::stopping: return Theme::shared().busy();
    }
    Q_UNREACHABLE();
}
