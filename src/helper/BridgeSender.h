#pragma once

#include <QString>
#include <QUuid>

// Sends a command to the running application: a session-bus signal whose
// one argument is the command's text (CLICommand). No answer comes back; the
// effect shows in the status file.
namespace BridgeSender {

// Returns why the signal could not be sent; empty once the bus has it.
QString send(const QString &word, const QUuid &id);

}
