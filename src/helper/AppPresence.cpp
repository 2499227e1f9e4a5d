/*
 * Tells whether the application recorded in the status file is really running. The recorded
 * process must exist and also own the application's name on the session bus, since a process
 * number left in an old file may by now belong to another program.
 */
#include "AppPresence.h"

#include "CLICommand.h"
#include "ProcessSignals.h"

#include <QDBusConnection>
#include <QDBusMessage>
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
    // With 4120 in the file, only an owner of 4120 counts as running; another number, or no answer
    // from the bus, gives false.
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
    if (!bus.isConnected())
        return std::nullopt;
    // Asked of the bus directly: the connection's interface object is made
    // lazily on another thread and can print stray type warnings.
    QDBusMessage ask = QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("/org/freedesktop/DBus"),
                                                      QStringLiteral("org.freedesktop.DBus"),
                                                      QStringLiteral("GetConnectionUnixProcessID"));
    ask << QString(CLICommand::kBusName);
    // Blocks until the bus replies or the call times out. A name without an owner comes back as an
    // error, so it gives nothing, just as a missing bus does.
    const QDBusReply<uint> pid = bus.call(ask);
    if (!pid.isValid())
        return std::nullopt;
    return qint64(pid.value());
}

}
