/*
 * Records Notify calls and lets a test act as the user who answers them. handleMessage turns each
 * Notify into a Call, gives it an id and replies with that id; a test waits with waitForCalls,
 * reads the record through calls() or last(), and passes the id to click or dismiss, which send
 * the matching signal. The record, the ids and the capabilities are shared between the bus's
 * thread and the test's, so m_mutex guards them.
 */
#pragma once

#include "support/WaitFor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <optional>

namespace FakeNotifications {
inline const QString kService = QStringLiteral("org.freedesktop.Notifications");
inline const QString kPath = QStringLiteral("/org/freedesktop/Notifications");

// A notification server on the test's private session bus, on a connection
// of its own so that calls and signals really cross the bus. It records
// every Notify and can click notifications for the user.
class FakeNotificationServer : public QDBusVirtualObject
{
public:
    // One Notify as it arrived. If the argument count is not eight, only signature and id are
    // filled in and the rest keep their defaults.
    struct Call {
        // The D-Bus types the caller really sent; a correct call gives "susssasa{sv}i".
        QString signature;
        QString appName;
        uint replacesId = 0;
        QString summary;
        QString body;
        QStringList actions;
        QVariantMap hints;
        int timeout = 0;
        uint id = 0;
    };

    explicit FakeNotificationServer(QStringList capabilities = {QStringLiteral("actions"), QStringLiteral("body")})
        : m_name(QStringLiteral("fake-notifications-%1").arg(++s_made))
        , m_capabilities(std::move(capabilities))
    {
        m_bus.emplace(QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_name));
        // SingleNode answers for this one path and none below it.
        m_bus->registerVirtualObject(kPath, this, QDBusConnection::SingleNode);
        m_registered = m_bus->registerService(kService);
    }

    ~FakeNotificationServer() override
    {
        m_bus->unregisterService(kService);
        m_bus->unregisterObject(kPath);
        // Dropped before disconnectFromBus, which closes the connection only when no reference to
        // it remains.
        m_bus.reset();
        QDBusConnection::disconnectFromBus(m_name);
    }

    bool registered() const { return m_registered; }

    // Returns a copy made under the lock, so a test can walk it while further calls come in.
    QList<Call> calls() const
    {
        QMutexLocker lock(&m_mutex);
        return m_calls;
    }
    bool waitForCalls(qsizetype count) const
    {
        // Takes the lock anew for each check and lets it go in between, so handleMessage can add
        // calls during the wait. More calls than asked for also count as success.
        return waitUntil([&] { return calls().size() >= count; });
    }
    // Needs at least one recorded call, so wait for it first.
    Call last() const { return calls().last(); }

    void setCapabilities(const QStringList &capabilities)
    {
        QMutexLocker lock(&m_mutex);
        m_capabilities = capabilities;
    }

    // The id is not checked against those handed out, so a test can also send a click for a
    // foreign notification. Nothing is closed by it: NotificationClosed comes only from dismiss.
    void click(uint id, const QString &action)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("ActionInvoked"));
        signal << id << action;
        m_bus->send(signal);
    }
    void dismiss(uint id)
    {
        QDBusMessage signal =
            QDBusMessage::createSignal(kPath, kService, QStringLiteral("NotificationClosed"));
        // Reason 2 is the specification's code for a notification dismissed by the user. The cast
        // keeps the signature at two unsigned integers.
        signal << id << uint(2);
        m_bus->send(signal);
    }

    QString introspect(const QString &) const override
    {
        // Clients that introspect, such as QDBusInterface, take the signatures from here, so the
        // argument order has to agree with what handleMessage reads.
        return QStringLiteral(
            "<interface name=\"org.freedesktop.Notifications\">"
            "<method name=\"GetCapabilities\"><arg type=\"as\" direction=\"out\"/></method>"
            "<method name=\"Notify\"><arg type=\"s\" direction=\"in\"/><arg type=\"u\" direction=\"in\"/>"
            "<arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/><arg type=\"s\" direction=\"in\"/>"
            "<arg type=\"as\" direction=\"in\"/><arg type=\"a{sv}\" direction=\"in\"/>"
            "<arg type=\"i\" direction=\"in\"/><arg type=\"u\" direction=\"out\"/></method>"
            "<method name=\"CloseNotification\"><arg type=\"u\" direction=\"in\"/></method>"
            "<signal name=\"ActionInvoked\"><arg type=\"u\"/><arg type=\"s\"/></signal>"
            "<signal name=\"NotificationClosed\"><arg type=\"u\"/><arg type=\"u\"/></signal>"
            "</interface>");
    }

    // Runs on the bus's own thread.
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Other interfaces, introspection among them, are left to Qt.
        if (message.interface() != kService)
            return false;
        QMutexLocker lock(&m_mutex);
        if (message.member() == QLatin1String("GetCapabilities")) {
            connection.send(message.createReply(QVariant(m_capabilities)));
            return true;
        }
        if (message.member() == QLatin1String("CloseNotification")) {
            // Only acknowledged: the id stays in m_ids and can still be replaced, and no
            // NotificationClosed follows.
            connection.send(message.createReply());
            return true;
        }
        if (message.member() != QLatin1String("Notify"))
            return false;

        const QVariantList args = message.arguments();
        Call call;
        call.signature = message.signature();
        if (args.size() == 8) {
            call.appName = args[0].toString();
            call.replacesId = args[1].toUInt();
            call.summary = args[3].toString();
            call.body = args[4].toString();
            // A string list may arrive already converted or still as a raw QDBusArgument, and each
            // needs its own way out.
            call.actions = args[5].canConvert<QDBusArgument>() ? qdbus_cast<QStringList>(args[5]) : args[5].toStringList();
            call.hints = qdbus_cast<QVariantMap>(args[6]);
            call.timeout = args[7].toInt();
        }
        // Like real servers: a known id is replaced in place, anything else
        // gets a new one.
        call.id = call.replacesId != 0 && m_ids.contains(call.replacesId) ? call.replacesId : ++m_nextId;
        m_ids.insert(call.id);
        // A replacement is appended like any other call, so the list is a history and not the set
        // of visible notifications. It is recorded before the reply, so a caller holding its id
        // finds the call here.
        m_calls << call;
        connection.send(message.createReply(QVariant::fromValue(call.id)));
        return true;
    }

private:
    static inline int s_made = 0;
    QString m_name;
    std::optional<QDBusConnection> m_bus;
    bool m_registered = false;
    mutable QMutex m_mutex;
    QStringList m_capabilities;
    QList<Call> m_calls;
    QSet<uint> m_ids;
    // Raised before use: the first notification gets 41, a second replacing 41 keeps 41, and one
    // replacing an unknown 99 gets 42.
    uint m_nextId = 40;
};

} // namespace FakeNotifications

using FakeNotifications::FakeNotificationServer;
