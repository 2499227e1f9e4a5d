#include "support/SecondComputer.h"

#include "Defaults.h"
#include "IdentityKeyStorage.h"

#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFileInfo>

#include <gtest/gtest.h>

std::unique_ptr<ProfileStore> namedProfile(const QString &name, const QString &folder)
{
    Defaults::shared().setValue(QStringLiteral("profile.name"), name);
    return std::make_unique<ProfileStore>(Defaults::shared(), folder, std::make_shared<MemoryIdentityKeyStorage>());
}

void startCenter(std::unique_ptr<SharingCenter> &center, ProfileStore &mine, const QString &folder,
                 SharingCenter::Setup setup)
{
    setup.port = 0;
    setup.discovery = std::make_unique<FakeServiceDiscovery>();
    center = std::make_unique<SharingCenter>(mine, folder, std::move(setup));
    bool started = false;
    center->start([&] { started = true; });
    ASSERT_TRUE(waitUntil([&] { return started; }));
}

void SecondComputerFixture::SetUp()
{
    Sandbox::SetUp();
    qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
    annProfile = namedProfile(QStringLiteral("Ann Lee"), path(QStringLiteral("ann/Profile")));
    ASSERT_TRUE(annProfile->loadKeys());
    if (!options.annAsksOnFirstConnection)
        annProfile->setAsksOnFirstConnection(false);
    annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
    annServer = std::make_unique<SharingServer>(*annStore, *annProfile, &annHost, 0, &annDiscovery);
    QObject::connect(annStore.get(), &ConnectionStore::accessChanged, annServer.get(), [this] { annServer->restart(); });
    // Ann's server listens only once there is a ticket to answer for.
    annStore->makeInvite(std::nullopt, {});
    annServer->restart();
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));

    mine = namedProfile(options.myName, path(QStringLiteral("me/Profile")));
    registry = startedStore(registryPath());
    pause = std::make_unique<SharingPause>(Defaults::shared());
    SharingCenter::Setup setup;
    setup.registry = registry.get();
    setup.pause = pause.get();
    startCenter(center, *mine, QFileInfo(registryPath()).absolutePath(), std::move(setup));
}

void SecondComputerFixture::TearDown()
{
    stopComputers();
    qunsetenv("IMLET_SHARING_ADDRESSES");
    Sandbox::TearDown();
}

void SecondComputerFixture::stopComputers()
{
    if (registry)
        registry->setSharing(nullptr);
    center.reset();
    annServer.reset();
}
