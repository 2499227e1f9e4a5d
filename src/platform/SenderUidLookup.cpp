#include "SenderUidLookup.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace {

// A daemon that takes longer than this is not going to answer.
constexpr int kLookupTimeoutMs = 5000;

class BusSenderUidLookup : public SenderUidLookup
{
public:
    explicit BusSenderUidLookup(const QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    void lookUp(const QString &busName, QObject *context, Answer answer) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
        call << busName;
        // The watcher belongs to the context, so an answer that comes after
        // the asker is gone reaches nobody.
        auto *watcher = new QDBusPendingCallWatcher(m_bus.asyncCall(call, kLookupTimeoutMs), context);
        QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                         [watcher, answer = std::move(answer)] {
                             watcher->deleteLater();
                             const QDBusPendingReply<uint> reply = *watcher;
                             answer(reply.isValid() ? std::optional<uint>(reply.value()) : std::nullopt);
                         });
    }

private:
    QDBusConnection m_bus;
};

} // namespace

std::unique_ptr<SenderUidLookup> SenderUidLookup::onBus(const QDBusConnection &bus)
{
    return std::make_unique<BusSenderUidLookup>(bus);
}
