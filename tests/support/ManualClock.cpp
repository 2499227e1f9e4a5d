/*
 * Keeps time as a plain number that advance() moves from one timer deadline to the next. Timers
 * add themselves to the clock's list when made and leave it when destroyed, so the clock owns none
 * of them.
 */
#include "ManualClock.h"

#include <algorithm>

class ManualClock::Timer final : public WatchTimer
{
public:
    explicit Timer(ManualClock &clock)
        : m_clock(clock)
    {
        m_clock.m_timers.push_back(this);
    }
    ~Timer() override { std::erase(m_clock.m_timers, this); }

    void start(std::chrono::milliseconds interval, bool repeating) override
    {
        m_interval = interval;
        m_repeating = repeating;
        m_deadline = m_clock.m_now + interval;
        // Numbers each start, so that timers with equal deadlines ring in the order they were
        // started.
        m_order = ++m_clock.m_starts;
        m_active = true;
    }
    void stop() override { m_active = false; }

    // Runs the timer out at its deadline, and arms it again when it repeats.
    void ring()
    {
        // The timer's state is settled before the callback, so a start or stop made there stands.
        // The 1 ms minimum keeps a repeating timer of interval 0 from ringing for ever within one
        // step.
        if (m_repeating)
            m_deadline += std::max(m_interval, std::chrono::milliseconds(1));
        else
            m_active = false;
        runOut();
    }

    ManualClock &m_clock;
    std::chrono::milliseconds m_interval{0};
    std::chrono::milliseconds m_deadline{0};
    std::uint64_t m_order = 0;
    bool m_repeating = false;
    bool m_active = false;
};

WatchTimerMaker ManualClock::timers()
{
    return [this] { return std::make_unique<Timer>(*this); };
}

void ManualClock::advance(std::chrono::milliseconds step)
{
    const std::chrono::milliseconds until = m_now + step;
    for (;;) {
        // The list is searched afresh after each ring, since callbacks may start, stop or destroy
        // timers. With a repeating 40 ms timer started at 0, advance(100) rings at 40 and 80 and
        // ends at 100.
        Timer *next = nullptr;
        for (Timer *timer : m_timers) {
            if (!timer->m_active || timer->m_deadline > until)
                continue;
            if (!next || timer->m_deadline < next->m_deadline
                || (timer->m_deadline == next->m_deadline && timer->m_order < next->m_order))
                next = timer;
        }
        if (!next)
            break;
        m_now = next->m_deadline;
        next->ring();
    }
    m_now = until;
}
