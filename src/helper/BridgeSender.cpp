#include "BridgeSender.h"

#include <QDBusConnection>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>

#include <algorithm>
#include <climits>

namespace BridgeSender {

namespace {

bool named(const QDBusMessage &reply, QDBusError::ErrorType type)
{
    return reply.errorName() == QDBusError::errorString(type);
}

Answer unreachable(const QString &detail)
{
    return {Answer::Kind::unreachable, {}, detail};
}

}

Answer ask(const CLICommand &command, std::chrono::milliseconds wait)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        const QString reason = bus.lastError().message();
        return unreachable(reason.isEmpty() ? QStringLiteral("there is no session bus") : reason);
    }
    QDBusMessage call = QDBusMessage::createMethodCall(CLICommand::kBusName, CLICommand::kPath, CLICommand::kInterface,
                                                       CLICommand::kMember);
    // Nothing may be started on the bus's behalf to take the command: only
    // an Imlet that runs can answer for it.
    call.setAutoStartService(false);
    call << command.text();
    // A wait of no time at all would not even let the call leave.
    const int timeout = int(std::clamp<qint64>(wait.count(), 1, INT_MAX));
    const QDBusMessage reply = bus.call(call, QDBus::Block, timeout);

    if (reply.type() == QDBusMessage::ReplyMessage) {
        if (const std::optional<CLIOutcome> outcome = CLIOutcome::fromReplyArguments(reply.arguments()))
            return {Answer::Kind::answered, *outcome, {}};
        return unreachable(QStringLiteral("Imlet gave an answer the helper can't read"));
    }
    if (named(reply, QDBusError::AccessDenied))
        return {Answer::Kind::denied, {}, reply.errorMessage()};
    if (named(reply, QDBusError::ServiceUnknown)
        || reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.NameHasNoOwner"))
        return {Answer::Kind::quit, {}, {}};
    if (named(reply, QDBusError::NoReply) || named(reply, QDBusError::Timeout)) {
        // The bus says "no reply" both when the wait ran out and when the
        // application left without answering; only the latter frees its name.
        QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("/org/freedesktop/DBus"),
                                                          QStringLiteral("org.freedesktop.DBus"),
                                                          QStringLiteral("NameHasOwner"));
        ask << QString(CLICommand::kBusName);
        const QDBusReply<bool> owned = bus.call(ask);
        const bool stillThere = owned.isValid() && owned.value();
        return {stillThere ? Answer::Kind::noAnswer : Answer::Kind::quit, {}, {}};
    }
    return unreachable(reply.errorMessage().isEmpty() ? reply.errorName() : reply.errorMessage());
}

}
