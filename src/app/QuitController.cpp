/*
 * Carries out quits and the switch to and from background mode. requestQuit leaves at once when
 * nothing runs; otherwise it follows the stored choice or opens the alert, which reports back to
 * answer. Stops by stored choice, by answer and by session end meet in stopAllAndQuit, which quits
 * once the store reports back. m_asking spans the alert and m_quitting the stop; the latter is
 * never reset.
 */
#include "QuitController.h"

#include "AppWindows.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "RegistryStore.h"

#include <QCoreApplication>
#include <QSystemTrayIcon>

QuitController::QuitController(RegistryStore &store, QuitAlert &alert, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_store(store)
    , m_alert(alert)
    , m_hooks(std::move(hooks))
{
    // A hook left empty gets its default here, so the other methods call the hooks without testing
    // them.
    if (!m_hooks.hideWindows)
        m_hooks.hideWindows = [] { AppWindows::shared().hideAll(); };
    if (!m_hooks.quit)
        m_hooks.quit = [] { QCoreApplication::quit(); };
    if (!m_hooks.trayAvailable)
        m_hooks.trayAvailable = [] { return QSystemTrayIcon::isSystemTrayAvailable(); };
}

bool QuitController::inBackground()
{
    return Defaults::shared().boolValue(QString(inBackgroundKey)).value_or(false);
}

void QuitController::requestQuit(Source source)
{
    // One question and one stop at a time; a second request while either is
    // under way adds nothing.
    if (m_quitting || m_asking)
        return;
    const QList<ManagedRun *> running = m_store.runningRuns();
    if (running.isEmpty()) {
        m_hooks.quit();
        return;
    }

    // The tray is consulted only once the source and the current mode both allow the background.
    const bool backgroundOffered = source != Source::panel && !inBackground() && m_hooks.trayAvailable();
    switch (QuitBehaviors::current()) {
    case QuitBehavior::stop:
        stopAllAndQuit();
        return;
    case QuitBehavior::background:
        if (backgroundOffered) {
            runInBackground();
            return;
        }
        // A stored background choice that can't be offered becomes a question: a quit from the
        // panel ends here and asks with backgroundOffered false.
        break;
    case QuitBehavior::ask:
        break;
    }

    QList<std::optional<QString>> names;
    for (const ManagedRun *run : running) {
        const std::optional<ProjectRecord> record = m_store.record(run->projectID());
        names << (record ? std::optional<QString>(record->name) : std::nullopt);
    }
    // Set before the alert opens, since answer clears it; the other way round, an alert that
    // answered at once would leave it stuck true.
    m_asking = true;
    QPointer<QuitController> self(this);
    m_alert.ask(quitAlertText(names, backgroundOffered),
                [self, backgroundOffered](QuitAlert::Choice choice, bool remember) {
                    if (self)
                        self->answer(choice, remember, backgroundOffered);
                });
}

void QuitController::answer(QuitAlert::Choice choice, bool remember, bool backgroundOffered)
{
    m_asking = false;
    // Once a stop is under way, a late answer changes nothing.
    if (m_quitting)
        return;
    switch (choice) {
    case QuitAlert::Choice::runInBackground:
        if (!backgroundOffered)
            return;
        if (remember)
            Defaults::shared().setValue(QString(QuitBehaviors::defaultsKey), QuitBehaviors::rawValue(QuitBehavior::background));
        runInBackground();
        return;
    case QuitAlert::Choice::stopAndQuit:
        // Remembered only when the background was on offer. With background stored and a quit from
        // the panel, choosing stop with remember set stops this time but leaves the stored choice
        // as it was.
        if (remember && backgroundOffered)
            Defaults::shared().setValue(QString(QuitBehaviors::defaultsKey), QuitBehaviors::rawValue(QuitBehavior::stop));
        stopAllAndQuit();
        return;
    case QuitAlert::Choice::cancel:
        return;
    }
}

void QuitController::endSession(const std::function<void()> &stopped)
{
    if (m_asking) {
        m_asking = false;
        m_alert.dismiss();
    }
    if (m_quitting) {
        // The stop under way ends in a quit anyway; the session manager only
        // needs to hear when it is done.
        if (stopped)
            m_whenStopped << stopped;
        return;
    }
    if (m_store.runningRuns().isEmpty()) {
        if (stopped)
            stopped();
        m_hooks.quit();
        return;
    }
    stopAllAndQuit(stopped);
}

void QuitController::stopAllAndQuit(const std::function<void()> &stopped)
{
    // Raised before stopAll, so the guards in requestQuit, answer and endSession already hold
    // while the runs stop.
    m_quitting = true;
    if (stopped)
        m_whenStopped << stopped;
    QPointer<QuitController> self(this);
    m_store.stopAll([self] {
        if (!self)
            return;
        // The list is emptied before its callbacks run, so each is told once, and the quit comes
        // after them.
        for (const auto &told : std::exchange(self->m_whenStopped, {}))
            told();
        self->m_hooks.quit();
    });
}

void QuitController::runInBackground()
{
    Defaults::shared().setValue(QString(inBackgroundKey), true);
    m_hooks.hideWindows();
}

void QuitController::returnToForeground()
{
    if (!inBackground())
        return;
    // Only the flag changes here; showing the windows again is left to the caller.
    Defaults::shared().setValue(QString(inBackgroundKey), false);
}

QuitController::HoldOutcome QuitController::quitHoldDecision() const
{
    // Follows requestQuit's order without acting: with nothing running the stored choice doesn't
    // matter.
    if (m_store.runningRuns().isEmpty())
        return HoldOutcome::quit;
    switch (QuitBehaviors::current()) {
    case QuitBehavior::ask:
        return HoldOutcome::ask;
    case QuitBehavior::background:
        // Without a tray the quit asks instead of going to the background.
        return !inBackground() && m_hooks.trayAvailable() ? HoldOutcome::background : HoldOutcome::ask;
    case QuitBehavior::stop:
        return HoldOutcome::quit;
    }
    return HoldOutcome::quit;
}
