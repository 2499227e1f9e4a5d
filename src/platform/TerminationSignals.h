#pragma once

#include <QObject>

class QSocketNotifier;

// Turns SIGTERM, SIGINT and SIGHUP (a logout sends SIGTERM; closing the
// terminal Imlet was started from sends SIGHUP) into an event on the main
// thread. The handler only writes the signal's number to a pipe; `received`
// reports it. By default the event loop then quits, so the application's
// will-terminate work, ending every run it started, happens for them too;
// an application that stops its runs first and quits itself turns that off.
class TerminationSignals : public QObject
{
    Q_OBJECT

public:
    explicit TerminationSignals(QObject *parent = nullptr);
    ~TerminationSignals() override;

    // Whether a signal also quits the event loop at once (the default).
    void setQuitsOnSignal(bool quits) { m_quitsOnSignal = quits; }

signals:
    // `signal` is SIGTERM, SIGINT or SIGHUP.
    void received(int signal);

private:
    QSocketNotifier *m_notifier = nullptr;
    bool m_quitsOnSignal = true;
};
