/*
 * Brings up two sharing computers in one process: Ann's profile, store and server first, then my
 * profile, registry and center. Each half is waited for before SetUp goes on, so a test starts
 * with both running.
 */
#include "support/SecondComputer.h"

#include "Defaults.h"

#include "support/SharingDocumentFixture.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFileInfo>

#include <gtest/gtest.h>

void SecondComputerFixture::SetUp()
{
    Sandbox::SetUp();
    qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
    annProfile = myProfile(QStringLiteral("Ann Lee"), path(QStringLiteral("ann/Profile")));
    ASSERT_TRUE(annProfile->loadKeys());
    if (!options.annAsksOnFirstConnection)
        annProfile->setAsksOnFirstConnection(false);
    annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
    annServer = std::make_unique<SharingServer>(*annStore, *annProfile, &annHost, 0, &annDiscovery);
    // With the server as context object, the connection ends when the server is destroyed, so the
    // lambda never finds it gone.
    QObject::connect(annStore.get(), &ConnectionStore::accessChanged, annServer.get(), [this] { annServer->restart(); });
    // Ann's server listens only once there is a ticket to answer for.
    annStore->makeInvite(std::nullopt, {});
    annServer->restart();
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));

    mine = myProfile(options.myName, path(QStringLiteral("me/Profile")));
    registry = startedStore(registryPath());
    pause = std::make_unique<SharingPause>(Defaults::shared());
    center = centerOver(*mine, QFileInfo(registryPath()).absolutePath(), registry.get(), pause.get());
    ASSERT_TRUE(startAndWait(*center));
}

void SecondComputerFixture::TearDown()
{
    stopComputers();
    // Set with qputenv and not through Sandbox, whose TearDown therefore would not remove it.
    qunsetenv("IMLET_SHARING_ADDRESSES");
    Sandbox::TearDown();
}

void SecondComputerFixture::stopComputers()
{
    // The registry must let go of the center before it is destroyed. The check covers a SetUp that
    // stopped early, and a second call finds nothing left to do.
    if (registry)
        registry->setSharing(nullptr);
    center.reset();
    annServer.reset();
}
