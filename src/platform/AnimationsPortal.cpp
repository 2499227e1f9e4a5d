/*
 * Reduces whatever the portal setting reports to one flag and signals only when that flag flips.
 */
#include "AnimationsPortal.h"

#include "PortalSetting.h"

AnimationsPortal::AnimationsPortal(QObject *parent)
    : QObject(parent)
    , m_setting(new PortalSetting(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"),
                                  this))
{
    connect(m_setting, &PortalSetting::valueChanged, this, [this] { setEnabled(fromValue(m_setting->value())); });
}

void AnimationsPortal::start()
{
    m_setting->start();
}

bool AnimationsPortal::fromValue(const QVariant &value)
{
    const QVariant inner = PortalSetting::unwrapped(value);
    // The integer 0 or an invalid value fails the type test, so it yields true.
    return !(inner.typeId() == QMetaType::Bool && !inner.toBool());
}

void AnimationsPortal::setEnabled(bool enabled)
{
    if (m_enabled == enabled)
        return;
    // Stored before the signal, so slots calling enabled() read the new value.
    m_enabled = enabled;
    emit enabledChanged();
}
