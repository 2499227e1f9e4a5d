#include "PackageInstaller.h"

#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QVariantMap>

#include <gtest/gtest.h>

namespace {

// The session service a software centre offers, on a bus connection of its
// own, recording what it is asked to install. It never answers, as the real
// one answers only once the user has finished with its dialog.
class FakePackageKit : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.PackageKit.Modify2")

public:
    QList<QStringList> asked;
    QString interaction;

public slots:
    Q_NOREPLY void InstallPackageNames(const QStringList &packages, const QString &mode, const QVariantMap &)
    {
        asked.append(packages);
        interaction = mode;
    }
};

TEST(PackageInstallerTest, PackagesAreAskedForThroughTheSessionService)
{
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, "fake-packagekit");
    ASSERT_TRUE(bus.isConnected());
    FakePackageKit service;
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/PackageKit", &service, QDBusConnection::ExportAllSlots));
    ASSERT_TRUE(bus.registerService("org.freedesktop.PackageKit"));

    PackageKitInstaller installer;
    QString error;
    EXPECT_TRUE(installer.install({"python3", "git"}, &error)) << error.toStdString();
    EXPECT_TRUE(waitUntil([&] { return !service.asked.isEmpty(); }));
    EXPECT_EQ(service.asked, (QList<QStringList>{{"python3", "git"}}));
    // The installer's own dialog asks the user before anything is installed.
    EXPECT_TRUE(service.interaction.contains("show-confirm-install"));

    bus.unregisterService("org.freedesktop.PackageKit");
    QDBusConnection::disconnectFromBus("fake-packagekit");
}

TEST(PackageInstallerTest, WithoutTheServiceThereIsNobodyToAsk)
{
    ASSERT_FALSE(QDBusConnection::sessionBus().interface()->isServiceRegistered("org.freedesktop.PackageKit"));
    PackageKitInstaller installer;
    QString error;
    EXPECT_FALSE(installer.install({"git"}, &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace

#include "PackageInstallerTest.moc"
