/*
 * Holds one run state for a view and derives title, colour, dot and pulse from it on each read, so
 * only m_state is stored. Numbers written by a view pass through fromNumber into setState, which
 * signals just what changed. Theme changes signal on their own, since they alter colour or pulse
 * while the state stays the same.
 */
#include "RunStateLook.h"

#include "RunStateStyle.h"
#include "Theme.h"

RunStateLook::RunStateLook(QObject *parent)
    : QObject(parent)
{
    connect(&Theme::shared(), &Theme::darkChanged, this, &RunStateLook::colorChanged);
    connect(&Theme::shared(), &Theme::reduceMotionChanged, this, [this] {
        if (m_state == RunState::starting || m_state == RunState::stopping)
            emit pulsesChanged();
    });
}

RunState RunStateLook::fromNumber(int number)
{
    // Casting the number directly would let values outside the enum in; here 42 or -1 becomes
    // stopped.
    switch (number) {
    case int(RunState::starting): return RunState::starting;
    case int(RunState::live): return RunState::live;
    case int(RunState::unhealthy): return RunState::unhealthy;
    case int(RunState::stopping): return RunState::stopping;
    case int(RunState::failed): return RunState::failed;
    default: return RunState::stopped;
    }
}

void RunStateLook::setState(RunState state)
{
    if (m_state == state)
        return;
    // Both are derived from m_state, so they must be read before it is overwritten. Going from
    // starting to stopping keeps the busy colour and the pulse, so only stateChanged is emitted.
    const QColor colourBefore = color();
    const bool pulsedBefore = pulses();
    m_state = state;
    emit stateChanged();
    if (color() != colourBefore)
        emit colorChanged();
    if (pulses() != pulsedBefore)
        emit pulsesChanged();
}

void RunStateLook::setStateNumber(int number)
{
    setState(fromNumber(number));
}

QString RunStateLook::title() const
{
    // The :: picks the free function; a plain title would find this member.
    return ::title(m_state);
}

bool RunStateLook::shown() const
{
    return ::color(m_state).has_value();
}

QColor RunStateLook::color() const
{
    return ::color(m_state).value_or(QColor(Qt::transparent));
}

bool RunStateLook::pulses() const
{
    return (m_state == RunState::starting || m_state == RunState::stopping) && !Theme::shared().reduceMotion();
}

bool RunStateLook::active() const
{
    return isActive(fromNumber(stateNumber()));
}
