/*
 * Runs a QTimer whose timeout calls runOut(); start() sets the kind of timer before starting it,
 * and maker() returns a function that makes fresh ones.
 */
#include "QtWatchTimer.h"

QtWatchTimer::QtWatchTimer()
{
    QObject::connect(&m_timer, &QTimer::timeout, [this] { runOut(); });
}

void QtWatchTimer::start(std::chrono::milliseconds interval, bool repeating)
{
    m_timer.setSingleShot(!repeating);
    m_timer.setTimerType(repeating ? Qt::CoarseTimer : Qt::PreciseTimer);
    m_timer.start(interval);
}

void QtWatchTimer::stop()
{
    m_timer.stop();
}

WatchTimerMaker QtWatchTimer::maker()
{
    return [] { return std::make_unique<QtWatchTimer>(); };
}
