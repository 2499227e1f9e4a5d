// The sharing client against the real sharing server: two computers' worth
// of profiles and stores in one process, talking over loopback.
#include "SharingClient.h"

#include "ConnectionStore.h"
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SharingServer.h"

#include "support/FakeSharingHost.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QHostAddress>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Ann's host offers both imlets, but pairAndShare() lets me open Notes alone, which leaves Site as
// the one to be refused.
const QUuid kNotes(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
const QUuid kSite(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));

struct Computer {
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ConnectionStore> store;

    // This computer as the other one's store writes it down.
    Connection asConnection(const QStringList &addresses = {}) const
    {
        const ProfileInvite card = profile->makeInvite();
        Connection c;
        c.id = card.peerID();
        c.name = card.name;
        c.mac = card.mac;
        c.signingKey = card.publicKey;
        // An invite can lack an agreement key; the connection then holds an empty string in its
        // place.
        c.agreementKey = card.agreementKey.value_or(QString());
        c.state = Connection::State::connected;
        c.addedAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        c.addresses = addresses;
        return c;
    }
};

// Stands in for a running imlet by sending back whatever it receives, so bytes that return
// unchanged have crossed the tunnel in both directions. Port 0 lets the system pick a free one.
// The constructor already listens, so SetUp() can hand serverPort() to the host.
class EchoImlet : public QTcpServer
{
public:
    EchoImlet()
    {
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting sockets, so the loop drains
            // them all. Each socket is the context of its own connections, which end when it is
            // deleted after disconnecting.
            while (QTcpSocket *socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
};

// Catches the one answer of an asynchronous client call. The callback keeps a pointer to this
// object, so the Outcome has to stay where it is until the answer has come. Tests check arrived()
// first, then error(), and only then read value().
template <typename T>
struct Outcome {
    std::optional<SharingResult<T>> result;
    std::function<void(SharingResult<T>)> callback()
    {
        return [this](SharingResult<T> r) { result = std::move(r); };
    }
    // True means only that the callback ran; the answer may still be an error.
    bool arrived() { return waitUntil([this] { return result.has_value(); }); }
    // Empty both on success and while no answer has come, so it proves success only after
    // arrived() has returned true.
    std::optional<SharingError> error() const
    {
        const auto *e = result ? std::get_if<SharingError>(&*result) : nullptr;
        return e ? std::optional(*e) : std::nullopt;
    }
    // Needs a successful answer: std::get throws if the result holds an error, and an empty
    // optional must not be dereferenced.
    T value() const { return std::get<T>(*result); }
};

// Ann shares Notes from her computer; I view it from mine.
class SharingClientWithServerTest : public Sandbox
{
protected:
    // Builds both computers but does not start the server. Tests first fill Ann's store as they
    // need it and then call startServer().
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        ann = makeComputer(QStringLiteral("Ann Lee"), QStringLiteral("ann"));
        me = makeComputer(QStringLiteral("Me"), QStringLiteral("me"));
        host.add(kNotes, QStringLiteral("Notes"));
        host.add(kSite, QStringLiteral("Site"));
        host.ports[kNotes] = echo.serverPort();
        server = std::make_unique<SharingServer>(*ann.store, *ann.profile, &host, 0);
        client = std::make_unique<SharingClient>(*me.store, *me.profile);
    }

    void TearDown() override
    {
        // Client and server were built on the stores, the profiles and the host, so they go first,
        // before the sandbox is torn down. The variable is unset because it belongs to the whole
        // process and would otherwise reach later tests.
        client.reset();
        server.reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        Sandbox::TearDown();
    }

    // Both computers use the same shared settings, so the name is written just before the profile
    // is built on them, and the next call overwrites it. Separate folders and separate in-memory
    // key storage keep their identities apart.
    Computer makeComputer(const QString &name, const QString &folder)
    {
        Defaults::shared().setValue(QStringLiteral("profile.name"), name);
        Computer c;
        c.profile = std::make_unique<ProfileStore>(Defaults::shared(), path(folder + QStringLiteral("/Profile")),
                                                   std::make_shared<MemoryIdentityKeyStorage>());
        EXPECT_TRUE(c.profile->loadKeys());
        c.store = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*c.profile), path(folder));
        return c;
    }

    // The restart reports back through a callback, so this waits for it and then makes sure there
    // is a port. A failed ASSERT leaves only this helper, not the test that called it.
    void startServer()
    {
        bool started = false;
        server->restart([&] { started = true; });
        ASSERT_TRUE(waitUntil([&] { return started; }));
        ASSERT_TRUE(server->port());
    }

    // Valid only after startServer(), since it dereferences the server's port.
    QString annAddress() const { return QStringLiteral("127.0.0.1:%1").arg(*server->port()); }

    // Ann and I know each other, and she lets me open Notes.
    void pairAndShare()
    {
        // The order matters: Ann's store knows me and my permission before her server starts, and
        // my store can take her address only once the server has a port.
        ann.store->upsert(me.asConnection());
        ann.store->setPermission(SharePermission::open, kNotes, me.profile->id());
        startServer();
        me.store->upsert(ann.asConnection({annAddress()}));
    }

    // My store must already hold Ann, because the lookup is dereferenced directly.
    Connection annOnMyComputer() const { return *me.store->connection(ann.profile->id()); }

    // Gives what my store holds for this imlet. If there is no entry, it makes one with just the
    // owner and the id, so that a test can still pass it to open().
    ReceivedImlet received(const QUuid &id) const
    {
        for (const ReceivedImlet &r : me.store->received(ann.profile->id())) {
            if (r.info.id == id)
                return r;
        }
        ReceivedImlet r;
        r.ownerID = ann.profile->id();
        r.info.id = id;
        return r;
    }

    Computer ann;
    Computer me;
    EchoImlet echo;
    FakeSharingHost host;
    std::unique_ptr<SharingServer> server;
    std::unique_ptr<SharingClient> client;
};

TEST_F(SharingClientWithServerTest, ListOpenAndTunnelAMebibyteToTheImlet)
{
    pairAndShare();
    QList<SharedImletInfo> reported;
    Outcome<QList<SharedImletInfo>> listed;
    // The list comes by two routes, the callback for fresh data and the final result, and both
    // must agree.
    client->refresh(annOnMyComputer(), [&](const QList<SharedImletInfo> &fresh) { reported = fresh; },
                    listed.callback());
    ASSERT_TRUE(listed.arrived());
    ASSERT_FALSE(listed.error()) << listed.error()->description().toStdString();
    ASSERT_EQ(listed.value().size(), 1) << "only what Ann shares with me is listed";
    EXPECT_EQ(listed.value()[0].id, kNotes);
    EXPECT_EQ(reported, listed.value());

    Outcome<quint16> opened;
    client->open(received(kNotes), opened.callback());
    ASSERT_TRUE(opened.arrived());
    ASSERT_FALSE(opened.error()) << opened.error()->description().toStdString();

    // 1 << 20 is 1,048,576 bytes. Neighbouring bytes differ: index 0 gives 0, index 1 gives 7919
    // >> 3 = 989, stored as 989 - 768 = 221. A dropped or doubled byte therefore shifts the
    // pattern and changes the hash.
    QByteArray big(1 << 20, Qt::Uninitialized);
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 7919) >> 3);
    QTcpSocket browser;
    QByteArray got;
    QObject::connect(&browser, &QTcpSocket::readyRead, &browser, [&] { got += browser.readAll(); });
    // The value of open() is a port on my own computer, where the browser enters the tunnel. The
    // write may follow at once, as the socket buffers it until it is connected.
    browser.connectToHost(QHostAddress::LocalHost, opened.value());
    browser.write(big);
    // With >= instead of ==, surplus bytes also end the wait, and the hash comparison then fails
    // on them.
    ASSERT_TRUE(waitUntil([&] { return got.size() >= big.size(); })) << "got " << got.size() << " bytes back";
    EXPECT_EQ(QCryptographicHash::hash(got, QCryptographicHash::Sha256),
              QCryptographicHash::hash(big, QCryptographicHash::Sha256));
    // The refresh before it also reached Ann's server but adds no visit; only the opened tunnel
    // counts.
    EXPECT_EQ(host.visits.size(), 1) << "Ann's computer notes the visit of the tunnel";
}

TEST_F(SharingClientWithServerTest, WhatAnnDoesNotShareIsRefusedAndMarkedSo)
{
    pairAndShare();
    // Puts Site in my store as if it had once been listed, so there is an entry whose state the
    // refusal can change.
    me.store->updateReceived(ann.profile->id(), {*host.sharedInfo(kNotes), *host.sharedInfo(kSite)});
    Outcome<quint16> opened;
    client->open(received(kSite), opened.callback());
    ASSERT_TRUE(opened.arrived());
    EXPECT_EQ(opened.error(), SharingError::refused(ShareRefusal::unshared));
    // received() reads the store again, so this checks what was recorded there. The refusal must
    // touch Site alone and leave Notes available.
    EXPECT_EQ(received(kSite).state, ReceivedImlet::State::unshared);
    EXPECT_EQ(received(kNotes).state, ReceivedImlet::State::available);
}

TEST_F(SharingClientWithServerTest, AComputerThatDoesNotHoldMyKeyMeansNotPaired)
{
    const Computer other = makeComputer(QStringLiteral("Cy"), QStringLiteral("cy"));
    struct Row {
        const char *name;
        bool knowsMe;
    };
    const Row rows[] = {
        {"Ann does not know me", false},
        {"Ann holds an agreement key that is not mine", true},
    };
    // Ann knows someone in either case, so her server listens.
    ann.store->upsert(other.asConnection());
    // The rows build on each other: the first needs Ann's store without me, and the second then
    // adds me, so they cannot be swapped.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.knowsMe) {
            // Only the agreement key is replaced, by Cy's; id and signing key remain mine.
            Connection stale = me.asConnection();
            stale.agreementKey = other.asConnection().agreementKey;
            ann.store->upsert(stale);
        }
        // Each row restarts the server, so her address is written to my store again afterwards.
        startServer();
        me.store->upsert(ann.asConnection({annAddress()}));
        Outcome<QList<SharedImletInfo>> listed;
        client->refresh(annOnMyComputer(), {}, listed.callback());
        ASSERT_TRUE(listed.arrived());
        EXPECT_EQ(listed.error(), SharingError::notPaired());
    }
}

TEST_F(SharingClientWithServerTest, JoiningOnAnnsInviteWaitsForHerApproval)
{
    // Ann's server listens for the ticket of the invite she made; she does
    // not know me yet.
    const ProfileInvite invite = ann.store->makeInvite(std::nullopt, {});
    startServer();
    // The port is known only once the server runs, which is after the invite was made, so the
    // address goes into a copy.
    ProfileInvite handed = invite;
    handed.addresses = QStringList{annAddress()};
    me.store->accept(handed);

    Outcome<Connection::State> joined;
    client->join(handed, joined.callback());
    ASSERT_TRUE(joined.arrived());
    ASSERT_FALSE(joined.error()) << joined.error()->description().toStdString();
    EXPECT_EQ(joined.value(), Connection::State::needsMyApproval)
        << "a first connection on a personal invite waits for Ann while she asks first";
    const auto meOnAnns = ann.store->connection(me.profile->id());
    ASSERT_TRUE(meOnAnns) << "Ann's server did not take the proofs of the join";
    EXPECT_EQ(meOnAnns->state, Connection::State::needsMyApproval);
    EXPECT_TRUE(meOnAnns->addresses.isEmpty()) << "the joiner's card travels without addresses";
}

}
