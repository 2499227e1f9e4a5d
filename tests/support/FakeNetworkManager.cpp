/*
 * Answers the device and property queries of a NetworkManager client from a small state that a
 * test can swap at any time. The constructor opens the bus connection on m_thread and waits until
 * it is serving; the destructor undoes this on the same thread. Objects turns each Get into a
 * lookup by path and property name in State, which it shares with setWifi under a mutex. Changing
 * the state sends no signal, so a test calls setWifi first and announceChange after it.
 */
#include "FakeNetworkManager.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QDBusVirtualObject>
#include <QMutexLocker>
#include <QSemaphore>

namespace {

const char busName[] = "org.freedesktop.NetworkManager";
const char connectionName[] = "fake-network-manager";
// Has to stay above the three paths built from it, since objects in one source file are
// initialised in the order they are declared.
const QString root = QStringLiteral("/org/freedesktop/NetworkManager");
const QString wifiPath = root + QStringLiteral("/Devices/1");
const QString wiredPath = root + QStringLiteral("/Devices/2");
const QString pointPath = root + QStringLiteral("/AccessPoint/7");

} // namespace

// Held by shared_ptr from both the fake and Objects, so it outlives whichever goes first.
struct FakeNetworkManager::State {
    QMutex mutex;
    Wifi wifi;
};

namespace {

class Objects : public QDBusVirtualObject
{
public:
    explicit Objects(std::shared_ptr<FakeNetworkManager::State> state)
        : m_state(std::move(state))
    {
    }

    QString introspect(const QString &) const override { return {}; }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        const QString path = message.path();
        if (message.member() == u"GetDevices" && path == root) {
            // Both devices are listed whatever the state, the wired one first, so a client has to
            // read DeviceType to find the Wi-Fi device.
            const QList<QDBusObjectPath> devices{QDBusObjectPath(wiredPath), QDBusObjectPath(wifiPath)};
            connection.send(message.createReply(QVariant::fromValue(devices)));
            return true;
        }
        // Get carries an interface and a property name. The interface is not looked at; the path
        // and the name alone decide the answer.
        if (message.member() != u"Get" || message.arguments().size() != 2)
            return false;
        const QString name = message.arguments().at(1).toString();
        const std::optional<QVariant> value = property(path, name);
        if (!value) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownProperty"), name));
            return true;
        }
        // Get returns a variant, hence the QDBusVariant wrapper; the bare value would go out with
        // its own type as the signature.
        connection.send(message.createReply(QVariant::fromValue(QDBusVariant(*value))));
        return true;
    }

private:
    // Gives nullopt for a path and name that do not belong together, which the caller turns into
    // UnknownProperty. The lock ends with the lookup, before the reply is sent.
    std::optional<QVariant> property(const QString &path, const QString &name) const
    {
        QMutexLocker lock(&m_state->mutex);
        const FakeNetworkManager::Wifi &wifi = m_state->wifi;
        if (path == root && name == u"WirelessEnabled")
            return wifi.enabled;
        if (path == wiredPath) {
            // The u suffix makes these numbers go out as unsigned D-Bus integers; a plain 1 would
            // be sent as a signed one.
            if (name == u"DeviceType")
                return 1u;
            if (name == u"State")
                return 100u;
            if (name == u"Interface")
                return QStringLiteral("enp3s0");
        }
        if (path == wifiPath) {
            if (name == u"DeviceType")
                return 2u;
            if (name == u"State")
                return wifi.activated ? 100u : 30u;
            if (name == u"Interface")
                return wifi.interface;
            // D-Bus has no empty object path, so "/" stands for no access point.
            if (name == u"ActiveAccessPoint")
                return QVariant::fromValue(QDBusObjectPath(wifi.joined ? pointPath : QStringLiteral("/")));
        }
        if (path == pointPath) {
            if (name == u"Flags")
                return wifi.flags;
            if (name == u"WpaFlags")
                return wifi.wpaFlags;
            if (name == u"RsnFlags")
                return wifi.rsnFlags;
        }
        return std::nullopt;
    }

    std::shared_ptr<FakeNetworkManager::State> m_state;
};

} // namespace

FakeNetworkManager::FakeNetworkManager()
    : m_state(std::make_shared<State>())
{
    // Qt can marshal the list that GetDevices returns only once its type is registered.
    qDBusRegisterMetaType<QList<QDBusObjectPath>>();
    m_context = new QObject;
    // A queued call runs on the thread its context object lives in, so this object is what carries
    // the lambdas over to m_thread.
    m_context->moveToThread(&m_thread);
    m_thread.start();
    QSemaphore ready;
    bool serving = false;
    QMetaObject::invokeMethod(
        m_context,
        [this, &ready, &serving] {
            QDBusConnection bus =
                QDBusConnection::connectToBus(QDBusConnection::SessionBus, QString::fromLatin1(connectionName));
            auto *objects = new Objects(m_state);
            serving = bus.registerVirtualObject(root, objects, QDBusConnection::SubPath)
                   && bus.registerService(QString::fromLatin1(busName));
            // The bus keeps no ownership; the context does.
            m_objects.reset(objects);
            ready.release();
        },
        Qt::QueuedConnection);
    // The lambda writes to locals of this constructor by reference, so it must not return before
    // the release. It also means that isServing() is final once the object exists.
    ready.acquire();
    m_serving = serving;
}

FakeNetworkManager::~FakeNetworkManager()
{
    // Queued behind any pending announceChange, so such a signal is sent before the connection
    // closes. The objects are unregistered before they are deleted, so no message can reach a dead
    // one.
    QSemaphore done;
    QMetaObject::invokeMethod(
        m_context,
        [this, &done] {
            QDBusConnection bus(QString::fromLatin1(connectionName));
            bus.unregisterService(QString::fromLatin1(busName));
            bus.unregisterObject(root, QDBusConnection::UnregisterTree);
            QDBusConnection::disconnectFromBus(QString::fromLatin1(connectionName));
            m_objects.reset();
            delete m_context;
            done.release();
        },
        Qt::QueuedConnection);
    done.acquire();
    m_thread.quit();
    // A QThread must not be destroyed while it runs, so quit() alone is not enough.
    m_thread.wait();
}

void FakeNetworkManager::setWifi(const Wifi &wifi)
{
    // The whole state is swapped under the lock, so a single lookup never sees half of it.
    QMutexLocker lock(&m_state->mutex);
    m_state->wifi = wifi;
}

void FakeNetworkManager::announceChange()
{
    // Returns before the signal is sent. It names no changed property, so a listener has to read
    // the values again.
    QMetaObject::invokeMethod(
        m_context,
        [] {
            QDBusMessage signal = QDBusMessage::createSignal(wifiPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                             QStringLiteral("PropertiesChanged"));
            signal << QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless") << QVariantMap{}
                   << QStringList{};
            QDBusConnection(QString::fromLatin1(connectionName)).send(signal);
        },
        Qt::QueuedConnection);
}
