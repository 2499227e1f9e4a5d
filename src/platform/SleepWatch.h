#pragma once

#include <QDBusConnection>
#include <QObject>

// The computer waking from suspend or hibernation, as logind announces it
// (PrepareForSleep with false). Timers on the monotonic clock do not count
// the time asleep, so whatever keeps a deadline on the wall clock looks at
// it again here. The bus is handed in: the system bus in the application, a
// test's own bus with a stand-in for logind in tests. Without logind nothing
// is ever announced.
class SleepWatch : public QObject
{
    Q_OBJECT

public:
    explicit SleepWatch(const QDBusConnection &systemBus = QDBusConnection::systemBus(), QObject *parent = nullptr);

signals:
    void resumed();

private slots:
    void handlePrepareForSleep(bool sleeping);

private:
    QDBusConnection m_bus;
};
