#pragma once

#include <QString>
#include <QUuid>

// Sends a command to the running application: a session-bus signal whose
// one argument is the command word, a space and the imlet's id in upper
// case. No answer comes back; the effect shows in the status file.
namespace BridgeSender {

// "start 3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60"
QString commandText(const QString &word, const QUuid &id);

// Returns why the signal could not be sent; empty once the bus has it.
QString send(const QString &word, const QUuid &id);

}
