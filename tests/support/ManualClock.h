#pragma once

#include "WatchTimer.h"

#include <chrono>
#include <cstdint>
#include <vector>

// A clock whose time passes only when a test says so, and the timers on it.
// advance() runs out every timer due within the step in the order of their
// deadlines, at their deadlines, so a timer that a callback starts again
// within the step runs out within it too. Timers may outlive the clock's use
// but not the clock.
class ManualClock
{
public:
    ManualClock() = default;
    ManualClock(const ManualClock &) = delete;
    ManualClock &operator=(const ManualClock &) = delete;

    // Makes timers on this clock, for whatever takes a WatchTimerMaker.
    WatchTimerMaker timers();

    void advance(std::chrono::milliseconds step);
    std::chrono::milliseconds now() const { return m_now; }

private:
    class Timer;

    std::chrono::milliseconds m_now{0};
    std::uint64_t m_starts = 0;
    std::vector<Timer *> m_timers;
};
