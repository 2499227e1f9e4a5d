#include "NotificationService.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

const QString kService = QStringLiteral("org.freedesktop.Notifications");
const QString kPath = QStringLiteral("/org/freedesktop/Notifications");
const QString kInterface = QStringLiteral("org.freedesktop.Notifications");

// Long enough for a server that is started on demand by the first call.
constexpr int kCallTimeout = 10000;

QDBusMessage methodCall(const QString &method)
{
    return QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
}

// Runs `done` with the reply once it arrives, on the calling thread.
void whenAnswered(QObject *context, const QDBusPendingCall &call,
                  std::function<void(const QDBusPendingCall &)> done)
{
    auto *watcher = new QDBusPendingCallWatcher(call, context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [watcher, done = std::move(done)] {
                         watcher->deleteLater();
                         done(*watcher);
                     });
}

} // namespace

DBusNotificationService::DBusNotificationService(QObject *parent)
    : NotificationService(parent)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Naming the service makes the bus deliver only what its owner sends, so
    // another client cannot click our notifications for the user.
    bus.connect(kService, kPath, kInterface, QStringLiteral("ActionInvoked"), this,
                SLOT(receiveActionInvoked(uint, QString)));
    bus.connect(kService, kPath, kInterface, QStringLiteral("NotificationClosed"), this,
                SLOT(receiveNotificationClosed(uint, uint)));
}

void DBusNotificationService::notify(const QString &appName, uint replacesId, const QString &icon,
                                     const QString &summary, const QString &body, const QStringList &actions,
                                     const QVariantMap &hints, int timeout, NotifyReply reply)
{
    m_queue.append(Request{{appName, replacesId, icon, summary, body, actions, hints, timeout}, std::move(reply)});
    if (!m_sending)
        sendNext();
}

void DBusNotificationService::sendNext()
{
    if (m_queue.isEmpty())
        return;
    m_sending = true;
    // The server's capabilities are asked each time: the server may have
    // been replaced by another since the last notification.
    capabilities([this](const std::optional<QStringList> &capabilities) {
        Request request = m_queue.takeFirst();
        if (!capabilities) {
            finish(request.reply, std::nullopt);
            return;
        }
        // A server that reads markup would take a program's "<" or "&" as
        // tags and entities (and load pictures named in <img>), so the body
        // is escaped for such a server only; any other would show the
        // escapes as typed.
        constexpr int bodyIndex = 4;
        if (capabilities->contains(QStringLiteral("body-markup")))
            request.arguments[bodyIndex] = request.arguments[bodyIndex].toString().toHtmlEscaped();
        QDBusMessage call = methodCall(QStringLiteral("Notify"));
        call.setArguments(request.arguments);
        whenAnswered(this, QDBusConnection::sessionBus().asyncCall(call, kCallTimeout),
                     [this, reply = request.reply](const QDBusPendingCall &answered) {
                         const QDBusPendingReply<uint> id = answered;
                         finish(reply, id.isError() || !id.isValid() ? std::nullopt : std::optional<uint>(id.value()));
                     });
    });
}

void DBusNotificationService::finish(const NotifyReply &reply, std::optional<uint> id)
{
    if (reply)
        reply(id);
    m_sending = false;
    sendNext();
}

void DBusNotificationService::close(uint id)
{
    QDBusMessage call = methodCall(QStringLiteral("CloseNotification"));
    call << id;
    QDBusConnection::sessionBus().asyncCall(call, kCallTimeout);
}

void DBusNotificationService::capabilities(CapabilitiesReply reply)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected()) {
        reply(std::nullopt);
        return;
    }
    whenAnswered(this, bus.asyncCall(methodCall(QStringLiteral("GetCapabilities")), kCallTimeout),
                 [reply = std::move(reply)](const QDBusPendingCall &answered) {
                     const QDBusPendingReply<QStringList> list = answered;
                     if (list.isError() || !list.isValid())
                         reply(std::nullopt);
                     else
                         reply(list.value());
                 });
}

void DBusNotificationService::receiveActionInvoked(uint id, const QString &actionKey)
{
    emit actionInvoked(id, actionKey);
}

void DBusNotificationService::receiveNotificationClosed(uint id, uint reason)
{
    emit notificationClosed(id, reason);
}
