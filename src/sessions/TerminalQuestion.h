#pragma once

#include "ExternalApps.h"

#include <QUuid>

#include <functional>

// The pending question in which terminal a session action runs: the
// terminal the user picks goes to `go`, which does the rest of the action.
// A question that goes unanswered (dismissed, or replaced by a newer one)
// calls `cancelled`, so that what it was to deliver is not lost.
struct TerminalQuestion {
    QUuid id;
    std::function<void(const ExternalApps::App &terminal)> go;
    std::function<void()> cancelled = {};
};
