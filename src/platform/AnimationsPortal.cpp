#include "AnimationsPortal.h"

#include <QDBusConnection>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>
#include <QDBusVariant>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

// Long enough for a portal that the bus starts on demand.
constexpr int kCallTimeout = 10000;

} // namespace

AnimationsPortal::AnimationsPortal(QObject *parent)
    : QObject(parent)
{
}

void AnimationsPortal::start()
{
    if (m_started)
        return;
    m_started = true;
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected())
        return;
    // Only what the portal itself sends, whoever owns its name at the time.
    bus.connect(kService, kPath, kInterface, QStringLiteral("SettingChanged"), this,
                SLOT(receiveSettingChanged(QDBusMessage)));
    auto *watcher = new QDBusServiceWatcher(kService, bus, QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &AnimationsPortal::read);
    read();
}

void AnimationsPortal::read()
{
    readWith(QStringLiteral("ReadOne"), ++m_generation);
}

void AnimationsPortal::readWith(const QString &method, quint64 generation)
{
    QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kInterface, method);
    call << kNamespace << kKey;
    auto *watcher = new QDBusPendingCallWatcher(QDBusConnection::sessionBus().asyncCall(call, kCallTimeout), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this, [this, watcher, method, generation] {
        watcher->deleteLater();
        if (generation != m_generation)
            return;
        const QDBusMessage reply = watcher->reply();
        if (reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty()) {
            setEnabled(fromValue(reply.arguments().constFirst()));
            return;
        }
        // Older portals only have Read.
        if (method == QLatin1String("ReadOne")
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            readWith(QStringLiteral("Read"), generation);
            return;
        }
        setEnabled(true);
    });
}

void AnimationsPortal::receiveSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kNamespace || arguments[1].toString() != kKey)
        return;
    ++m_generation;
    setEnabled(fromValue(arguments[2]));
}

bool AnimationsPortal::fromValue(const QVariant &value)
{
    QVariant inner = value;
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    return !(inner.typeId() == QMetaType::Bool && !inner.toBool());
}

void AnimationsPortal::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    m_enabled = enabled;
    emit enabledChanged();
}
