#include "PortalSetting.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");

// Long enough for a portal that the bus starts on demand.
constexpr int kCallTimeout = 10000;

}

PortalSetting::PortalSetting(const QString &settingNamespace, const QString &key, QObject *parent)
    : QObject(parent)
    , m_namespace(settingNamespace)
    , m_key(key)
{
}

void PortalSetting::start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Naming the service makes the bus deliver only what the portal itself
    // sends, from whichever process owns its name at the time.
    // The slot takes the whole message: one naming QDBusVariant would only
    // connect once something had registered that type by name.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(receiveSettingChanged(QDBusMessage)));
    auto *watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &PortalSetting::read);
    read();
}

void PortalSetting::read()
{
    readWith(QStringLiteral("ReadOne"), ++m_generation);
}

void PortalSetting::readWith(const QString &method, quint64 generation)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << m_namespace << m_key;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            setValue(unwrapped(reply.arguments().constFirst()));
            return;
        }
        // ReadOne came with version 2 of the interface; older portals only
        // have Read, which wraps the value in one more variant.
        if (method == QLatin1String("ReadOne")
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            readWith(QStringLiteral("Read"), generation);
            return;
        }
        setValue(QVariant());
    });
}

void PortalSetting::receiveSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != m_namespace || arguments[1].toString() != m_key)
        return;
    ++m_generation;
    setValue(unwrapped(arguments[2]));
}

QVariant PortalSetting::unwrapped(const QVariant &value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    return inner;
}

void PortalSetting::setValue(const QVariant &value)
{
    // Compared with its type, so 1 and true are not the same answer.
    if (m_value.metaType() == value.metaType() && m_value == value)
        return;
    m_value = value;
    emit valueChanged();
}
