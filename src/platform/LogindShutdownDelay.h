#pragma once

#include <QDBusConnection>
#include <QObject>

// Restart and shutdown as logind sees them. At start Imlet takes a "delay"
// inhibitor, which makes logind announce a shutdown and then wait (up to its
// InhibitDelayMaxSec, five seconds unless configured) until the inhibitor's
// descriptor is closed, which gives the application time to stop its runs.
// The bus is handed in: the system bus in the application, a test's own bus
// with a stand-in for logind in tests. Without logind nothing happens, and
// nothing is printed.
class LogindShutdownDelay : public QObject
{
    Q_OBJECT

public:
    explicit LogindShutdownDelay(const QDBusConnection &systemBus, QObject *parent = nullptr);
    ~LogindShutdownDelay() override;

    void start();

    // The runs are stopped: the shutdown need not wait any longer. An
    // inhibitor whose answer is still on its way is dropped when it comes.
    void letGo();

signals:
    // logind is about to shut down or restart the computer.
    void shutdownStarting();

private slots:
    void handlePrepareForShutdown(bool starting);

private:
    void closeInhibitor();

    QDBusConnection m_bus;
    int m_inhibitor = -1;
    bool m_letGo = false;
};
