#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "InviteBox.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingPause.h"
#include "SharingServer.h"
#include "WebInviteShelf.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FakeSharingHost.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTcpServer>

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

TEST_F(SharingCenterJoinTest, OpeningASharedImletGoesToItsOwnAddressOrSaysWhyNot)
{
    annProfile->setAsksOnFirstConnection(false);
    const ProfileInvite invite = annInvites();
    center->connect(invite);
    settle();
    center->settlePrompt();
    const QString ann = invite.peerID();
    ASSERT_TRUE(center->online().contains(ann));

    QTcpServer x;
    ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
    const QUuid xID = QUuid::createUuid();
    annHost.add(xID, QStringLiteral("X")).isRunning = true;
    annHost.ports[xID] = x.serverPort();
    annStore->setPermission(SharePermission::open, xID, mine->id());
    center->check(ann);
    settle();
    ASSERT_EQ(center->connections()->received(ann).size(), 1);
    const ReceivedImlet received = center->connections()->received(ann).first();

    RecordingOpener opener;
    center->openReceived(received);
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    const QUrl address = opener.opened.first();
    EXPECT_TRUE(address.host().endsWith(QStringLiteral(".localhost"))) << address.toString().toStdString();
    EXPECT_EQ(address.path(), QStringLiteral("/"));
    EXPECT_FALSE(center->lostAccess());

    const struct {
        const char *what;
        std::function<void()> owner;
        SharingCenter::LostAccess::Reason reason;
        bool staysOnline;
    } rows[] = {
        {"X stopped and I may not start it", [&] { annHost.ports.remove(xID); },
         SharingCenter::LostAccess::Reason::notRunning, true},
        {"Ann stopped sharing X", [&] { annStore->unshare(xID, mine->id()); },
         SharingCenter::LostAccess::Reason::unshared, true},
        {"Ann's computer is gone", [&] { annServer->stop(); }, SharingCenter::LostAccess::Reason::unreachable,
         false},
    };
    for (const auto &row : rows) {
        row.owner();
        ASSERT_TRUE(waitUntil([&] { return annServer->openConnectionCount() == 0; })) << row.what;
        center->clearLostAccess();
        center->openReceived(center->connections()->received(ann).first());
        ASSERT_TRUE(waitUntil([&] { return center->lostAccess().has_value(); })) << row.what;
        EXPECT_EQ(center->lostAccess()->reason, row.reason) << row.what;
        ASSERT_TRUE(center->lostAccess()->person) << row.what;
        EXPECT_EQ(center->lostAccess()->person->id, ann) << row.what;
        EXPECT_EQ(center->online().contains(ann), row.staysOnline) << row.what;
    }
    EXPECT_EQ(opener.opened.size(), 1) << "no failure opens a page";

    pause->setMessage(QString());
    center->clearLostAccess();
    center->openReceived(received);
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
    center->setPermission(xID, *center->connections()->connection(ann), SharePermission::open);
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
}

TEST_F(SharingCenterJoinTest, EveryGeneralInviteHasItsOwnTicketAndALinkThatJoins)
{
    QList<PairingTicket> tickets;
    QStringList links;
    for (int i = 0; i < 2; ++i) {
        int calls = 0;
        center->createInviteLink(std::nullopt, [&](std::optional<PairingTicket> ticket) {
            ++calls;
            ASSERT_TRUE(ticket);
            tickets << *ticket;
        });
        center->invite(std::nullopt, [&](const QString &link) { links << link; });
        ASSERT_TRUE(waitUntil([&] { return calls == 1 && links.size() == i + 1; }));
    }
    ASSERT_EQ(tickets.size(), 2);
    EXPECT_NE(tickets[0].id, tickets[1].id);
    ASSERT_TRUE(tickets[0].link && tickets[1].link);
    EXPECT_NE(tickets[0].link->url, tickets[1].link->url);

    // Ann pastes my link: it carries the address my server listens on.
    const std::optional<InviteBox::Found> found =
        InviteBox::find(links.first(), WebInviteShelf::linkHost(Defaults::shared()));
    ASSERT_TRUE(found) << links.first().toStdString();
    ASSERT_EQ(found->kind, InviteBox::Found::Kind::whole) << "without a shelf the whole invite is in the link";
    const auto parsed = annStore->parseInvite(QStringLiteral("imlet-invite:1:") + found->payload);
    ASSERT_TRUE(std::holds_alternative<ProfileInvite>(parsed));
    const ProfileInvite mineInvite = std::get<ProfileInvite>(parsed);
    ASSERT_TRUE(mineInvite.addresses);
    EXPECT_EQ(*mineInvite.addresses, center->server().addresses());
    EXPECT_FALSE(center->server().addresses().isEmpty());
}

TEST_F(SharingCenterJoinTest, APauseGivesNoInviteAndTheLinkCompletionRunsOnceWithNone)
{
    const struct {
        const char *what;
        bool pauseFirst;
    } rows[] = {
        {"paused before asking", true},
        {"paused while the server restarts for the ticket", false},
    };
    for (const auto &row : rows) {
        pause->setMessage(std::nullopt);
        center->clearLostAccess();
        if (row.pauseFirst)
            pause->setMessage(QStringLiteral("Maintenance"));
        QList<std::optional<PairingTicket>> delivered;
        int linkTexts = 0;
        center->invite(std::nullopt, [&](const QString &) { ++linkTexts; });
        center->createInviteLink(std::nullopt, [&](std::optional<PairingTicket> ticket) { delivered << ticket; });
        if (!row.pauseFirst)
            pause->setMessage(QStringLiteral("Maintenance"));
        ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1 && (row.pauseFirst || linkTexts == 0); }))
            << row.what;
        // Let anything queued run out before looking again.
        bool later = false;
        QMetaObject::invokeMethod(center.get(), [&] { later = true; }, Qt::QueuedConnection);
        ASSERT_TRUE(waitUntil([&] { return later; }));
        EXPECT_EQ(delivered, QList<std::optional<PairingTicket>>{std::nullopt}) << row.what;
        EXPECT_EQ(linkTexts, 0) << row.what;
        EXPECT_FALSE(center->server().port()) << row.what << ": nothing listens after";
        if (row.pauseFirst) {
            ASSERT_TRUE(center->lostAccess()) << row.what;
            EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused) << row.what;
        }
    }
}
