#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QList>
#include <QMap>
#include <QPair>
#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

// Returns once the application's bus connection has handled everything the
// bus daemon sent it so far, such as its answer that a service is missing.
void settleBusDaemon();

// The desktop's settings portal on the test's private session bus, on a
// connection of its own so that calls and signals really cross the bus. It
// answers Read (and ReadOne, unless told to be an older portal) for the
// colour scheme, and sends SettingChanged when the test changes it.
class FakeSettingsPortal : public QDBusVirtualObject
{
public:
    struct Options {
        // Older portals have only Read.
        bool offersReadOne = true;
        // Answers are held, with the value of the moment they were asked
        // for, until releaseAnswers(); later ones are sent at once.
        bool holdAnswers = false;
    };

    explicit FakeSettingsPortal(QVariant colorScheme, Options options);
    explicit FakeSettingsPortal(QVariant colorScheme = QVariant::fromValue(0u))
        : FakeSettingsPortal(std::move(colorScheme), Options{})
    {
    }
    ~FakeSettingsPortal() override;

    bool registered() const { return m_registered; }
    // The methods called so far, in order.
    QStringList calls() const;
    // Changes the value without telling anybody.
    void setColorScheme(const QVariant &value);
    // Changes the value and sends SettingChanged, as the portal does when
    // the user switches the desktop's style.
    void changeColorScheme(const QVariant &value);
    // Sends SettingChanged for another key.
    void changeOther(const QString &nameSpace, const QString &key, const QVariant &value);
    // Answers reads of another key with `value`; changeSetting also sends
    // SettingChanged for it.
    void setSetting(const QString &nameSpace, const QString &key, const QVariant &value);
    void changeSetting(const QString &nameSpace, const QString &key, const QVariant &value);
    void releaseAnswers();
    // Returns once the application's bus connection has handled everything
    // the portal sent it so far: answers and signals.
    void settle() const;

    QString introspect(const QString &path) const override;
    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override;

private:
    QDBusMessage answer(const QDBusMessage &call) const;

    static inline int s_made = 0;
    QString m_name;
    std::optional<QDBusConnection> m_bus;
    bool m_registered = false;
    Options m_options;
    mutable QMutex m_mutex;
    QVariant m_colorScheme;
    QMap<QPair<QString, QString>, QVariant> m_settings;
    QStringList m_calls;
    QList<QDBusMessage> m_held;
};
