#include "PackageInstaller.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusReply>
#include <QVariantMap>

namespace {

const QString kService = QStringLiteral("org.freedesktop.PackageKit");

PackageInstaller *g_installer = nullptr;

// Whether the bus has the service running, or can start it on the first
// call.
bool isAvailable(const QDBusConnection &bus)
{
    QDBusConnectionInterface *names = bus.interface();
    if (!names)
        return false;
    if (names->isServiceRegistered(kService))
        return true;
    const QDBusReply<QStringList> activatable = names->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(kService);
}

} // namespace

PackageInstaller &PackageInstaller::shared()
{
    static PackageKitInstaller packageKit;
    return g_installer ? *g_installer : packageKit;
}

void PackageInstaller::setShared(PackageInstaller *installer)
{
    g_installer = installer;
}

bool PackageKitInstaller::install(const QStringList &packages, QString *error)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || !isAvailable(bus)) {
        if (error)
            *error = QStringLiteral("There is no package installer on this computer to ask.");
        return false;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(kService, QStringLiteral("/org/freedesktop/PackageKit"),
                                                       QStringLiteral("org.freedesktop.PackageKit.Modify2"),
                                                       QStringLiteral("InstallPackageNames"));
    // The installer shows its own confirmation and progress; the call ends
    // only when the user is done with it, so nobody waits for the answer.
    call << packages << QStringLiteral("show-confirm-search,show-confirm-install,show-progress,show-finished")
         << QVariantMap();
    call.setAutoStartService(true);
    if (!bus.send(call)) {
        if (error)
            *error = bus.lastError().message();
        return false;
    }
    return true;
}
