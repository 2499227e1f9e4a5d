#include "SenderUidLookup.h"

#include <QDBusConnection>
#include <QDBusMessage>

namespace {

class BusSenderUidLookup : public SenderUidLookup
{
public:
    explicit BusSenderUidLookup(const QDBusConnection &bus)
        : m_bus(bus)
    {
    }

    std::optional<uint> uidOf(const QString &busName) override
    {
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
            QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetConnectionUnixUser"));
        call << busName;
        // No event loop runs while the daemon answers, so nothing else is
        // handled in the middle of deciding about a message.
        const QDBusMessage reply = m_bus.call(call, QDBus::Block, 5000);
        if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().size() != 1)
            return std::nullopt;
        const QVariant uid = reply.arguments().constFirst();
        if (uid.typeId() != QMetaType::UInt)
            return std::nullopt;
        return uid.toUInt();
    }

private:
    QDBusConnection m_bus;
};

} // namespace

std::unique_ptr<SenderUidLookup> SenderUidLookup::onBus(const QDBusConnection &bus)
{
    return std::make_unique<BusSenderUidLookup>(bus);
}
