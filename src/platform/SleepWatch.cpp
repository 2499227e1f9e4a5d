#include "SleepWatch.h"

SleepWatch::SleepWatch(const QDBusConnection &systemBus, QObject *parent)
    : QObject(parent)
    , m_bus(systemBus)
{
    if (!m_bus.isConnected())
        return;
    // Only logind's own name: any other client of the bus may send a signal
    // of the same name.
    m_bus.connect(QStringLiteral("org.freedesktop.login1"), QStringLiteral("/org/freedesktop/login1"),
                  QStringLiteral("org.freedesktop.login1.Manager"), QStringLiteral("PrepareForSleep"), this,
                  SLOT(handlePrepareForSleep(bool)));
}

void SleepWatch::handlePrepareForSleep(bool sleeping)
{
    if (!sleeping)
        emit resumed();
}
