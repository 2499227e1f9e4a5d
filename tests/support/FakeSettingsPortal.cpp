/*
 * Calls are answered on the bus's thread while the test changes values from its own, so m_mutex
 * guards the values, the call log, the held replies and the holdAnswers flag. handleMessage() logs
 * the method, lets answer() build the reply from the current values, and then either sends it or
 * keeps it for releaseAnswers(). offersReadOne is read without the lock because nothing changes it
 * after construction. Changes reach clients as SettingChanged signals on the same connection,
 * which is why settle() can wait for both by pinging it.
 */
#include "FakeSettingsPortal.h"

#include <QCoreApplication>
#include <QDBusVariant>
#include <QMutexLocker>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

QVariant wrapped(const QVariant &value)
{
    // QDBusVariant is what makes QtDBus send a "v"; a bare 0u would go out as a plain "u", against
    // the declared signature.
    return QVariant::fromValue(QDBusVariant(value));
}
}

namespace {

// A blocking call answers after every message its peer sent before it; what
// those messages set off is queued for the main thread by then.
void pingAndDeliver(const QString &service, const QString &path)
{
    QDBusMessage ping =
        QDBusMessage::createMethodCall(service, path, QStringLiteral("org.freedesktop.DBus.Peer"), QStringLiteral("Ping"));
    QDBusConnection::sessionBus().call(ping, QDBus::Block, 10000);
    // Handlers run by the first pass may queue more work; the second gives that a turn too.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

}

void settleBusDaemon()
{
    pingAndDeliver(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"));
}

void FakeSettingsPortal::settle() const
{
    // The unique name reaches this very connection, whoever owns the well-known name.
    pingAndDeliver(m_bus->baseService(), kPath);
}

FakeSettingsPortal::FakeSettingsPortal(QVariant colorScheme, Options options)
    : m_name(QStringLiteral("fake-settings-portal-%1").arg(++s_made))
    , m_options(options)
    , m_colorScheme(std::move(colorScheme))
{
    // The counter in m_name gives each fake a connection of its own instead of sharing one already
    // open.
    m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name));
    // The object is in place before the name is claimed, so a client that sees the name appear can
    // call at once.
    m_bus->registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
    m_registered = m_bus->registerService(kService);
}

FakeSettingsPortal::~FakeSettingsPortal()
{
    m_bus->unregisterService(kService);
    m_bus->unregisterObject(kPath);
    // The reference is dropped as well as the name, since Qt keeps the connection open while any
    // QDBusConnection still uses it.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(m_name);
}

QStringList FakeSettingsPortal::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

void FakeSettingsPortal::setColorScheme(const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_colorScheme = value;
}

void FakeSettingsPortal::changeColorScheme(const QVariant &value)
{
    // Stored before the signal goes out, so a client that reads again on SettingChanged gets the
    // new value.
    setColorScheme(value);
    changeOther(kNamespace, kKey, value);
}

void FakeSettingsPortal::changeOther(const QString &nameSpace, const QString &key, const QVariant &value)
{
    // Only announces: nothing is stored, so a later read still gives what setSetting() or
    // setColorScheme() last left.
    QDBusMessage signal = QDBusMessage::createSignal(kPath, kInterface, QStringLiteral("SettingChanged"));
    signal << nameSpace << key << wrapped(value);
    m_bus->send(signal);
}

void FakeSettingsPortal::setSetting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    QMutexLocker lock(&m_mutex);
    m_settings.insert({nameSpace, key}, value);
}

void FakeSettingsPortal::changeSetting(const QString &nameSpace, const QString &key, const QVariant &value)
{
    setSetting(nameSpace, key, value);
    changeOther(nameSpace, key, value);
}

void FakeSettingsPortal::releaseAnswers()
{
    QList<QDBusMessage> held;
    {
        QMutexLocker lock(&m_mutex);
        // Taking the list and clearing the flag under one lock means a reply is either in this
        // list or sent directly by handleMessage(), never stranded in m_held. Sending happens
        // after the lock is released.
        held.swap(m_held);
        m_options.holdAnswers = false;
    }
    for (const QDBusMessage &reply : held)
        m_bus->send(reply);
}

QString FakeSettingsPortal::introspect(const QString &) const
{
    QString methods = QStringLiteral(
        "<method name=\"Read\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
        "<arg type=\"v\" direction=\"out\"/></method>");
    // Must agree with the test for known methods in handleMessage().
    if (m_options.offersReadOne)
        methods += QStringLiteral(
            "<method name=\"ReadOne\"><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"v\" direction=\"out\"/></method>");
    return QStringLiteral("<interface name=\"org.freedesktop.portal.Settings\">") + methods
        + QStringLiteral("<signal name=\"SettingChanged\"><arg type=\"s\"/><arg type=\"s\"/><arg type=\"v\"/></signal>"
                         "</interface>");
}

QDBusMessage FakeSettingsPortal::answer(const QDBusMessage &call) const
{
    const QVariantList args = call.arguments();
    // QMutex is not recursive, so callers must not hold m_mutex when they come here.
    QMutexLocker lock(&m_mutex);
    // The colour scheme is answered from m_colorScheme, even if setSetting() stored something
    // under the same pair.
    const bool colorScheme = args.size() == 2 && args[0].toString() == kNamespace && args[1].toString() == kKey;
    // value() yields an empty QVariant for a missing argument, so a call with too few reaches the
    // error below instead of reading past the list.
    const QPair<QString, QString> other{args.value(0).toString(), args.value(1).toString()};
    if (!colorScheme && (args.size() != 2 || !m_settings.contains(other)))
        return call.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"),
                                     QStringLiteral("Requested setting not found"));
    // Read wraps the value in one variant more than ReadOne does.
    const QVariant value = wrapped(colorScheme ? m_colorScheme : m_settings.value(other));
    // For a stored 1u, ReadOne answers a variant holding 1u, and Read a variant holding a variant
    // holding 1u.
    return call.createReply(call.member() == QLatin1String("Read") ? wrapped(value) : value);
}

// Runs on the bus's own thread.
bool FakeSettingsPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    // False leaves the message to QtDBus, which deals with other interfaces such as introspection.
    if (message.interface() != kInterface)
        return false;
    const bool known = message.member() == QLatin1String("Read")
        || (message.member() == QLatin1String("ReadOne") && m_options.offersReadOne);
    {
        QMutexLocker lock(&m_mutex);
        // Logged before the method is judged, so calls() also lists methods that get an error,
        // such as ReadOne on an older portal.
        m_calls << message.member();
    }
    if (!known) {
        connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
                                                 QStringLiteral("No such method ") + message.member()));
        // True means handled; otherwise QtDBus would send an error of its own as well. This error
        // goes out at once even while answers are held.
        return true;
    }
    // A held answer says what the value was when it was asked for.
    const QDBusMessage reply = answer(message);
    {
        QMutexLocker lock(&m_mutex);
        if (m_options.holdAnswers) {
            m_held << reply;
            return true;
        }
    }
    connection.send(reply);
    return true;
}
