/*
 * Takes each value the setting object reports, reduces it to one of three preferences and signals
 * only a real change; the constructor connects before start() can set a reading going.
 */
#include "ColorSchemePortal.h"

#include "PortalSetting.h"

ColorSchemePortal::ColorSchemePortal(QObject *parent)
    : QObject(parent)
    , m_setting(new PortalSetting(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), this))
{
    connect(m_setting, &PortalSetting::valueChanged, this, [this] { setPreference(fromValue(m_setting->value())); });
}

void ColorSchemePortal::start()
{
    m_setting->start();
}

ColorSchemePortal::Preference ColorSchemePortal::fromValue(const QVariant &value)
{
    const QVariant inner = PortalSetting::unwrapped(value);
    // The type is checked first because toLongLong() would also turn the string "1" or a bool into
    // a number, and those must read as none.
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
