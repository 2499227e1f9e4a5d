#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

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

private slots:
    void receiveSettingChanged(const QDBusMessage &message);

private:
    void read();
    void readWith(const QString &method, quint64 generation);
    void setEnabled(bool enabled);

    bool m_enabled = true;
    bool m_started = false;
    // An answer to a read that a change signal has overtaken is dropped.
    quint64 m_generation = 0;
};
