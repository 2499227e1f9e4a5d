#include "SingleInstance.h"

#include "CLICommand.h"

#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusError>
#include <QDBusMessage>
#include <QDBusReply>
#include <QMetaObject>

#include <cstdio>

#include <unistd.h>

const QString SingleInstance::objectPath = QStringLiteral("/app/imlet/Imlet");
const QString SingleInstance::interfaceName = QStringLiteral("app.imlet.Imlet");

// The object a later launch calls. It lives apart from SingleInstance so
// that only the one method, and nothing of the public class, is on the bus.
class SingleInstanceEndpoint : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "app.imlet.Imlet")

public:
    explicit SingleInstanceEndpoint(SingleInstance *owner)
        : QObject(owner)
        , m_owner(owner)
    {
    }

public slots:
    Q_SCRIPTABLE void HandOff(const QStringList &arguments)
    {
        // The answer waits for the sender's uid, which the bus daemon is
        // asked without holding up the event loop.
        setDelayedReply(true);
        m_owner->answerHandOff(message(), connection(), arguments);
    }

private:
    SingleInstance *m_owner;
};

SingleInstance::SingleInstance(QObject *parent)
    : SingleInstance(QDBusConnection::sessionBus(), CLICommand::kBusName, SenderUidLookup::onBus(QDBusConnection::sessionBus()),
                     parent)
{
}

SingleInstance::SingleInstance(const QDBusConnection &bus, const QString &serviceName,
                               std::unique_ptr<SenderUidLookup> uids, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
    , m_serviceName(serviceName)
    , m_uids(std::move(uids))
    , m_endpoint(new SingleInstanceEndpoint(this))
{
}

SingleInstance::~SingleInstance()
{
    if (m_ownsName)
        m_bus.interface()->unregisterService(m_serviceName);
    if (m_serving)
        m_bus.unregisterObject(objectPath);
}

void SingleInstance::answerHandOff(const QDBusMessage &call, const QDBusConnection &bus, const QStringList &arguments)
{
    const auto answer = [this, call, bus, arguments](std::optional<uint> uid) {
        QDBusConnection replyBus = bus;
        if (!uid || *uid != uint(::getuid())) {
            replyBus.send(call.createErrorReply(QDBusError::AccessDenied,
                                                QStringLiteral("Only the user who runs Imlet can hand it links.")));
            return;
        }
        replyBus.send(call.createReply());
        // The sender gets its answer first; what the arguments lead to may
        // take a while or open a dialog, and the sender should not wait on it.
        QMetaObject::invokeMethod(
            this, [this, arguments] { emit activated(arguments); }, Qt::QueuedConnection);
    };
    if (!m_uids) {
        answer(std::nullopt);
        return;
    }
    m_uids->lookUp(call.service(), this, answer);
}

SingleInstance::Role SingleInstance::start(const QStringList &arguments)
{
    if (!m_bus.isConnected())
        return settle(Role::Alone);

    // The object is in place before the name is taken, so a launch that
    // finds the name never finds it without the method.
    m_serving = m_bus.registerObject(objectPath, m_endpoint, QDBusConnection::ExportScriptableSlots);
    if (!m_serving)
        qWarning("SingleInstance: %s is taken on this connection", qPrintable(objectPath));

    QDBusConnectionInterface *daemon = m_bus.interface();
    // A second try covers the owner quitting between our request for the
    // name and our call to it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const QDBusReply<QDBusConnectionInterface::RegisterServiceReply> owned = daemon->registerService(
            m_serviceName, QDBusConnectionInterface::DontQueueService, QDBusConnectionInterface::DontAllowReplacement);
        if (owned.isValid() && owned.value() == QDBusConnectionInterface::ServiceRegistered) {
            m_ownsName = true;
            return settle(Role::Primary);
        }
        if (!owned.isValid() && !daemon->isServiceRegistered(m_serviceName).value()) {
            qWarning("SingleInstance: cannot own %s: %s", qPrintable(m_serviceName),
                     qPrintable(owned.error().message()));
            return settle(Role::Alone);
        }

        if (const std::optional<Role> handed = callOwner(m_bus, m_serviceName, arguments, &m_failure))
            return settle(*handed);
    }
    return settle(Role::HandOffFailed);
}

std::optional<SingleInstance::Role> SingleInstance::callOwner(const QDBusConnection &bus, const QString &serviceName,
                                                              const QStringList &arguments, QString *failure)
{
    QDBusMessage call = QDBusMessage::createMethodCall(serviceName, objectPath, interfaceName, QStringLiteral("HandOff"));
    call << arguments;
    // The owner may be in this very process (tests do that), so the wait
    // keeps the event loop turning.
    const QDBusMessage reply = bus.call(call, QDBus::BlockWithGui, kHandOffTimeoutMs);
    if (reply.type() == QDBusMessage::ReplyMessage)
        return Role::HandedOff;
    const QString error = reply.errorName();
    const bool ownerGone = error == QDBusError::errorString(QDBusError::ServiceUnknown)
                           || error == QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner");
    if (ownerGone)
        return std::nullopt;
    if (error == QDBusError::errorString(QDBusError::NoReply) || error == QDBusError::errorString(QDBusError::Timeout))
        *failure = QStringLiteral("it did not answer within %1 seconds").arg(kHandOffTimeoutMs / 1000);
    else
        *failure = reply.errorMessage().isEmpty() ? error : reply.errorMessage();
    return Role::HandOffFailed;
}

std::optional<int> SingleInstance::handOffBeforeLaunch(const QStringList &arguments)
{
    const QString connectionName = QStringLiteral("imlet-hand-off");
    std::optional<int> status;
    {
        const QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connectionName);
        if (bus.isConnected() && bus.interface()->isServiceRegistered(CLICommand::kBusName).value()) {
            QString failure;
            const std::optional<Role> handed = callOwner(bus, CLICommand::kBusName, arguments, &failure);
            if (handed == Role::HandedOff) {
                status = 0;
            } else if (handed == Role::HandOffFailed) {
                std::fprintf(stderr, "imlet-app: the running Imlet did not take the link: %s\n", qPrintable(failure));
                status = 1;
            }
        }
    }
    QDBusConnection::disconnectFromBus(connectionName);
    return status;
}

SingleInstance::Role SingleInstance::settle(Role role)
{
    m_role = role;
    if (role != Role::Primary && m_serving) {
        m_bus.unregisterObject(objectPath);
        m_serving = false;
    }
    if (role == Role::HandedOff)
        m_failure.clear();
    return role;
}

#include "SingleInstance.moc"
