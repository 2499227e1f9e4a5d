#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class PortalSetting;

// The desktop's wish for light or dark windows, as the settings portal
// (org.freedesktop.portal.Settings, key "color-scheme" of
// "org.freedesktop.appearance") tells it on the session bus. It is read
// once without blocking and then followed through the portal's change
// signal. Until the portal has answered, and without a portal, the desktop
// has no preference.
class ColorSchemePortal : public QObject
{
    Q_OBJECT

public:
    // The portal's own numbers.
    enum class Preference { none = 0, dark = 1, light = 2 };

    explicit ColorSchemePortal(QObject *parent = nullptr);

    // Listens for changes and asks for the current value; again whenever a
    // portal appears on the bus. Later calls do nothing.
    void start();

    Preference preference() const { return m_preference; }
    // No preference means light.
    bool prefersDark() const { return m_preference == Preference::dark; }

    // The preference a portal's value stands for: 1 and 2, in whatever
    // integer type and however deep in variants; anything else is none.
    static Preference fromValue(const QVariant &value);

signals:
    void preferenceChanged();

private:
    void setPreference(Preference preference);

    PortalSetting *m_setting;
    Preference m_preference = Preference::none;
};
