/*
 * Serves Inhibit and Close over D-Bus and keeps a record a test can read. Messages reach
 * handleMessage, which logs each well-formed Inhibit in m_calls and either refuses it or adds a
 * fresh request path to m_open; Close on that path takes it out again. m_mutex guards this record,
 * since calls() and held() may run while a message is being handled.
 */
#include "FakeInhibitPortal.h"

#include <QDBusArgument>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QMutexLocker>
#include <QVariantMap>

namespace {
const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInhibit = QStringLiteral("org.freedesktop.portal.Inhibit");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");
}

FakeInhibitPortal::FakeInhibitPortal(bool refuses)
    : m_name(QStringLiteral("fake-inhibit-portal-%1").arg(++s_made))
    , m_refuses(refuses)
{
    m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name));
    // The request objects live below the portal's own path.
    m_bus->registerVirtualObject(kPath, this, QDBusConnection::SubPath);
    // Claimed last, so a client that sees the name finds the objects in place; false if the name
    // could not be had.
    m_registered = m_bus->registerService(kService);
}

FakeInhibitPortal::~FakeInhibitPortal()
{
    m_bus->unregisterService(kService);
    m_bus->unregisterObject(kPath);
    // disconnectFromBus closes the connection only once no QDBusConnection refers to it, so this
    // reference goes first.
    m_bus.reset();
    QDBusConnection::disconnectFromBus(m_name);
}

QStringList FakeInhibitPortal::calls() const
{
    QMutexLocker lock(&m_mutex);
    return m_calls;
}

int FakeInhibitPortal::held() const
{
    QMutexLocker lock(&m_mutex);
    return int(m_open.size());
}

QString FakeInhibitPortal::introspect(const QString &) const
{
    return {};
}

bool FakeInhibitPortal::handleMessage(const QDBusMessage &message, const QDBusConnection &connection)
{
    QMutexLocker lock(&m_mutex);
    if (message.path() == kPath && message.interface() == kInhibit && message.member() == QLatin1String("Inhibit")) {
        const QVariantList arguments = message.arguments();
        if (arguments.size() != 3) {
            connection.send(message.createErrorReply(QDBusError::InvalidArgs, QStringLiteral("three arguments")));
            return true;
        }
        const QVariantMap options = qdbus_cast<QVariantMap>(arguments.at(2));
        // Logged before the refusal, so refused calls count too: flags 8 with reason "Playing"
        // becomes "8|Playing".
        m_calls << QStringLiteral("%1|%2").arg(arguments.at(1).toUInt()).arg(options.value("reason").toString());
        if (m_refuses) {
            connection.send(message.createErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotAllowed"),
                                                     QStringLiteral("Inhibiting is not allowed")));
            return true;
        }
        // The counter never goes back, so a closed handle is not reused: the first ends in
        // /request/1, the next in /request/2.
        const QString handle = kPath + QStringLiteral("/request/%1").arg(++m_handedOut);
        m_open.insert(handle);
        connection.send(message.createReply(QVariant::fromValue(QDBusObjectPath(handle))));
        return true;
    }
    // remove() succeeds only for an open handle, so a second Close falls through as unhandled.
    if (message.interface() == kRequest && message.member() == QLatin1String("Close")
        && m_open.remove(message.path())) {
        connection.send(message.createReply());
        return true;
    }
    return false;
}
