#pragma once

#include <QColor>
#include <QString>
#include <QUuid>

#include <optional>

class ManagedRun;
class RegistryStore;

// How an imlet's run stands, as every view tells it.
enum class RunState { stopped, starting, live, unhealthy, stopping, failed };

RunState runState(const ManagedRun *run);
RunState runState(const QUuid &imlet, const RegistryStore &registry);

QString title(RunState state);
std::optional<QColor> color(RunState state);
bool isActive(RunState state);
// The word the status file uses: "running" for a live run.
QString statusWord(RunState state);
