#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingPause.h"
#include "SharingServer.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FakeSharingHost.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFileInfo>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

// This computer's center, with the registry that shows its notices, and Ann's
// computer in the same process: her own profile, sharing file and server.
class SharingCenterJoinTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Ann Lee"));
        annProfile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("ann/Profile")),
                                                    std::make_shared<MemoryIdentityKeyStorage>());
        ASSERT_TRUE(annProfile->loadKeys());
        annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
        annServer = std::make_unique<SharingServer>(*annStore, *annProfile, &annHost, 0, &annDiscovery);
        QObject::connect(annStore.get(), &ConnectionStore::accessChanged, annServer.get(), [this] { annServer->restart(); });
        // Ann's server listens only once there is a ticket to answer for.
        annStore->makeInvite(std::nullopt, {});
        annServer->restart();
        ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));

        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
        mine = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("me/Profile")),
                                              std::make_shared<MemoryIdentityKeyStorage>());
        registry = startedStore(registryPath());
        pause = std::make_unique<SharingPause>(Defaults::shared());
        SharingCenter::Setup setup;
        setup.registry = registry.get();
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        setup.pause = pause.get();
        center = std::make_unique<SharingCenter>(*mine, QFileInfo(registryPath()).absolutePath(), std::move(setup));
        bool started = false;
        center->start([&] { started = true; });
        ASSERT_TRUE(waitUntil([&] { return started; }));
    }

    void TearDown() override
    {
        center.reset();
        annServer.reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        Sandbox::TearDown();
    }

    ProfileInvite annInvites(const std::optional<SharedImletInfo> &offer = std::nullopt)
    {
        return annStore->makeInvite(offer, annServer->addresses());
    }

    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    }

    FakeSharingHost annHost;
    FakeServiceDiscovery annDiscovery;
    std::unique_ptr<ProfileStore> annProfile;
    std::unique_ptr<ConnectionStore> annStore;
    std::unique_ptr<SharingServer> annServer;
    std::unique_ptr<ProfileStore> mine;
    std::unique_ptr<RegistryStore> registry;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
};

TEST_F(SharingCenterJoinTest, AJoinShownInThePopupIsQuietThenWhatTheyShareIsAnnounced)
{
    annProfile->setAsksOnFirstConnection(false);
    const ProfileInvite invite = annInvites();
    ASSERT_FALSE(center->handleConnectLink(invite.link()));
    QSignalSpy sharing(registry.get(), &RegistryStore::sharingChanged);
    center->connect(invite);
    settle();

    const QString ann = invite.peerID();
    ASSERT_TRUE(annStore->connection(mine->id()));
    EXPECT_EQ(annStore->connection(mine->id())->state, Connection::State::connected);
    EXPECT_EQ(center->connections()->connection(ann)->state, Connection::State::connected);
    EXPECT_TRUE(center->online().contains(ann));
    EXPECT_FALSE(center->connections()->pendingJoin(ann)) << "an answered join is not tried again";
    EXPECT_TRUE(center->joinProblems().isEmpty());
    EXPECT_TRUE(registry->notice().isEmpty()) << "the popup shows the outcome: " << registry->notice().toStdString();
    EXPECT_GT(sharing.size(), 0) << "the registry follows the center's changes";
    EXPECT_TRUE(center->started().contains(invite.id()));
    center->settlePrompt();
    EXPECT_FALSE(center->prompt());
    EXPECT_TRUE(center->offers().isEmpty()) << "an invite acted on is not put aside";

    const QUuid x = QUuid::createUuid();
    annHost.add(x, QStringLiteral("X")).isRunning = true;
    annStore->setPermission(SharePermission::open, x, mine->id());
    center->check(ann);
    settle();
    EXPECT_EQ(registry->notice(), QStringLiteral("Ann Lee shared X with you"));
    ASSERT_EQ(center->connections()->received(ann).size(), 1);

    annServer->stop();
    center->check(ann);
    settle();
    EXPECT_FALSE(center->online().contains(ann)) << "a check that finds nobody takes them off line";
}

TEST_F(SharingCenterJoinTest, AJoinAwaitingApprovalIsAnnouncedWhenThePopupIsGone)
{
    const ProfileInvite invite = annInvites();
    center->connect(invite);
    center->settlePrompt();
    ASSERT_FALSE(center->prompt());
    settle();
    EXPECT_EQ(registry->notice(), QStringLiteral("Waiting for Ann Lee to approve"));
    ASSERT_TRUE(annStore->connection(mine->id()));
    EXPECT_EQ(annStore->connection(mine->id())->state, Connection::State::needsMyApproval);

    annStore->approve(mine->id());
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    center->check(invite.peerID());
    settle();
    EXPECT_TRUE(center->online().contains(invite.peerID()));
}
