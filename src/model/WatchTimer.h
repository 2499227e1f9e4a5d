#pragma once

#include <chrono>
#include <functional>
#include <memory>

// A timer as the registry watcher uses one: started for an interval, once or
// over and over, calling back each time it runs out. The watcher gets its
// timers from a maker, so that a test can hand it timers on a clock of its
// own and let time pass without waiting for it.
class WatchTimer
{
public:
    virtual ~WatchTimer() = default;

    // Runs out `interval` from now, and with `repeating` every `interval`
    // after that; a start while it runs begins the count again.
    virtual void start(std::chrono::milliseconds interval, bool repeating) = 0;
    virtual void stop() = 0;

    void setCallback(std::function<void()> callback) { m_callback = std::move(callback); }

protected:
    void runOut()
    {
        if (m_callback)
            m_callback();
    }

private:
    std::function<void()> m_callback;
};

using WatchTimerMaker = std::function<std::unique_ptr<WatchTimer>()>;
