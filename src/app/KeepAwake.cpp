/*
 * Decides from a manual choice, a stored setting and the presence of runs whether a sleep
 * inhibitor is held. A change to one of the three ends in update(), which applies the rule and
 * then reads the outcome back through followInhibitor(), since asking for the inhibitor is not the
 * same as holding it. Changes to the choice and to the held state go through publishing(), which
 * compares isActiveForApps before and after them. shared() makes the one object that create()
 * hands to QML.
 */
#include "KeepAwake.h"

#include "Defaults.h"
#include "DesktopSleepInhibitor.h"
#include "QtWatchTimer.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QJSEngine>

#include <algorithm>

KeepAwake::KeepAwake(SleepInhibitor &inhibitor, Defaults &defaults, Clock now, WatchTimerMaker timers,
                     QObject *parent)
    : QObject(parent)
    , m_inhibitor(inhibitor)
    , m_defaults(defaults)
    , m_now(std::move(now))
    , m_timers(std::move(timers))
{
    connect(&m_inhibitor, &SleepInhibitor::heldChanged, this, &KeepAwake::followInhibitor);
    // The settings switch only writes the setting; the rule follows it here,
    // whichever window or program changed it in this process.
    connect(&m_defaults, &Defaults::valueChanged, this, [this](const QString &key) {
        if (key != whileRunningKey)
            return;
        emit whileRunningChanged();
        update();
    });
}

KeepAwake::~KeepAwake() = default;

KeepAwake &KeepAwake::shared()
{
    // Never deleted: the inhibitor is the process's until it ends, and the
    // bus connections must not be torn down after the application object.
    static KeepAwake *const keepAwake = [] {
        auto *inhibitor = new DesktopSleepInhibitor(QDBusConnection::sessionBus(), QDBusConnection::systemBus(),
                                                    QString(reason));
        auto *made = new KeepAwake(*inhibitor, Defaults::shared(), [] { return QDateTime::currentDateTimeUtc(); },
                                   QtWatchTimer::maker());
        // Both objects were just made on the calling thread, the one thread that may move them.
        // After the move their events are handled on the application's thread, even when the first
        // call came from another.
        if (QCoreApplication *app = QCoreApplication::instance()) {
            inhibitor->moveToThread(app->thread());
            made->moveToThread(app->thread());
        }
        return made;
    }();
    return *keepAwake;
}

KeepAwake *KeepAwake::create(QQmlEngine *, QJSEngine *)
{
    KeepAwake *keepAwake = &shared();
    // Without this the engine would own the singleton it is handed and delete it at shutdown,
    // while shared() goes on returning it.
    QJSEngine::setObjectOwnership(keepAwake, QJSEngine::CppOwnership);
    return keepAwake;
}

QDateTime KeepAwake::manualUntil() const
{
    return m_manual.mode == Mode::until ? m_manual.date : QDateTime();
}

bool KeepAwake::manualIsActive() const
{
    switch (m_manual.mode) {
    case Mode::until:
        return m_manual.date > m_now();
    case Mode::off:
        return false;
    case Mode::indefinitely:
        return true;
    }
    return false;
}

bool KeepAwake::whileRunning() const
{
    return m_defaults.boolValue(QString(whileRunningKey)).value_or(true);
}

void KeepAwake::setManual(const Manual &manual)
{
    publishing([&] {
        // Compared before the assignment: the same choice made again sends no signal, but still
        // restarts the timer and tries the inhibitor again.
        const bool changed = !(manual == m_manual);
        m_manual = manual;
        m_expiry.reset();
        if (manual.mode == Mode::until) {
            // A date five seconds past gives -5000, raised to 0, so the choice still ends through
            // the timer; one ten minutes ahead gives 600000.
            const qint64 left = std::max<qint64>(0, m_now().msecsTo(manual.date));
            m_expiry = m_timers();
            m_expiry->setCallback([this] { expire(); });
            m_expiry->start(std::chrono::milliseconds(left), false);
        }
        if (changed)
            emit manualChanged();
        update();
    });
}

void KeepAwake::keepAwakeFor(int seconds)
{
    setManual(Manual::until(m_now().addSecs(seconds)));
}

void KeepAwake::keepAwakeIndefinitely()
{
    setManual(Manual::indefinitely());
}

void KeepAwake::turnOff()
{
    setManual(Manual::off());
}

void KeepAwake::setAppsRunning(bool running)
{
    if (running == m_appsRunning)
        return;
    m_appsRunning = running;
    emit appsRunningChanged();
    update();
}

void KeepAwake::update()
{
    // With the manual choice off and the setting never written, whileRunning() is true, so a
    // single run is enough to hold.
    if (manualIsActive() || (whileRunning() && m_appsRunning))
        m_inhibitor.hold();
    else
        m_inhibitor.release();
    followInhibitor();
}

void KeepAwake::follow(RegistryStore *store)
{
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (!store)
        return;
    const auto report = [this] {
        if (m_store)
            setAppsRunning(!m_store->runningRuns().isEmpty());
    };
    connect(store, &RegistryStore::runsChanged, this, report);
    connect(store, &RegistryStore::runChanged, this, report);
    // The signals tell only of later changes, so the runs the store already has are looked at once
    // here.
    report();
}

void KeepAwake::expire()
{
    // The spent timer stays until the next choice replaces it: it is the
    // one calling.
    publishing([&] {
        m_manual = Manual::off();
        emit manualChanged();
        update();
    });
}

void KeepAwake::followInhibitor()
{
    publishing([&] {
        if (m_inhibitor.isHeld() == m_isActive)
            return;
        m_isActive = m_inhibitor.isHeld();
        emit isActiveChanged();
    });
}

void KeepAwake::publishing(const std::function<void()> &change)
{
    // A nested call, as from setManual() through update() to followInhibitor(), only runs its
    // change. The outermost one does the comparing, so one choice gives at most one
    // isActiveForAppsChanged.
    if (m_publishing) {
        change();
        return;
    }
    m_publishing = true;
    const bool forApps = isActiveForApps();
    change();
    m_publishing = false;
    if (isActiveForApps() != forApps)
        emit isActiveForAppsChanged();
}
