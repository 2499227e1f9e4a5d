/*
 * Two exported objects, one for the manager and one for its client, take calls off the bus and
 * pass them to record(), which keeps them in a single list in order of arrival. The constructor
 * opens a private connection, exports both objects and then claims the service name; isServing()
 * tells whether all of that worked. Signals leave on the same connection, and probeFrom() relies
 * on the bus keeping messages between two connections in order.
 */
#include "FakeSessionManager.h"

#include "WaitFor.h"

#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusPendingCallWatcher>

namespace {

const QString kService = QStringLiteral("org.gnome.SessionManager");
const QString kManagerPath = QStringLiteral("/org/gnome/SessionManager");
const QString kClientInterface = QStringLiteral("org.gnome.SessionManager.ClientPrivate");

class ManagerObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager")

public:
    explicit ManagerObject(FakeSessionManager &fake)
        : m_fake(fake)
    {
    }

public slots:
    QDBusObjectPath RegisterClient(const QString &appId, const QString &startupId)
    {
        // message() comes from QDBusContext and is valid only while a call from the bus is being
        // handled, so it is read here and passed on.
        m_fake.record(QStringLiteral("RegisterClient"), {appId, startupId}, message());
        return QDBusObjectPath(FakeSessionManager::clientPath);
    }

    void UnregisterClient(const QDBusObjectPath &client)
    {
        m_fake.record(QStringLiteral("UnregisterClient"), {client.path()}, message());
    }

    // A probe is recorded like any other call, so whatever stands before it in calls() arrived
    // before it.
    void Probe() { m_fake.record(QStringLiteral("Probe"), {}, message()); }

private:
    FakeSessionManager &m_fake;
};

class ClientObject : public QObject, protected QDBusContext
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.SessionManager.ClientPrivate")

public:
    explicit ClientObject(FakeSessionManager &fake)
        : m_fake(fake)
    {
    }

public slots:
    void EndSessionResponse(bool isOk, const QString &reason)
    {
        m_fake.record(QStringLiteral("EndSessionResponse"), {isOk, reason}, message());
    }

private:
    FakeSessionManager &m_fake;
};

// Makes each connection name unique; connectToBus() with a name already in use would hand back the
// existing connection.
int s_instances = 0;

} // namespace

const QString FakeSessionManager::clientPath = QStringLiteral("/org/gnome/SessionManager/Client1");

FakeSessionManager::FakeSessionManager()
    : m_connectionName(QStringLiteral("fake-session-manager-%1").arg(++s_instances))
    , m_connection(std::make_unique<QDBusConnection>(
          QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName)))
    , m_manager(std::make_unique<ManagerObject>(*this))
    , m_client(std::make_unique<ClientObject>(*this))
{
    // The name comes last, so a client that reacts to its appearance finds both objects in place.
    // The chain stops at the first failure and leaves m_serving false.
    m_serving = m_connection->registerObject(kManagerPath, m_manager.get(), QDBusConnection::ExportAllSlots)
        && m_connection->registerObject(clientPath, m_client.get(), QDBusConnection::ExportAllSlots)
        && m_connection->registerService(kService);
}

FakeSessionManager::~FakeSessionManager()
{
    // Null after leaveBus(Leaving::DropsItsConnection), when there is nothing left to unregister.
    if (m_connection) {
        m_connection->unregisterService(kService);
        m_connection->unregisterObject(clientPath);
        m_connection->unregisterObject(kManagerPath);
    }
    // Qt closes a named connection only once no QDBusConnection refers to it, so our reference
    // goes along with the name.
    m_connection.reset();
    QDBusConnection::disconnectFromBus(m_connectionName);
}

QStringList FakeSessionManager::methods() const
{
    QStringList methods;
    for (const Call &call : m_calls)
        methods << call.method;
    return methods;
}

void FakeSessionManager::send(const QString &signal, const QVariantList &arguments, const QString &path)
{
    QDBusMessage message = QDBusMessage::createSignal(path, kClientInterface, signal);
    message.setArguments(arguments);
    // Needs a live connection, so it must not be called after
    // leaveBus(Leaving::DropsItsConnection).
    m_connection->send(message);
}

bool FakeSessionManager::probeFrom(const QDBusConnection &connection)
{
    const QDBusMessage call =
        QDBusMessage::createMethodCall(kService, kManagerPath, QStringLiteral("org.gnome.SessionManager"),
                                       QStringLiteral("Probe"));
    // The call is asynchronous because this fake answers from the event loop of the thread it
    // lives in; blocking that thread here would keep Probe from being handled.
    QDBusPendingCallWatcher watcher(QDBusConnection(connection).asyncCall(call));
    bool answered = false;
    QObject::connect(&watcher, &QDBusPendingCallWatcher::finished, [&] { answered = true; });
    // An error reply finishes the watcher too, so being answered is not enough to count as
    // success.
    return waitUntil([&] { return answered; }) && !watcher.isError();
}

void FakeSessionManager::leaveBus(Leaving how)
{
    // Either way of leaving ends serving, though after ReleasesItsName the objects still answer
    // calls made to the connection's unique name.
    m_serving = false;
    switch (how) {
    case Leaving::ReleasesItsName:
        m_connection->unregisterService(kService);
        break;
    case Leaving::DropsItsConnection:
        m_connection.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
        break;
    }
}

void FakeSessionManager::record(const QString &method, const QVariantList &arguments, const QDBusMessage &message)
{
    // For a received message, service() is the sender's unique name, not the well-known name that
    // was called.
    m_calls.append({method, arguments, message.service(), message.path()});
}

#include "FakeSessionManager.moc"
