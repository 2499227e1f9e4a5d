#pragma once

#include <QObject>
#include <QString>
#include <QVariant>

class PortalSetting;

// Whether the desktop wants animations, as the settings portal
// (org.freedesktop.portal.Settings, key "enable-animations" of
// "org.gnome.desktop.interface") tells it on the session bus: the user's
// "reduce motion" wish. It is read once without blocking and then followed
// through the portal's change signal. Until the portal has answered, and
// without a portal or the key, animations are on.
class AnimationsPortal : public QObject
{
    Q_OBJECT

public:
    explicit AnimationsPortal(QObject *parent = nullptr);

    // Listens for changes and asks for the current value; again whenever a
    // portal appears on the bus. Later calls do nothing.
    void start();

    bool enabled() const { return m_enabled; }

    // What a portal's value says: false only for a Boolean false, however
    // deep in variants; anything else leaves animations on.
    static bool fromValue(const QVariant &value);

signals:
    void enabledChanged();

private:
    void setEnabled(bool enabled);

    PortalSetting *m_setting;
    bool m_enabled = true;
};
