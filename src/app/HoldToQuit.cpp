#include "HoldToQuit.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QWindow>

HoldToQuit::HoldToQuit(std::function<Outcome()> outcome, std::function<void()> onComplete,
                       HoldToQuitVisuals &visuals, WatchTimerMaker timers, QObject *parent)
    : QObject(parent)
    , m_outcome(std::move(outcome))
    , m_onComplete(std::move(onComplete))
    , m_visuals(visuals)
    , m_fire(timers())
    , m_dismiss(timers())
{
    m_fire->setCallback([this] { arm(); });
    m_dismiss->setCallback([this] { m_visuals.dismissNotice(); });
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive)
            focusLost();
    });
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, [this](QWindow *focus) {
        if (!focus)
            focusLost();
    });
}

HoldToQuit::~HoldToQuit() = default;

bool HoldToQuit::isHoldKey(const QKeyEvent &event)
{
    const Qt::KeyboardModifiers modifiers = event.modifiers() & ~Qt::KeypadModifier;
    return event.key() == Qt::Key_Q && modifiers == Qt::ControlModifier;
}

bool HoldToQuit::handle(const QKeyEvent &event, QWindow *window)
{
    const bool active = m_holding || m_armed;
    switch (event.type()) {
    case QEvent::ShortcutOverride:
        // While a modal window is up (the quit question among them) Ctrl+Q
        // takes its usual course.
        return isHoldKey(event) && !QGuiApplication::modalWindow();
    case QEvent::KeyPress:
        if (!isHoldKey(event)) {
            // A key that arrives without Ctrl tells that Ctrl was let go,
            // even when its release went elsewhere.
            if (active && !event.modifiers().testFlag(Qt::ControlModifier)) {
                if (m_armed)
                    complete();
                else
                    cancel();
            }
            return false;
        }
        if (QGuiApplication::modalWindow())
            return false;
        // Repeats are swallowed and never start a hold again.
        if (!event.isAutoRepeat() && !active)
            begin(window);
        return true;
    case QEvent::KeyRelease:
        // X11 sends each repeat as a release and a press; taking that
        // release for the real one would cancel every hold at once.
        if (event.isAutoRepeat())
            return active && event.key() == Qt::Key_Q;
        if (event.key() == Qt::Key_Q) {
            if (m_armed) {
                complete();
                return true;
            }
            if (m_holding) {
                cancel();
                return true;
            }
            return false;
        }
        if (event.key() == Qt::Key_Control) {
            if (m_armed)
                complete();
            else if (m_holding)
                cancel();
        }
        return false;
    default:
        return false;
    }
}

void HoldToQuit::focusLost()
{
    if (m_armed)
        complete();
    else if (m_holding)
        cancel();
}

void HoldToQuit::begin(QWindow *window)
{
    m_holding = true;
    m_dismiss->stop();
    m_visuals.begin(window);
    m_fire->start(holdDuration, false);
}

void HoldToQuit::arm()
{
    // Every release of Ctrl or Q before now has cancelled the hold, so one
    // still holding has both keys down.
    if (!m_holding)
        return;
    m_holding = false;
    m_armed = true;
    m_visuals.hideNotice();
}

void HoldToQuit::complete()
{
    if (!m_armed)
        return;
    m_armed = false;
    const Outcome outcome = m_outcome();
    // The quit question is asked over visible windows; a quit or the
    // background hides them anyway, so they come back only afterwards.
    if (outcome == Outcome::ask) {
        m_visuals.restoreWindows();
        m_onComplete();
    } else {
        m_onComplete();
        m_visuals.restoreWindows();
    }
}

void HoldToQuit::cancel()
{
    m_holding = false;
    m_fire->stop();
    m_visuals.fadeBack();
    m_dismiss->start(noticeLinger, false);
}
