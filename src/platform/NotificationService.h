#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QList>
#include <QVariantList>
#include <QVariantMap>

#include <functional>
#include <optional>

// The desktop's notification server. Everything in Imlet posts through this
// interface, so a test can put a server of its own in its place. Calls never
// block: answers come back through the callbacks, on the thread that made
// the call.
class NotificationService : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    // The server's id of the posted notification; nothing when there is no
    // server or it refused.
    using NotifyReply = std::function<void(std::optional<uint> id)>;
    using CapabilitiesReply = std::function<void(std::optional<QStringList> capabilities)>;

    // `summary` and `body` are plain text: the service makes sure that a
    // server which reads markup in the body shows them as they stand.
    // `actions` alternates identifiers and button titles; `timeout` is in
    // milliseconds, -1 for the server's choice.
    virtual void notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                        const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout,
                        NotifyReply reply) = 0;
    virtual void close(uint id) = 0;
    virtual void capabilities(CapabilitiesReply reply) = 0;

signals:
    // The user clicked the notification ("default") or one of its buttons.
    // Servers may tell every client about every notification, so receivers
    // act only on ids they posted themselves.
    void actionInvoked(uint id, const QString &actionKey);
    void notificationClosed(uint id, uint reason);
};

// org.freedesktop.Notifications on the session bus. Without a session bus or
// a server on it, every notify answers nothing.
class DBusNotificationService final : public NotificationService
{
    Q_OBJECT

public:
    explicit DBusNotificationService(QObject *parent = nullptr);

    void notify(const QString &appName, uint replacesId, const QString &icon, const QString &summary,
                const QString &body, const QStringList &actions, const QVariantMap &hints, int timeout,
                NotifyReply reply) override;
    void close(uint id) override;
    void capabilities(CapabilitiesReply reply) override;

private slots:
    void receiveActionInvoked(uint id, const QString &actionKey);
    void receiveNotificationClosed(uint id, uint reason);

private:
    struct Request {
        QVariantList arguments; // Notify's, with the body still plain text
        NotifyReply reply;
    };
    void sendNext();
    void finish(const NotifyReply &reply, std::optional<uint> id);

    // One request at a time, so that notifications reach the server in the
    // order they were posted.
    QList<Request> m_queue;
    bool m_sending = false;
};
