#pragma once

#include "WatchTimer.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>

class Defaults;
class QJSEngine;
class QQmlEngine;
class RegistryStore;
class SleepInhibitor;

// Keeps the computer from suspending while imlets run, when the user allows
// it ("keepAwakeWhileRunning", on unless set to false), and while the user
// has switched keep-awake on by hand, for a while or until further notice.
// One object for the whole application, on the main thread; the tray
// panel's keep-awake row reads it and the settings switch is followed
// through the user's settings.
class KeepAwake : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(Mode manual READ manualMode NOTIFY manualChanged)
    // The end of an "until" choice; invalid for the others.
    Q_PROPERTY(QDateTime manualUntil READ manualUntil NOTIFY manualChanged)
    Q_PROPERTY(bool manualIsActive READ manualIsActive NOTIFY manualChanged)
    Q_PROPERTY(bool isActive READ isActive NOTIFY isActiveChanged)
    Q_PROPERTY(bool isActiveForApps READ isActiveForApps NOTIFY isActiveForAppsChanged)
    Q_PROPERTY(bool appsRunning READ appsRunning NOTIFY appsRunningChanged)
    Q_PROPERTY(bool whileRunning READ whileRunning NOTIFY whileRunningChanged)

public:
    enum class Mode { until, off, indefinitely };
    Q_ENUM(Mode)

    struct Manual {
        Mode mode = Mode::off;
        QDateTime date; // for `until` only

        static Manual off() { return {}; }
        static Manual indefinitely() { return {Mode::indefinitely, {}}; }
        static Manual until(const QDateTime &date) { return {Mode::until, date}; }
        bool operator==(const Manual &other) const
        {
            return mode == other.mode && (mode != Mode::until || date == other.date);
        }
    };

    static constexpr QLatin1StringView whileRunningKey{"keepAwakeWhileRunning"};
    // What the desktop's power settings and `systemd-inhibit --list` show.
    static constexpr QLatin1StringView reason{"Imlet is keeping this computer awake"};

    using Clock = std::function<QDateTime()>;

    // Takes the inhibitor through `inhibitor`, which it does not own; times
    // a manual choice with `now` and timers from `timers`.
    KeepAwake(SleepInhibitor &inhibitor, Defaults &defaults, Clock now, WatchTimerMaker timers,
              QObject *parent = nullptr);
    ~KeepAwake() override;

    // Made on first use over the desktop's inhibitor and kept for the life of
    // the process; the inhibitor ends with the process.
    static KeepAwake &shared();
    static KeepAwake *create(QQmlEngine *, QJSEngine *);

    const Manual &manual() const { return m_manual; }
    Mode manualMode() const { return m_manual.mode; }
    QDateTime manualUntil() const;
    // The manual choice alone keeps the computer awake now; an "until" date
    // that has passed does not, even before its timer has run out.
    bool manualIsActive() const;
    // The inhibitor is held, which follows the desktop's answer.
    bool isActive() const { return m_isActive; }
    // Held only because imlets run.
    bool isActiveForApps() const { return m_isActive && !manualIsActive(); }
    bool appsRunning() const { return m_appsRunning; }
    bool whileRunning() const;

    void setManual(const Manual &manual);
    // The panel's choices: for a number of seconds from now, until turned
    // off, and off.
    Q_INVOKABLE void keepAwakeFor(int seconds);
    Q_INVOKABLE void keepAwakeIndefinitely();
    Q_INVOKABLE void turnOff();

    void setAppsRunning(bool running);
    // Takes or gives up the inhibitor as the choice, the setting and the runs
    // say; another try after the desktop refused.
    Q_INVOKABLE void update();

    // Tells whether imlets run after every change of the store's runs.
    void follow(RegistryStore *store);

signals:
    void manualChanged();
    void isActiveChanged();
    void isActiveForAppsChanged();
    void appsRunningChanged();
    void whileRunningChanged();

private:
    void expire();
    void followInhibitor();
    // Runs `change` and announces what it changed of the derived values.
    void publishing(const std::function<void()> &change);

    SleepInhibitor &m_inhibitor;
    Defaults &m_defaults;
    Clock m_now;
    WatchTimerMaker m_timers;
    Manual m_manual;
    bool m_isActive = false;
    bool m_appsRunning = false;
    std::unique_ptr<WatchTimer> m_expiry;
    bool m_publishing = false;
    QPointer<RegistryStore> m_store;
};
