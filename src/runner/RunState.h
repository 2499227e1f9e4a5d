#pragma once

#include <QString>

class ManagedRun;

// How an imlet's run stands.
enum class RunState { stopped, starting, live, unhealthy, stopping, failed };

RunState runState(const ManagedRun *run);

bool isActive(RunState state);
// The status file's word for the state (StatusWord): "running" for a live run.
QString statusWord(RunState state);
