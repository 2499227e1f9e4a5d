#pragma once

#include "ExternalApps.h"

#include <QString>

#include <optional>

namespace AskAI {

// Writes the hand-off script that runs `executable` with `prompt` in
// `folder` into the "Ask AI" folder inside `scriptsParent` (the registry's
// folder) and opens it in `terminal`, as ExternalApps::run chooses the
// terminal. False, with the reason in `error`, when the script could not be
// written or no terminal started; a script no terminal was started for is
// removed again.
bool run(const QString &executable, const QString &prompt, const QString &folder, const QString &scriptsParent,
         const std::optional<ExternalApps::App> &terminal, QString *error = nullptr);

}
