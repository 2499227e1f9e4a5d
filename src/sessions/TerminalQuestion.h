#pragma once

#include "ExternalApps.h"

#include <QUuid>

#include <functional>

// The pending question in which terminal a session action runs: the
// terminal the user picks goes to `go`, which does the rest of the action.
struct TerminalQuestion {
    QUuid id;
    std::function<void(const ExternalApps::App &terminal)> go;
};
