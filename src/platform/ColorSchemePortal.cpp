#include "ColorSchemePortal.h"

#include <QDBusConnection>
#include <QDBusVariant>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusServiceWatcher>

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kInterface = QStringLiteral("org.freedesktop.portal.Settings");
const QString kNamespace = QStringLiteral("org.freedesktop.appearance");
const QString kKey = QStringLiteral("color-scheme");

// Long enough for a portal that the bus starts on demand.
constexpr int kCallTimeout = 10000;

}

ColorSchemePortal::ColorSchemePortal(QObject *parent)
    : QObject(parent)
{
}

void ColorSchemePortal::start()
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
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &ColorSchemePortal::read);
    read();
}

void ColorSchemePortal::read()
{
    readWith(QStringLiteral("ReadOne"), ++m_generation);
}

void ColorSchemePortal::readWith(const QString &method, quint64 generation)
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
            setPreference(fromValue(reply.arguments().constFirst()));
            return;
        }
        // ReadOne came with version 2 of the interface; older portals only
        // have Read, which wraps the value in one more variant.
        if (method == QLatin1String("ReadOne")
            && reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.UnknownMethod")) {
            readWith(QStringLiteral("Read"), generation);
            return;
        }
        setPreference(Preference::none);
    });
}

void ColorSchemePortal::receiveSettingChanged(const QDBusMessage &message)
{
    const QVariantList arguments = message.arguments();
    if (arguments.size() != 3 || arguments[0].toString() != kNamespace || arguments[1].toString() != kKey)
        return;
    ++m_generation;
    setPreference(fromValue(arguments[2]));
}

ColorSchemePortal::Preference ColorSchemePortal::fromValue(const QVariant &value)
{
    QVariant inner = value;
    // A variant holding a variant holding the number is what Read answers;
    // a few levels are enough for any portal.
    for (int depth = 0; depth < 4 && inner.metaType() == QMetaType::fromType<QDBusVariant>(); ++depth)
        inner = inner.value<QDBusVariant>().variant();
    switch (inner.typeId()) {
    case QMetaType::UInt:
    case QMetaType::Int:
    case QMetaType::UChar:
    case QMetaType::UShort:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        break;
    default:
        return Preference::none;
    }
    switch (inner.toLongLong()) {
    case 1: return Preference::dark;
    case 2: return Preference::light;
    default: return Preference::none;
    }
}

void ColorSchemePortal::setPreference(Preference preference)
{
    if (m_preference == preference)
        return;
    m_preference = preference;
    emit preferenceChanged();
}
