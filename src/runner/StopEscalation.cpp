/*
 * Stops something in steps, either driven by a timer or blocking. start sends SIGTERM and arms the
 * timer; each tick runs check, which ends in finish or waits for the next tick. stopNow shares
 * none of that state and sleeps between looks instead.
 */
#include "StopEscalation.h"

#include <csignal>
#include <thread>

StopEscalation *StopEscalation::start(std::function<void(int)> send, std::function<bool()> done, Timing timing,
                                      QObject *parent)
{
    auto *stop = new StopEscalation(std::move(send), std::move(done), timing, parent);
    // The signal goes out before start returns, but finished comes from a later tick at the
    // earliest, so the caller can still connect to it.
    stop->m_send(SIGTERM);
    stop->m_timer.start();
    return stop;
}

StopEscalation::StopEscalation(std::function<void(int)> send, std::function<bool()> done, Timing timing,
                               QObject *parent)
    : QObject(parent)
    , m_send(std::move(send))
    , m_done(std::move(done))
    , m_timing(timing)
{
    m_timer.setInterval(m_timing.tick);
    connect(&m_timer, &QTimer::timeout, this, &StopEscalation::check);
}

void StopEscalation::check()
{
    m_elapsed += m_timing.tick;
    if (m_done()) {
        finish(true);
        return;
    }
    // Elapsed time is counted in ticks, not read from a clock. With the default timing, SIGKILL
    // goes out on the 20th tick (20 × 100 ms) and the stop finishes in that same tick.
    if (!m_killed && m_elapsed >= m_timing.killAfter) {
        m_killed = true;
        m_send(SIGKILL);
        if (m_timing.giveUpAfter <= m_timing.killAfter) {
            // Nothing outlives SIGKILL for long; there is no later bound to
            // wait for.
            finish(m_done());
            return;
        }
    }
    if (m_timing.giveUpAfter > m_timing.killAfter && m_elapsed >= m_timing.giveUpAfter)
        finish(false);
}

void StopEscalation::finish(bool succeeded)
{
    if (m_finished)
        return;
    m_finished = true;
    m_timer.stop();
    emit finished(succeeded);
    // Deferred because finish runs inside check, a slot of this object's own timer.
    deleteLater();
}

void StopEscalation::stopNow(const QList<Stoppable> &all, std::chrono::milliseconds grace,
                             std::chrono::milliseconds tick)
{
    // Signalling everyone before waiting lets all of them use the same grace period at once.
    for (const Stoppable &each : all)
        each.send(SIGTERM);
    const auto until = std::chrono::steady_clock::now() + grace;
    auto allDone = [&] {
        for (const Stoppable &each : all) {
            if (!each.done())
                return false;
        }
        return true;
    };
    while (!allDone() && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(tick);
    for (const Stoppable &each : all) {
        if (!each.done())
            each.send(SIGKILL);
    }
}
