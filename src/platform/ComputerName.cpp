/*
 * Finds display names by trying sources from the most readable to the plainest, asking afresh on
 * each call and keeping nothing.
 */
#include "ComputerName.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>
#include <QSysInfo>

#include <pwd.h>
#include <unistd.h>

namespace ComputerName {

QString fullUserName()
{
    const passwd *entry = ::getpwuid(::getuid());
    if (!entry)
        return qEnvironmentVariable("USER");
    const QString gecos = QString::fromLocal8Bit(entry->pw_gecos ? entry->pw_gecos : "");
    // "Full Name,Room 4" gives "Full Name"; ",Room 4" gives an empty first field, so the login
    // name is used.
    const QString name = gecos.section(QLatin1Char(','), 0, 0).trimmed();
    return name.isEmpty() ? QString::fromLocal8Bit(entry->pw_name) : name;
}

QString computerName()
{
    QDBusConnection bus = QDBusConnection::systemBus();
    if (bus.isConnected()) {
        QDBusInterface hostname(QStringLiteral("org.freedesktop.hostname1"), QStringLiteral("/org/freedesktop/hostname1"),
                                QStringLiteral("org.freedesktop.DBus.Properties"), bus);
        // Each Get blocks the caller for at most two seconds, so two that go unanswered cost about
        // four before the kernel's name is used.
        hostname.setTimeout(2000);
        for (const char *property : {"PrettyHostname", "StaticHostname"}) {
            const QDBusReply<QDBusVariant> reply = hostname.call(
                QStringLiteral("Get"), QStringLiteral("org.freedesktop.hostname1"), QString::fromLatin1(property));
            if (reply.isValid()) {
                const QString name = reply.value().variant().toString().trimmed();
                if (!name.isEmpty())
                    return name;
            }
        }
    }
    return QSysInfo::machineHostName();
}

}
