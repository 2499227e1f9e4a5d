#include "BridgeSender.h"

#include "CLICommand.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusError>
#include <QDBusMessage>

namespace BridgeSender {

QString send(const QString &word, const QUuid &id)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return reason.isEmpty() ? QStringLiteral("there is no session bus") : reason;
    }
    QDBusMessage signal = QDBusMessage::createSignal(CLICommand::kPath, CLICommand::kInterface, CLICommand::kMember);
    signal << CLICommand{word, id}.text();
    if (!bus.send(signal))
        return bus.lastError().message().isEmpty() ? QStringLiteral("the session bus refused the command")
                                                   : bus.lastError().message();
    // Sending only queues the signal, and the helper exits right after. The
    // bus handles one connection's messages in order, so once it has
    // answered a later call, the signal is on its way to the application.
    bus.interface()->isServiceRegistered(QStringLiteral("org.freedesktop.DBus"));
    return {};
}

}
