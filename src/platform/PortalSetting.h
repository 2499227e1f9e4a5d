#pragma once

#include <QDBusMessage>
#include <QObject>
#include <QString>
#include <QVariant>

// One key of the desktop's settings portal (org.freedesktop.portal.Settings
// on the session bus), read once without blocking and then followed through
// the portal's change signal, and read again whenever a portal appears.
class PortalSetting : public QObject
{
    Q_OBJECT

public:
    PortalSetting(const QString &settingNamespace, const QString &key, QObject *parent = nullptr);

    // Listens for changes and asks for the current value. Later calls do
    // nothing.
    void start();

    // What the portal last said, its variants unwrapped; invalid until it
    // has answered, and without a portal or the key.
    QVariant value() const { return m_value; }

    // The value inside the variants the portal wraps it in (Read answers a
    // variant holding a variant); a few levels are enough for any portal.
    static QVariant unwrapped(const QVariant &value);

signals:
    void valueChanged();

private slots:
    void receiveSettingChanged(const QDBusMessage &message);

private:
    void read();
    void readWith(const QString &method, quint64 generation);
    void setValue(const QVariant &value);

    QString m_namespace;
    QString m_key;
    QVariant m_value;
    bool m_started = false;
    // Counts what the portal said and the reads begun, so that an answer to
    // a read that a change signal has overtaken is dropped.
    quint64 m_generation = 0;
};
