/*
 * Drives the owner's side of sharing from end to end: a center shares one item, a second profile
 * in the same process joins by invite, and a forwarder tunnels to a local TCP server that stands
 * for X. SetUp starts the center, passes the invite link to Ann and only then registers X with the
 * host. annOpensX then takes the guest's path, refresh, lookup in her store, then open. The test
 * holds a socket through that tunnel, withdraws access in three ways, and checks that both ends
 * drop and that a new attempt is refused with the right reason.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "InviteBox.h"
#include "ProfileStore.h"
#include "SharingClient.h"
#include "SharingPause.h"
#include "SharingServer.h"
#include "WebInviteShelf.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FakeSharingHost.h"
#include "support/Sandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/WaitFor.h"

#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

// My center shares X; Ann, on a computer of her own in the same process,
// joined with my invite and reaches X through her forwarder.
class SharingCenterOwnerTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Set before either side is built and unset in TearDown only after both are gone, so one
        // value holds for the whole test.
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        annProfile = myProfile(QStringLiteral("Ann Lee"), path(QStringLiteral("ann/Profile")));
        ASSERT_TRUE(annProfile->loadKeys());
        annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
        annClient = std::make_unique<SharingClient>(*annStore, *annProfile, &annDiscovery);

        mine = myProfile(QStringLiteral("Me"), path(QStringLiteral("me/Profile")));
        mine->setAsksOnFirstConnection(false);
        pause = std::make_unique<SharingPause>(Defaults::shared());
        auto fake = std::make_unique<FakeSharingHost>();
        // The raw pointer is taken before the move below hands the fake to the center. It is how
        // the test adds X later without owning the host.
        host = fake.get();
        center = centerOver(*mine, path(QStringLiteral("me")), nullptr, pause.get(), nullptr, std::move(fake));
        ASSERT_TRUE(startAndWait(*center));

        // Ann pastes my link and joins.
        QString link;
        center->invite(std::nullopt, [&](const QString &text) { link = text; });
        // The link comes through a callback, so it is still empty until the wait ends; parsing it
        // earlier would find no invite.
        ASSERT_TRUE(waitUntil([&] { return !link.isEmpty(); }));
        const auto found = InviteBox::find(link, WebInviteShelf::linkHost(Defaults::shared()));
        ASSERT_TRUE(found);
        const auto parsed = annStore->parseInvite(QStringLiteral("imlet-invite:1:") + found->payload);
        ASSERT_TRUE(std::holds_alternative<ProfileInvite>(parsed));
        const ProfileInvite invite = std::get<ProfileInvite>(parsed);
        // Ann's own id for her connection to me. annOpensX needs it to refresh and to look up what
        // she received.
        me = annStore->accept(invite).id;
        std::optional<SharingResult<Connection::State>> joined;
        annClient->join(invite, [&](SharingResult<Connection::State> result) { joined = result; });
        ASSERT_TRUE(waitUntil([&] { return joined.has_value(); }));
        ASSERT_TRUE(std::holds_alternative<Connection::State>(*joined));
        ASSERT_EQ(std::get<Connection::State>(*joined), Connection::State::connected);
        // Joining must also leave a record on my side, because ann() dereferences that lookup
        // without a check.
        ASSERT_TRUE(center->connections()->connection(annProfile->id()));

        // Port 0 lets the system pick a free port, which is then told to the host as the port of
        // X.
        ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
        host->add(xID, QStringLiteral("X"));
        host->ports[xID] = x.serverPort();
    }

    void TearDown() override
    {
        // The client holds on to Ann's store, profile and discovery, so it goes first. The center
        // follows while the sandbox and the pause it was given still exist.
        annClient.reset();
        center.reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        Sandbox::TearDown();
    }

    // Looked up anew at each call and returned as a copy. It may only be called while Ann is still
    // connected, since a missing entry would be dereferenced.
    Connection ann() const { return *center->connections()->connection(annProfile->id()); }

    // Ann lists what I share and opens X: the port of her forwarder, or why not.
    SharingResult<quint16> annOpensX()
    {
        EXPECT_TRUE(waitUntil([&] { return center->server().port().has_value(); }));
        std::optional<SharingResult<QList<SharedImletInfo>>> listed;
        annClient->refresh(*annStore->connection(me), [](const QList<SharedImletInfo> &) {},
                           [&](SharingResult<QList<SharedImletInfo>> result) { listed = result; });
        EXPECT_TRUE(waitUntil([&] { return listed.has_value(); }));
        // The item comes from Ann's store and not from the refresh result. One that is not there
        // yields the kind "failed", so the "refused" the test expects can only come from open
        // itself.
        std::optional<ReceivedImlet> item;
        for (const ReceivedImlet &received : annStore->received(me))
            if (received.info.id == xID)
                item = received;
        if (!item)
            return SharingError{SharingError::Kind::failed};
        std::optional<SharingResult<quint16>> opened;
        annClient->open(*item, [&](SharingResult<quint16> result) { opened = result; });
        EXPECT_TRUE(waitUntil([&] { return opened.has_value(); }));
        // The waits are EXPECTs, so a time-out does not stop here; without an answer the caller
        // gets "failed" and not an empty optional.
        return opened.value_or(SharingError{SharingError::Kind::failed});
    }

    FakeServiceDiscovery annDiscovery;
    std::unique_ptr<ProfileStore> annProfile;
    std::unique_ptr<ConnectionStore> annStore;
    std::unique_ptr<SharingClient> annClient;
    std::unique_ptr<ProfileStore> mine;
    std::unique_ptr<SharingPause> pause;
    // Owned by the center, and dangling once the center is reset.
    FakeSharingHost *host = nullptr;
    std::unique_ptr<SharingCenter> center;
    QString me;
    QTcpServer x;
    const QUuid xID = QUuid::createUuid();
};

// Removing Ann has to be the last row: the loop begins with ann(), which needs her connection. The
// first two rows leave it in place and only take away the permission.
TEST_F(SharingCenterOwnerTest, WithdrawnAccessEndsAConnectionAnnHoldsAtOnce)
{
    const struct {
        const char *what;
        std::function<void()> withdraw;
        std::optional<ShareRefusal> next;
    } rows[] = {
        {"I stop sharing X with Ann", [&] { center->stop(xID, ann()); }, ShareRefusal::unshared},
        {"I set Ann's permission to none", [&] { center->setPermission(xID, ann(), std::nullopt); },
         ShareRefusal::unshared},
        {"I remove Ann", [&] { center->remove(ann()); }, ShareRefusal::removed},
    };
    for (const auto &row : rows) {
        // Grants access again after the row before took it away, so that each row starts from an
        // open X.
        center->setPermission(xID, ann(), SharePermission::open);
        const SharingResult<quint16> opened = annOpensX();
        ASSERT_TRUE(std::holds_alternative<quint16>(opened)) << row.what;

        // Ann's browser keeps its connection to X open, as browsers do.
        QTcpSocket browser;
        browser.connectToHost(QHostAddress::LocalHost, std::get<quint16>(opened));
        ASSERT_TRUE(browser.waitForConnected(5000)) << row.what;
        browser.write("GET / HTTP/1.1\r\nHost: x.localhost\r\n\r\n");
        ASSERT_TRUE(waitUntil([&] { return x.hasPendingConnections(); })) << row.what << ": the tunnel reaches X";
        // Holding X's end as well lets the test see that the cut goes through the whole tunnel and
        // not just as far as Ann's forwarder.
        std::unique_ptr<QTcpSocket> atX(x.nextPendingConnection());

        row.withdraw();
        EXPECT_TRUE(waitUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }))
            << row.what << ": the held connection is cut";
        EXPECT_TRUE(waitUntil([&] { return atX->state() == QAbstractSocket::UnconnectedState; }))
            << row.what << ": and so is X's end";

        const SharingResult<quint16> again = annOpensX();
        ASSERT_TRUE(std::holds_alternative<SharingError>(again)) << row.what;
        const SharingError error = std::get<SharingError>(again);
        EXPECT_EQ(error.kind, SharingError::Kind::refused) << row.what;
        // Stopping and a permission of none both read as unshared; only removal tells Ann that she
        // was removed.
        EXPECT_EQ(error.reason, row.next) << row.what;
    }
}
