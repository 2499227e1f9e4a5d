#include "AppPresence.h"

#include "CLICommand.h"
#include "ProcessSignals.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>

#include <cerrno>
#include <csignal>
#include <limits>

namespace AppPresence {

Reading read(const QString &statusPath)
{
    Reading reading;
    reading.status = ImletStatusFile::read(statusPath);
    if (!reading.status || !processLives(reading.status->appPID))
        return reading;
    const std::optional<qint64> owner = busOwner();
    reading.running = owner && *owner == reading.status->appPID;
    return reading;
}

bool processLives(qint64 pid)
{
    // 0 and negative numbers would signal whole process groups.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    return ProcessSignals::processExists(pid_t(pid));
}

std::optional<qint64> busOwner()
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !bus.interface())
        return std::nullopt;
    const QDBusReply<uint> pid = bus.interface()->servicePid(CLICommand::kBusName);
    if (!pid.isValid())
        return std::nullopt;
    return qint64(pid.value());
}

}
