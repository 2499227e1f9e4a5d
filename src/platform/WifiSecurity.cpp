/*
 * Asks NetworkManager in blocking steps: is Wi-Fi on, which devices are there, which activated one
 * to use, and what security flags its access point has. Each step needs the answer of the one
 * before, and current returns as soon as an answer settles the matter. NetworkChangeWatch is
 * separate and only relays property changes, so a listener has to call current again to learn the
 * new state.
 */
#include "WifiSecurity.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QDBusVariant>
#include <QVariant>

#include <optional>

namespace {

const QString service = QStringLiteral("org.freedesktop.NetworkManager");
const QString managerPath = QStringLiteral("/org/freedesktop/NetworkManager");
const QString managerInterface = QStringLiteral("org.freedesktop.NetworkManager");
const QString deviceInterface = QStringLiteral("org.freedesktop.NetworkManager.Device");
const QString wirelessInterface = QStringLiteral("org.freedesktop.NetworkManager.Device.Wireless");
const QString accessPointInterface = QStringLiteral("org.freedesktop.NetworkManager.AccessPoint");
const QString propertiesInterface = QStringLiteral("org.freedesktop.DBus.Properties");

// Milliseconds for a single call. current makes several in a row, so its waits can add up to more
// than this.
constexpr int callTimeout = 2000;
constexpr uint wifiDevice = 2;
constexpr uint activated = 100;

std::optional<QVariant> property(const QDBusConnection &bus, const QString &path, const QString &interface,
                                 const QString &name)
{
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, propertiesInterface, QStringLiteral("Get"));
    call << interface << name;
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeout);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty())
        return std::nullopt;
    // Get wraps the value in a D-Bus variant, which is taken off here so callers see the plain
    // value.
    return reply.arguments().constFirst().value<QDBusVariant>().variant();
}

std::optional<uint> number(const QDBusConnection &bus, const QString &path, const QString &interface,
                           const QString &name)
{
    const std::optional<QVariant> value = property(bus, path, interface, name);
    // Keeps a value of an unfitting type from passing as 0, which for the security flags would
    // mean no protection.
    if (!value || !value->canConvert<uint>())
        return std::nullopt;
    return value->toUInt();
}

QString objectPath(const QVariant &value)
{
    // A value that holds no object path gives an empty string, which current treats like no access
    // point.
    return value.value<QDBusObjectPath>().path();
}

} // namespace

namespace WifiSecurity {

Answer current(const QString &preferredInterface, const QDBusConnection &bus)
{
    if (!bus.isConnected())
        return Answer::unknown;
    // Read first because it also shows whether NetworkManager answers at all: no reply is unknown,
    // while a reply of false is off.
    const std::optional<QVariant> enabled = property(bus, managerPath, managerInterface, QStringLiteral("WirelessEnabled"));
    if (!enabled)
        return Answer::unknown;
    if (!enabled->toBool())
        return Answer::off;

    const QDBusMessage devices =
        bus.call(QDBusMessage::createMethodCall(service, managerPath, managerInterface, QStringLiteral("GetDevices")),
                 QDBus::Block, callTimeout);
    if (devices.type() != QDBusMessage::ReplyMessage || devices.arguments().isEmpty())
        return Answer::unknown;

    QString chosen;
    // The array arrives still marshalled, so it takes qdbus_cast to unpack it into a list.
    const QList<QDBusObjectPath> paths = qdbus_cast<QList<QDBusObjectPath>>(devices.arguments().constFirst());
    for (const QDBusObjectPath &device : paths) {
        // An empty optional differs from every number, so a device that fails to answer is passed
        // over like one of another type or state.
        if (number(bus, device.path(), deviceInterface, QStringLiteral("DeviceType")) != wifiDevice
            || number(bus, device.path(), deviceInterface, QStringLiteral("State")) != activated)
            continue;
        const std::optional<QVariant> name = property(bus, device.path(), deviceInterface, QStringLiteral("Interface"));
        // The first match is only a fallback, and the loop goes on looking for the preferred
        // interface. With wlan0 and wlan1 both activated and wlan1 preferred, `chosen` is first
        // wlan0's path, then wlan1's.
        if (chosen.isEmpty())
            chosen = device.path();
        if (!preferredInterface.isEmpty() && name && name->toString() == preferredInterface) {
            chosen = device.path();
            break;
        }
    }
    if (chosen.isEmpty())
        return Answer::notOnWifi;

    const std::optional<QVariant> point = property(bus, chosen, wirelessInterface, QStringLiteral("ActiveAccessPoint"));
    // D-Bus has no null object path; "/" stands for no access point.
    if (!point || objectPath(*point).isEmpty() || objectPath(*point) == u"/")
        return Answer::notOnWifi;
    const std::optional<uint> wpa = number(bus, objectPath(*point), accessPointInterface, QStringLiteral("WpaFlags"));
    const std::optional<uint> rsn = number(bus, objectPath(*point), accessPointInterface, QStringLiteral("RsnFlags"));
    // Both flags must be known before open can be told from secured: WpaFlags 0 with RsnFlags
    // unread might be either.
    if (!wpa || !rsn)
        return Answer::unknown;
    // No WPA of any kind leaves no password at all, or WEP, which counts as
    // none.
    return *wpa == 0 && *rsn == 0 ? Answer::open : Answer::secured;
}

} // namespace WifiSecurity

NetworkChangeWatch::NetworkChangeWatch(const QDBusConnection &bus, QObject *parent)
    : QObject(parent)
    , m_bus(bus)
{
    if (!m_bus.isConnected())
        return;
    // Every NetworkManager object: the manager's state and primary
    // connection, and each device's active access point.
    m_bus.connect(service, QString(), propertiesInterface, QStringLiteral("PropertiesChanged"), this,
                  SLOT(propertiesChanged()));
}

// Takes none of the signal's arguments, which Qt allows, so changed is emitted whichever property
// it was, including ones that have no bearing on Wi-Fi security.
void NetworkChangeWatch::propertiesChanged()
{
    emit changed();
}
