#pragma once

#include "WatchTimer.h"

#include <QTimer>

// The watcher's timer in the application: a QTimer on the thread's event
// loop. A single shot is precise, since a debounce is measured from the last
// change; a repeating one may drift.
class QtWatchTimer final : public WatchTimer
{
public:
    QtWatchTimer();

    void start(std::chrono::milliseconds interval, bool repeating) override;
    void stop() override;

    static WatchTimerMaker maker();

private:
    QTimer m_timer;
};
