#pragma once

#include <QObject>
#include <QTimer>

#include <chrono>
#include <functional>

// One stop, carried through: SIGTERM now, then a look every tick at whether
// what was stopped is done; SIGKILL once the kill bound passes, and giving up
// at the last bound. It deletes itself when it finishes, and it is nobody's
// child unless given a parent, so a stop goes on when whoever began it is
// gone.
class StopEscalation : public QObject
{
    Q_OBJECT

public:
    struct Timing {
        std::chrono::milliseconds tick{100};
        std::chrono::milliseconds killAfter{2000};
        // Past this the stop finishes unsuccessfully; zero waits only for
        // the SIGKILL.
        std::chrono::milliseconds giveUpAfter{0};
    };

    // `send` delivers a signal to what is being stopped; `done` says whether
    // the stop has reached its aim (the group is gone, the port is free).
    static StopEscalation *start(std::function<void(int signal)> send, std::function<bool()> done,
                                 Timing timing, QObject *parent = nullptr);

    // The same for many at once, without an event loop, for the moment the
    // application ends: SIGTERM to every one, one wait of at most `grace`
    // for all of them, then SIGKILL to those still there.
    struct Stoppable {
        std::function<void(int signal)> send;
        std::function<bool()> done;
    };
    static void stopNow(const QList<Stoppable> &all, std::chrono::milliseconds grace,
                        std::chrono::milliseconds tick = std::chrono::milliseconds(10));

signals:
    // Once: `succeeded` when `done` held before the last bound.
    void finished(bool succeeded);

private:
    StopEscalation(std::function<void(int)> send, std::function<bool()> done, Timing timing, QObject *parent);
    void check();
    void finish(bool succeeded);

    std::function<void(int)> m_send;
    std::function<bool()> m_done;
    Timing m_timing;
    QTimer m_timer;
    std::chrono::milliseconds m_elapsed{0};
    bool m_killed = false;
    bool m_finished = false;
};
