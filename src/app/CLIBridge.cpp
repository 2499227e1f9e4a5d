#include "CLIBridge.h"

#include "RegistryStore.h"

#include <QDBusError>
#include <QDBusVirtualObject>
#include <QVariant>

#include <unistd.h>

namespace {

bool isCall(const QDBusMessage &message)
{
    return message.type() == QDBusMessage::MethodCallMessage;
}

// The one form a command has: a single text.
bool hasCommandShape(const QDBusMessage &message)
{
    return message.arguments().size() == 1 && message.arguments().constFirst().typeId() == QMetaType::QString;
}

} // namespace

// The object the helper calls. A virtual object answers nothing by itself,
// so the answer can wait until the sender's uid is known and the command
// carried out, while the event loop goes on.
class CLIBridgeEndpoint : public QDBusVirtualObject
{
public:
    explicit CLIBridgeEndpoint(CLIBridge *bridge)
        : QDBusVirtualObject(bridge)
        , m_bridge(bridge)
    {
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &) override
    {
        // A call may leave the interface out; any other interface is not
        // ours, and returning false answers it as an unknown method.
        const bool ours = message.interface().isEmpty() || message.interface() == CLICommand::kInterface;
        if (!isCall(message) || !ours || message.member() != CLICommand::kMember)
            return false;
        m_bridge->take(message);
        return true;
    }

    QString introspect(const QString &) const override
    {
        return QStringLiteral("  <interface name=\"%1\">\n"
                              "    <method name=\"%2\">\n"
                              "      <arg name=\"command\" type=\"s\" direction=\"in\"/>\n"
                              "      <arg name=\"carriedOut\" type=\"b\" direction=\"out\"/>\n"
                              "      <arg name=\"reason\" type=\"s\" direction=\"out\"/>\n"
                              "    </method>\n"
                              "    <signal name=\"%2\">\n"
                              "      <arg name=\"command\" type=\"s\"/>\n"
                              "    </signal>\n"
                              "  </interface>\n")
            .arg(CLICommand::kInterface, CLICommand::kMember);
    }

private:
    CLIBridge *m_bridge;
};

CLIBridge::CLIBridge(const QDBusConnection &bus, std::unique_ptr<SenderUidLookup> uids, Handler handler,
                     QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_uids(std::move(uids))
    , m_handler(std::move(handler))
    , m_endpoint(new CLIBridgeEndpoint(this))
{
    if (!m_bus.isConnected())
        return;
    m_serving = m_bus.registerVirtualObject(CLICommand::kPath, m_endpoint);
    if (!m_serving)
        qWarning("CLIBridge: %s is taken on this connection", qPrintable(CLICommand::kPath));
    // A slot that takes only the message hears the signal whatever its
    // arguments, so a malformed one is seen, and dropped, here.
    m_listening = m_bus.connect(QString(), CLICommand::kPath, CLICommand::kInterface, CLICommand::kMember, this,
                                SLOT(hearSignal(QDBusMessage)));
}

CLIBridge::~CLIBridge()
{
    if (m_serving)
        m_bus.unregisterObject(CLICommand::kPath);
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
    if (!hasCommandShape(message)) {
        if (isCall(message))
            answer(message, message.createErrorReply(QDBusError::InvalidArgs,
                                                      QStringLiteral("A command is one text: a word, one space and "
                                                                     "an imlet's id.")));
        return;
    }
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
    const QDBusMessage &message = pending.message;
    // A signal whose sender has left cannot be checked, and is dropped.
    if (!*pending.ours) {
        if (isCall(message))
            answer(message, message.createErrorReply(QDBusError::AccessDenied,
                                                      QStringLiteral("Only the user who runs Imlet can send it "
                                                                     "commands.")));
        return;
    }
    const QString text = message.arguments().constFirst().toString();
    const std::optional<CLICommand> command = CLICommand::parse(text);
    if (!command) {
        if (isCall(message))
            answer(message, message.createErrorReply(QDBusError::InvalidArgs,
                                                      QStringLiteral("Imlet can't read the command \"%1\": it takes "
                                                                     "a word, one space and an imlet's id.")
                                                          .arg(text)));
        return;
    }
    const CLIOutcome outcome = m_handler ? m_handler(*command) : CLIOutcome::refused(QString());
    if (isCall(message))
        answer(message, message.createReply(outcome.replyArguments()));
}

void CLIBridge::answer(const QDBusMessage &call, const QDBusMessage &reply)
{
    if (!call.isReplyRequired())
        return;
    m_bus.send(reply);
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
