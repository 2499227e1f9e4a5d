#include "CLIBridge.h"

#include "RegistryStore.h"

#include <QVariant>

#include <unistd.h>

CLIBridge::CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids, Handler handler,
                     QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_uids(std::move(uids))
    , m_handler(std::move(handler))
{
    // A slot that takes only the message hears the signal whatever its
    // arguments, so a malformed one is seen, and dropped, here.
    m_listening = m_bus.isConnected()
        && m_bus.connect(QString(), CLICommand::kPath, CLICommand::kInterface, CLICommand::kMember, this,
                         SLOT(hearSignal(QDBusMessage)));
}

void CLIBridge::setSenderUidLookup(std::unique_ptr<SenderUidLookup> uids)
{
    m_uids = std::move(uids);
}

void CLIBridge::hearSignal(const QDBusMessage &message)
{
    if (message.type() == QDBusMessage::SignalMessage)
        take(message);
}

void CLIBridge::take(const QDBusMessage &message)
{
    if (message.arguments().size() != 1 || message.arguments().constFirst().typeId() != QMetaType::QString)
        return;
    const quint64 serial = ++m_nextSerial;
    m_pending.append({serial, message, std::nullopt});
    if (!m_uids) {
        decide(serial, false);
        return;
    }
    m_uids->lookUp(message.service(), this,
                   [this, serial](std::optional<uint> uid) { decide(serial, uid && *uid == uint(::getuid())); });
}

void CLIBridge::decide(quint64 serial, bool ours)
{
    for (Pending &pending : m_pending) {
        if (pending.serial == serial) {
            pending.ours = ours;
            break;
        }
    }
    carryOutDecided();
}

void CLIBridge::carryOutDecided()
{
    // A command carried out may turn the event loop and see a later answer
    // arrive; the loop already running takes that one in its turn.
    if (m_carryingOut)
        return;
    m_carryingOut = true;
    while (!m_pending.isEmpty() && m_pending.constFirst().ours.has_value())
        carryOut(m_pending.takeFirst());
    m_carryingOut = false;
}

void CLIBridge::carryOut(const Pending &pending)
{
    // A signal whose sender has left cannot be checked, and is dropped.
    if (!*pending.ours)
        return;
    const std::optional<CLICommand> command = CLICommand::parse(pending.message.arguments().constFirst().toString());
    if (command && m_handler)
        m_handler(*command);
}

CLIBridge *startCLIBridge(RegistryStore &store)
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    // The bridge is the store's child, so the store outlives every command.
    auto *bridge = new CLIBridge(bus, SenderUidLookup::onBus(bus), [&store](const CLICommand &command) {
        return store.handleCLICommand(command.word, command.id);
    }, &store);
    store.writeStatusFile();
    return bridge;
}
