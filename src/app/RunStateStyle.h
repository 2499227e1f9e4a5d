#pragma once

#include "RunState.h"

#include <QColor>
#include <QString>

#include <optional>

// How every view shows a run state: its title and its dot's colour, in the
// shared Theme's current appearance.
QString title(RunState state);
std::optional<QColor> color(RunState state);
