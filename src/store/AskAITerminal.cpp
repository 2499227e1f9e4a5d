/*
 * Writes a hand-off script and opens it in a terminal, passing on the reason of whichever step
 * failed.
 */
#include "AskAITerminal.h"

#include "AskAI.h"

#include <QFile>

namespace AskAI {

bool run(const QString &executable, const QString &prompt, const QString &folder, const QString &scriptsParent,
         const std::optional<ExternalApps::App> &terminal, QString *error)
{
    const Written script = writeScript(executable, prompt, folder, scriptsParent);
    if (!script) {
        if (error)
            *error = script.error;
        return false;
    }
    if (ExternalApps::run(script.path, terminal, error))
        return true;
    // `error` already holds the reason from ExternalApps::run.
    QFile::remove(script.path);
    return false;
}

}
