#include "CLIBridge.h"

#include "CLICommand.h"
#include "RegistryStore.h"

#include <QDBusMessage>
#include <QPointer>
#include <QVariant>

#include <unistd.h>

CLIBridge::CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids,
                     std::function<void(const QString &)> received, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_uids(std::move(uids))
    , m_received(std::move(received))
{
    // A slot that takes only the message hears the signal whatever its
    // arguments, so a malformed one is seen, and dropped, here.
    m_listening = m_bus.isConnected()
        && m_bus.connect(QString(), CLICommand::kPath, CLICommand::kInterface, CLICommand::kMember, this, SLOT(deliver(QDBusMessage)));
}

void CLIBridge::setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids)
{
    m_uids = std::move(uids);
}

void CLIBridge::deliver(const QDBusMessage &message)
{
    if (message.type() != QDBusMessage::SignalMessage || message.arguments().size() != 1)
        return;
    const QVariant argument = message.arguments().constFirst();
    if (argument.typeId() != QMetaType::QString)
        return;
    if (!m_uids)
        return;
    const std::optional<uint> uid = m_uids->uidOf(message.service());
    if (!uid || *uid != ::getuid())
        return;
    if (m_received)
        m_received(argument.toString());
}

CLIBridge *startCLIBridge(RegistryStore &store)
{
    QPointer<RegistryStore> self(&store);
    const QDBusConnection bus = QDBusConnection::sessionBus();
    auto *bridge = new CLIBridge(bus, SenderUidLookup::onBus(bus), [self](const QString &text) {
        if (self)
            self->receiveCLICommand(text);
    }, &store);
    store.writeStatusFile();
    return bridge;
}
