/*
 * Runs a single opacity animation on the target item, set off by the window's Show event or by
 * being given a window already visible. The event filter follows the window when it is replaced.
 */
#include "WindowFadeIn.h"

#include <QEasingCurve>
#include <QEvent>
#include <QPropertyAnimation>
#include <QTimer>

WindowFadeIn::WindowFadeIn(QObject *parent)
    : QObject(parent)
{
}

void WindowFadeIn::setWindow(QQuickWindow *window)
{
    if (m_window == window)
        return;
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = window;
    if (window) {
        window->installEventFilter(this);
        // A window already on screen sends no Show event for the filter to catch.
        if (window->isVisible())
            fade();
    }
    emit windowChanged();
}

void WindowFadeIn::setTarget(QQuickItem *target)
{
    if (m_target == target)
        return;
    m_target = target;
    emit targetChanged();
}

bool WindowFadeIn::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_window && event->type() == QEvent::Show)
        fade();
    return QObject::eventFilter(watched, event);
}

void WindowFadeIn::fade()
{
    // Without a target m_faded stays unset, so a later show can still fade.
    if (m_faded || !m_target)
        return;
    m_faded = true;
    m_target->setOpacity(0);
    // From the next turn on, so that the first frame is drawn clear.
    QTimer::singleShot(0, this, [this] {
        // The target may have been destroyed before this turn came.
        if (!m_target)
            return;
        auto *animation = new QPropertyAnimation(m_target, "opacity", this);
        animation->setDuration(int(duration.count()));
        animation->setStartValue(0.0);
        animation->setEndValue(1.0);
        animation->setEasingCurve(QEasingCurve::OutQuad);
        animation->start(QAbstractAnimation::DeleteWhenStopped);
    });
}
