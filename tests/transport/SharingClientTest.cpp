/*
 * Runs the sharing client against scripted TLS servers on loopback and checks what it reports,
 * what it stores and what reaches the peer. Two profiles share one sandbox: the viewer, whose
 * store and client are under test, and the owner, whose keys a scripted server uses to verify
 * proofs. A request goes out through the client, the server records each message and answers from
 * a replaceable script, and the callback leaves its result in an object the test waits on. Set-up
 * must load both key sets before the store and client are built, and teardown takes them apart in
 * reverse.
 */
#include "SharingClient.h"

#include "ConnectionStore.h"
#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "PairingKeys.h"
#include "ProfileStore.h"

#include "support/FakeServiceDiscovery.h"
#include "support/Sandbox.h"
#include "support/ScriptedSharingServer.h"
#include "support/WaitFor.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

namespace {

using Mode = ScriptedSharingServer::Mode;
using Kind = SharingError::Kind;

// Both ids are in the list the scripted owner hands out by default, so a test can withdraw or open
// one and use the other as the control.
const QUuid kNotes(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
const QUuid kSite(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));

// Id and name are the parameters and the remaining fields are fixed, so lists built here compare
// equal whenever ids, names and order agree.
SharedImletInfo imlet(const QUuid &id, const QString &name)
{
    return {id, name, QStringLiteral("What it does"), QStringLiteral("App"), true, false, std::nullopt, std::nullopt};
}

// Where a request's outcome lands; the test waits until it is there.
template <typename T>
struct Outcome {
    // Empty until the callback runs, which keeps "no answer yet" apart from both success and
    // error.
    std::optional<SharingResult<T>> result;
    // Counts runs of the callback, so a test can also show that none came.
    int calls = 0;

    // The returned function holds `this`, so the outcome has to stay in place and alive for as
    // long as the request may still answer.
    std::function<void(SharingResult<T>)> callback()
    {
        return [this](SharingResult<T> r) {
            ++calls;
            result = std::move(r);
        };
    }
    // An answer that came before the wait began counts as well, because the result is kept rather
    // than signalled.
    bool arrived() { return waitUntil([this] { return result.has_value(); }); }
    // Gives nullopt for a success and also while nothing has arrived, so callers check arrived()
    // first and only then read nullopt as success.
    std::optional<SharingError> error() const
    {
        if (!result)
            return std::nullopt;
        if (const auto *e = std::get_if<SharingError>(&*result))
            return *e;
        return std::nullopt;
    }
    // Needs a result that is a success: std::get throws std::bad_variant_access when an error is
    // held, and an empty optional must not be dereferenced.
    T value() const { return std::get<T>(*result); }
};

// An imlet that sends back whatever it reads.
class EchoImlet : public QTcpServer
{
public:
    EchoImlet()
    {
        // Port 0 lets the system pick a free port; tests read it back through serverPort().
        listen(QHostAddress::LocalHost, 0);
        connect(this, &QTcpServer::newConnection, this, [this] {
            // One newConnection signal may stand for several waiting connections, so the queue is
            // drained until nextPendingConnection() returns null.
            while (QTcpSocket *socket = nextPendingConnection()) {
                ++connections;
                // The socket is its own context object, so the handler goes away together with it.
                connect(socket, &QTcpSocket::readyRead, socket, [socket] { socket->write(socket->readAll()); });
                // Accepted sockets are children of the server. Deleting each one as it disconnects
                // lets a test see that the tunnels have ended by finding no QTcpSocket child left.
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
    }
    int connections = 0;
};

// A browser's connection to a forwarder: sends `bytes`, collects what comes
// back until `expected` bytes or the end.
struct Browser {
    QTcpSocket socket;
    QByteArray got;
    // Set by the disconnected signal, which needs an established connection first; a refused
    // connect leaves it false.
    bool closed = false;

    // The handlers are attached before connecting, so no early bytes or early close are missed.
    // They capture `this`, so a Browser must not be moved.
    explicit Browser(quint16 port)
    {
        QObject::connect(&socket, &QTcpSocket::readyRead, &socket, [this] { got += socket.readAll(); });
        QObject::connect(&socket, &QTcpSocket::disconnected, &socket, [this] { closed = true; });
        socket.connectToHost(QHostAddress::LocalHost, port);
    }
};

QByteArray sha256(const QByteArray &bytes)
{
    return QCryptographicHash::hash(bytes, QCryptographicHash::Sha256);
}

// The viewer is "me" in these tests and the owner is the peer; no client runs for the owner, whose
// side is played by ownerServer().
class SharingClientTest : public Sandbox
{
protected:
    void SetUp() override
    {
        // The sandbox comes first because the profile paths below are taken from it.
        Sandbox::SetUp();
        // Loopback is a peer address only while this stands in for the
        // computer's own addresses, as in every test of two sharing ends
        // on one machine.
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        // Each profile gets a key storage of its own, so the two do not share an identity although
        // they live in one process.
        viewer = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Viewer/Profile")),
                                                std::make_shared<MemoryIdentityKeyStorage>());
        owner = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Owner/Profile")),
                                               std::make_shared<MemoryIdentityKeyStorage>());
        // A fatal failure here leaves set-up before the store and client exist; the test body is
        // then skipped, and teardown copes with the null pointers.
        ASSERT_TRUE(viewer->loadKeys());
        ASSERT_TRUE(owner->loadKeys());
        store = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*viewer), path(QStringLiteral("Viewer")));
        client = std::make_unique<SharingClient>(*store, *viewer, &discovery);
    }

    void TearDown() override
    {
        // The client was built on references to the store and the viewer, so it goes before the
        // store.
        client.reset();
        store.reset();
        FakeServiceDiscovery::reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        Sandbox::TearDown();
    }

    // The owner as my store knows them.
    Connection addOwner(const QStringList &addresses)
    {
        Connection c;
        c.id = owner->id();
        c.name = QStringLiteral("Owner");
        c.mac = QStringLiteral("Studio");
        // The signing and agreement keys are stored as base64 text. The agreement key is the half
        // of the pairing that the viewer needs from the owner.
        c.signingKey = Crypto::toBase64(owner->publicKey());
        c.agreementKey = Crypto::toBase64(owner->agreementPublicKey());
        c.state = Connection::State::connected;
        c.addedAt = QDateTime::currentDateTimeUtc().addDays(-1);
        // An empty list is allowed and leaves service discovery as the one way to reach the owner.
        c.addresses = addresses;
        store->upsert(c);
        // The caller gets a copy. What a request later changes, such as lastSeen or the address
        // order, has to be read from the store again.
        return c;
    }

    // Derives the pairing key from the owner's side, using the owner's profile and the viewer's
    // public agreement key. A handshake that succeeds therefore shows that both ends arrive at the
    // same key independently.
    Crypto::SecretBytes pairingOnOwner() const
    {
        const auto key = PairingKeys::pairingKey(*owner, Crypto::toBase64(viewer->agreementPublicKey()));
        EXPECT_TRUE(key);
        // A failed derivation is recorded above without stopping the test, which goes on with an
        // empty key.
        return key.value_or(Crypto::SecretBytes());
    }

    // A server that knows me, checks my proof and says yes to everything.
    std::unique_ptr<ScriptedSharingServer> ownerServer()
    {
        auto server = std::make_unique<ScriptedSharingServer>();
        server->helloPeer = owner->id();
        const Crypto::SecretBytes pairing = pairingOnOwner();
        // Registers the key under the viewer's id, the identity the client offers in the TLS
        // handshake with a paired peer.
        server->addKey(SharingTLS::personEntry(viewer->id(), pairing));
        const QString ownerID = owner->id();
        // The pairing key and owner id are copied in, while `this` gives access to the fixture at
        // call time, so a change to `listed` shows in the next answer. Tests may replace the
        // script or wrap it.
        server->script = [pairing, ownerID, this](const Wire &message, const QString &nonce) -> std::optional<Wire> {
            if (message.type == QLatin1String("auth")) {
                // The comparison with the viewer's id comes first, so *message.peer is reached
                // only when the field is present. The MAC covers nonce, owner id and viewer id,
                // which ties the proof to this greeting, this receiver and this sender.
                const bool proven = message.peer == viewer->id()
                    && SharingTLS::verify(message.mac, {nonce, ownerID, *message.peer},
                                          SharingTLS::handshakeKey(pairing));
                // Returning nullopt sends no answer, which the client reports as failed().
                if (!proven)
                    return std::nullopt;
                Wire ok = Wire::of(QStringLiteral("ok"));
                // Deliberately not the address that was dialled, so the refresh test can tell a
                // reached address from one the server merely claims.
                ok.addresses = QStringList{QStringLiteral("10.0.0.7:47470")};
                return ok;
            }
            if (message.type == QLatin1String("list")) {
                Wire items = Wire::of(QStringLiteral("items"));
                items.items = listed;
                return items;
            }
            // Covers check, open and feedback, so tests that need a refusal wrap this script for
            // that one type.
            return Wire::of(QStringLiteral("ok"));
        };
        return server;
    }

    // Asks for the owner's list through whatever the connection holds.
    std::optional<SharingError> refreshError(const Connection &c)
    {
        // Returns nullopt when the refresh succeeded. The checks are EXPECT because ASSERT cannot
        // be used in a function that returns a value.
        Outcome<QList<SharedImletInfo>> outcome;
        client->refresh(c, {}, outcome.callback());
        EXPECT_TRUE(outcome.arrived());
        return outcome.error();
    }

    // Looks the imlet up afresh, so its state is the store's current one. An id the store lacks
    // gives a new record named "Unlisted" with the default state.
    ReceivedImlet received(const QUuid &id)
    {
        for (const ReceivedImlet &r : store->received(owner->id())) {
            if (r.info.id == id)
                return r;
        }
        ReceivedImlet r;
        r.ownerID = owner->id();
        r.info = imlet(id, QStringLiteral("Unlisted"));
        return r;
    }

    // Goes through the whole open, including the owner's check, and records a failure itself. Port
    // 0 marks a failed open, as no listener can be reached on it.
    quint16 openPort(const ReceivedImlet &r)
    {
        Outcome<quint16> outcome;
        client->open(r, outcome.callback());
        EXPECT_TRUE(outcome.arrived());
        EXPECT_FALSE(outcome.error()) << "open failed";
        return outcome.error() ? 0 : outcome.value();
    }

    // Counts over the server's whole life, across connections, so expected numbers add up the
    // requests made so far in a test.
    static int messages(const ScriptedSharingServer &server, const QString &type)
    {
        return int(std::count_if(server.received.begin(), server.received.end(),
                                 [&](const Wire &w) { return w.type == type; }));
    }

    // Declared first and therefore destroyed last: the client holds a pointer to it.
    FakeServiceDiscovery discovery;
    std::unique_ptr<ProfileStore> viewer;
    std::unique_ptr<ProfileStore> owner;
    std::unique_ptr<ConnectionStore> store;
    std::unique_ptr<SharingClient> client;
    // What the scripted owner answers to "list", and what tests put straight into the store when
    // they need received imlets without a refresh.
    QList<SharedImletInfo> listed{imlet(kNotes, QStringLiteral("Notes")), imlet(kSite, QStringLiteral("Site"))};
};

// ---- Where a peer is tried

TEST(SharingClientEndpoints, StoredAddressesThatReadComeFirstThenTheService)
{
    const QString peer = QStringLiteral("0123456789abcdef0123456789abcdef");
    // "nocolon" has no port and is dropped without stopping the rest, so three stored strings give
    // two address endpoints plus the service, three in total.
    const auto endpoints = SharingClient::endpoints(
        {QStringLiteral("10.0.0.2:47470"), QStringLiteral("nocolon"), QStringLiteral("Studio.local:47470")}, peer);
    ASSERT_EQ(endpoints.size(), 3);
    EXPECT_EQ(endpoints[0].host, QStringLiteral("10.0.0.2"));
    EXPECT_EQ(endpoints[0].port, 47470);
    EXPECT_EQ(endpoints[1].host, QStringLiteral("Studio.local"));
    EXPECT_EQ(endpoints[1].port, 47470);
    EXPECT_TRUE(endpoints[2].isService());
    EXPECT_EQ(endpoints[2].service, peer);

    const auto none = SharingClient::endpoints({}, peer);
    ASSERT_EQ(none.size(), 1) << "the service is tried even with nothing stored";
    EXPECT_EQ(none[0].service, peer);
}

TEST(SharingClientBrowserAddress, EachReceivedImletHasAHostNameOfItsOwn)
{
    const QString id = QStringLiteral("0123456789abcdef0123456789abcdef/6F9619FF-8B86-D011-B42D-00C04FC964FF");
    // The label is the first 16 hex digits of the SHA-256 of the full id, owner part included.
    // Browsers keep cookies by host name and ignore the port, so a different port alone would not
    // separate two imlets.
    const QString label = QString::fromLatin1(sha256(id.toUtf8()).toHex().left(16));
    EXPECT_EQ(SharingClient::browserAddress(id, 53124), QStringLiteral("http://%1.localhost:53124/").arg(label));
    const QString other = QStringLiteral("fedcba9876543210fedcba9876543210/6F9619FF-8B86-D011-B42D-00C04FC964FF");
    EXPECT_NE(SharingClient::browserAddress(other, 53124), SharingClient::browserAddress(id, 53124))
        << "the same imlet of two owners must not share cookies";
}

// ---- Connecting: unreachable or not paired

TEST_F(SharingClientTest, AClosedPortFailsAtOnceAndASilentOneAfterItsSixSeconds)
{
    // The probe is destroyed when the lambda returns, which frees its port again; a connect to it
    // is then refused instead of left hanging.
    const int closedPort = [] {
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        return int(probe.serverPort());
    }();
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(refreshError(addOwner({QStringLiteral("127.0.0.1:%1").arg(closedPort)})), SharingError::unreachable());
    // Five seconds lies below the six-second limit, so passing shows that the refusal itself ended
    // the attempt.
    EXPECT_LT(clock.elapsed(), 5000) << "a refused connection does not wait for the time limit";

    ScriptedSharingServer silent(Mode::silent);
    clock.restart();
    EXPECT_EQ(refreshError(addOwner({silent.address()})), SharingError::unreachable());
    // The bound sits 100 ms under six seconds to leave room for timer inaccuracy.
    EXPECT_GE(clock.elapsed(), 5900) << "a peer that accepted is given its whole time to greet";
    // One accept means the silent address was not dialled a second time after its time ran out.
    EXPECT_EQ(silent.acceptedAt.size(), 1);
}

TEST_F(SharingClientTest, EveryStoredAddressIsTriedInOrderAndTheServiceLast)
{
    ScriptedSharingServer first(Mode::hangUp);
    ScriptedSharingServer second(Mode::hangUp);
    ScriptedSharingServer service(Mode::hangUp);
    // The service is published under the owner's id, the same name the client asks discovery for.
    FakeServiceDiscovery::publish(owner->id(), QStringLiteral("_imlet._tcp"), {QHostAddress::LocalHost, service.port()});

    EXPECT_EQ(refreshError(addOwner({first.address(), second.address()})), SharingError::unreachable());
    ASSERT_EQ(first.acceptedAt.size(), 1);
    ASSERT_EQ(second.acceptedAt.size(), 1);
    ASSERT_EQ(service.acceptedAt.size(), 1);
    // The accept times rise strictly along the list, which shows the order of dialling.
    EXPECT_LT(first.acceptedAt[0], second.acceptedAt[0]);
    EXPECT_LT(second.acceptedAt[0], service.acceptedAt[0]);
    // Numeric addresses need no lookup, so the owner's id is the single question put to discovery.
    EXPECT_EQ(discovery.asked(), QStringList{owner->id()});
}

TEST_F(SharingClientTest, LocalNamesAreResolvedAndAddressesOutsideTheLocalNetworkNeverDialled)
{
    auto server = ownerServer();
    FakeServiceDiscovery::setHost(QStringLiteral("Studio.local"), QHostAddress::LocalHost);
    // A public address a peer handed out would have us knock on any host.
    const Connection c = addOwner({QStringLiteral("8.8.8.8:%1").arg(server->port()),
                                   QStringLiteral("Studio.local:%1").arg(server->port())});
    // Success shows that the skipped public address did not end the attempt: the next endpoint was
    // still tried.
    EXPECT_EQ(refreshError(c), std::nullopt);
    // The owner's id is missing from the questions because the resolved local name already worked,
    // so the service was not needed.
    EXPECT_EQ(discovery.asked(), QStringList{QStringLiteral("Studio.local")});
    EXPECT_EQ(server->acceptedAt.size(), 1);
}

TEST_F(SharingClientTest, APeerThatRefusesOurKeyMeansNotPaired)
{
    struct Row {
        const char *name;
        bool knowsMe;    // the server has a key under my identity
        bool thenSilent; // a later endpoint only times out
    };
    const Row rows[] = {
        {"our key is not the one they hold", true, false},
        {"they do not know us at all", false, false},
        {"a rejection counts although a later endpoint timed out", true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedSharingServer server;
        server.helloPeer = owner->id();
        // The identity matches but the key is 32 random bytes, so the handshake fails on the key.
        // Without this entry it fails on the unknown identity instead, and both must read as
        // notPaired.
        if (row.knowsMe)
            server.addKey(SharingTLS::personEntry(viewer->id(), Crypto::SecretBytes(Crypto::randomBytes(32))));
        ScriptedSharingServer silent(Mode::silent);
        QStringList addresses{server.address()};
        if (row.thenSilent)
            addresses.append(silent.address());
        // In the third row the last thing to happen is a timeout, yet the earlier rejection
        // decides: it tells the user more than unreachable() would.
        EXPECT_EQ(refreshError(addOwner(addresses)), SharingError::notPaired());
        EXPECT_EQ(server.identities, QStringList{viewer->id()}) << "we offer our own id, and only that";
        // The rejection happens inside the TLS handshake, so no message gets through.
        EXPECT_TRUE(server.received.isEmpty());
        EXPECT_EQ(silent.acceptedAt.size(), row.thenSilent ? 1 : 0);
    }
}

TEST_F(SharingClientTest, WithoutDiscoveryTheServiceFailsAtOnceAsUnreachable)
{
    // Built without the discovery argument. With no stored address either, the service is the only
    // endpoint and nobody can resolve it.
    SharingClient alone(*store, *viewer);
    Outcome<QList<SharedImletInfo>> outcome;
    QElapsedTimer clock;
    clock.start();
    alone.refresh(addOwner({}), {}, outcome.callback());
    ASSERT_TRUE(outcome.arrived());
    EXPECT_EQ(outcome.error(), SharingError::unreachable());
    EXPECT_LT(clock.elapsed(), 5000);
}

// ---- The greeting

TEST_F(SharingClientTest, AGreetingFromAnotherProfileOrWithAChosenNonceGetsNoProof)
{
    struct Row {
        const char *name;
        bool otherPeer;
        std::optional<QString> nonce;
    };
    // Each nonce row breaks one rule. Base64 of 32 bytes has 44 characters, but so has base64 of
    // 31 bytes, so length alone does not settle it. Cutting 44 to 43 removes just the padding
    // sign, and 44 exclamation marks have the right length but not the alphabet. In the first row
    // the nonce is left unset, so the wrong peer is the sole fault.
    const Row rows[] = {
        {"hello from another profile", true, std::nullopt},
        {"no nonce", false, QString()},
        {"a nonce chosen as text", false, QStringLiteral("sign-this-text-for-me")},
        {"base64 of 31 bytes", false, Crypto::toBase64(QByteArray(31, 'x'))},
        {"43 characters", false, Crypto::toBase64(QByteArray(32, 'x')).left(43)},
        {"44 characters that are not base64", false, QStringLiteral("!").repeated(44)},
    };
    // A properly formed peer id derived from another key, so it is rejected for not being the
    // expected one and not for its shape.
    const QString stranger = ProfileStore::peerID(QByteArray(32, '\x07'));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // For "auth" and for "join", whose signature is made with the
        // long-term identity key.
        auto server = ownerServer();
        server->helloPeer = row.otherPeer ? stranger : owner->id();
        server->helloNonce = row.nonce;
        EXPECT_EQ(refreshError(addOwner({server->address()})), SharingError::failed());

        ProfileInvite invite = owner->makeInvite();
        invite.ticketID = QStringLiteral("9b0c1f4e-1d2a-4c55-9e8e-0a1b2c3d4e5f");
        invite.ticketSecret = Crypto::toBase64(Crypto::randomBytes(32));
        invite.addresses = QStringList{server->address()};
        // The server must know the ticket's key, or the join would already fail in the TLS
        // handshake and the greeting would not be tested.
        server->addKey(*SharingTLS::ticketEntry(*invite.ticketID, *invite.ticketSecret));
        Outcome<Connection::State> joined;
        client->join(invite, joined.callback());
        ASSERT_TRUE(joined.arrived());
        EXPECT_EQ(joined.error(), SharingError::failed());

        // One connection for the refresh and one for the join: both were really dialled and got as
        // far as the greeting.
        EXPECT_EQ(server->acceptedAt.size(), 2);
        EXPECT_TRUE(server->received.isEmpty()) << "nothing is proven or signed for such a greeting";
    }
}

// ---- Proven requests

TEST_F(SharingClientTest, ARefreshProvesItselfStoresTheListAndReportsOnlyWhatIsNew)
{
    auto server = ownerServer();
    const Connection c = addOwner({server->address()});
    // One entry per report, so its size counts the reports and each entry holds what was new in
    // that one.
    QList<QList<SharedImletInfo>> reportedNew;
    auto onNew = [&](const QList<SharedImletInfo> &fresh) { reportedNew.append(fresh); };

    Outcome<QList<SharedImletInfo>> first;
    client->refresh(c, onNew, first.callback());
    ASSERT_TRUE(first.arrived());
    ASSERT_FALSE(first.error());
    EXPECT_EQ(first.value(), listed);
    // The store was empty for this owner, so the first list is reported as new in full, in a
    // single call.
    ASSERT_EQ(reportedNew.size(), 1);
    EXPECT_EQ(reportedNew[0].size(), 2);
    EXPECT_EQ(store->received(owner->id()).size(), 2);

    // The address the connection reached is seen, and goes first; what the
    // server said of itself is not taken in its place.
    const auto seen = store->connection(owner->id());
    ASSERT_TRUE(seen);
    EXPECT_TRUE(seen->lastSeen);
    EXPECT_EQ(seen->addresses.value(0), server->address());

    Outcome<QList<SharedImletInfo>> again;
    client->refresh(*seen, onNew, again.callback());
    ASSERT_TRUE(again.arrived());
    ASSERT_FALSE(again.error());
    EXPECT_EQ(reportedNew.size(), 1) << "nothing new, no report";
    // Two refreshes give two proofs: the second does not reuse the first connection.
    EXPECT_EQ(messages(*server, QStringLiteral("auth")), 2) << "every request is its own proven connection";
}

TEST_F(SharingClientTest, AnswersToTheProofDecideTheOutcome)
{
    struct Row {
        const char *name;
        std::optional<Wire> answer;
        SharingError expected;
        ReceivedImlet::State notesAfter;
    };
    Wire removed = Wire::of(QStringLiteral("refused"));
    // Being removed concerns the whole pairing, so the imlets received from this owner change
    // state, unlike the refusal of one imlet as unshared.
    removed.refusal = ShareRefusal::removed;
    const Row rows[] = {
        {"no answer", std::nullopt, SharingError::failed(), ReceivedImlet::State::available},
        {"an answer of the wrong type", Wire::of(QStringLiteral("items")), SharingError::failed(),
         ReceivedImlet::State::available},
        {"they removed me", removed, SharingError::refused(ShareRefusal::removed),
         ReceivedImlet::State::ownerRemovedMe},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto server = ownerServer();
        const Connection c = addOwner({server->address()});
        // Puts the imlets in the store as available first, so the state checked afterwards shows
        // whether the answer changed it.
        store->updateReceived(owner->id(), listed);
        // Replaces the script entirely, so the row's answer is already the reply to "auth", and a
        // client that went on regardless would show up as a "list" message.
        server->script = [&row](const Wire &, const QString &) { return row.answer; };
        EXPECT_EQ(refreshError(c), row.expected);
        EXPECT_EQ(received(kNotes).state, row.notesAfter);
        EXPECT_EQ(messages(*server, QStringLiteral("list")), 0) << "no request before the proof is accepted";
    }
}

TEST_F(SharingClientTest, ACheckRefusedAsUnsharedWithdrawsThatImletOnly)
{
    auto server = ownerServer();
    const Connection c = addOwner({server->address()});
    store->updateReceived(owner->id(), listed);
    // The old script is copied out before being replaced, and the wrapper keeps that copy; it
    // changes "check" and passes on everything else, so the proof still succeeds.
    auto base = server->script;
    server->script = [base](const Wire &message, const QString &nonce) -> std::optional<Wire> {
        if (message.type != QLatin1String("check"))
            return base(message, nonce);
        Wire refused = Wire::of(QStringLiteral("refused"));
        refused.refusal = ShareRefusal::unshared;
        return refused;
    };
    Outcome<quint16> outcome;
    client->open(received(kNotes), outcome.callback());
    ASSERT_TRUE(outcome.arrived());
    EXPECT_EQ(outcome.error(), SharingError::refused(ShareRefusal::unshared));
    EXPECT_EQ(received(kNotes).state, ReceivedImlet::State::unshared);
    EXPECT_EQ(received(kSite).state, ReceivedImlet::State::available);
    // Forwarders are QTcpServer children of the client, which is how tests count them.
    EXPECT_TRUE(client->findChildren<QTcpServer *>().isEmpty()) << "no forwarder for a refused open";
    ASSERT_EQ(messages(*server, QStringLiteral("check")), 1);
    EXPECT_EQ(server->received.last().imlet, kNotes);
}

TEST_F(SharingClientTest, OpeningForAnOwnerWhoIsNoConnectionIsNotPaired)
{
    // Built by hand because the store has neither the connection nor the imlet. The answer has to
    // come from looking the owner up, with no peer involved.
    ReceivedImlet r;
    r.ownerID = owner->id();
    r.info = imlet(kNotes, QStringLiteral("Notes"));
    Outcome<quint16> opened;
    client->open(r, opened.callback());
    Outcome<SharingDone> noted;
    client->sendFeedback(r, QStringLiteral("Nice"), std::nullopt, noted.callback());
    ASSERT_TRUE(opened.arrived());
    ASSERT_TRUE(noted.arrived());
    EXPECT_EQ(opened.error(), SharingError::notPaired());
    EXPECT_EQ(noted.error(), SharingError::notPaired());
}

TEST_F(SharingClientTest, FeedbackCarriesTheNoteAndPictureAndARefusalChangesNothing)
{
    auto server = ownerServer();
    addOwner({server->address()});
    store->updateReceived(owner->id(), listed);
    // The length is given explicitly: 8 signature bytes and 14 of text make 22. The first byte is
    // not valid UTF-8 on its own, so the picture has to travel as base64.
    const QByteArray picture("\x89PNG\r\n\x1a\n picture bytes", 22);
    Outcome<SharingDone> sent;
    client->sendFeedback(received(kNotes), QStringLiteral("The button is off"), picture, sent.callback());
    ASSERT_TRUE(sent.arrived());
    EXPECT_FALSE(sent.error());
    ASSERT_EQ(messages(*server, QStringLiteral("feedback")), 1);
    // A copy, because the server's list of messages grows with the next request.
    const Wire note = server->received.last();
    EXPECT_EQ(note.imlet, kNotes);
    EXPECT_EQ(note.note, QStringLiteral("The button is off"));
    EXPECT_EQ(note.image, Crypto::toBase64(picture));

    auto base = server->script;
    server->script = [base](const Wire &message, const QString &nonce) -> std::optional<Wire> {
        if (message.type != QLatin1String("feedback"))
            return base(message, nonce);
        Wire refused = Wire::of(QStringLiteral("refused"));
        refused.refusal = ShareRefusal::unshared;
        return refused;
    };
    const SharingFile before = store->data();
    Outcome<SharingDone> refused;
    client->sendFeedback(received(kNotes), QStringLiteral("Again"), std::nullopt, refused.callback());
    ASSERT_TRUE(refused.arrived());
    EXPECT_EQ(refused.error(), SharingError::refused(ShareRefusal::unshared));
    EXPECT_FALSE(server->received.last().image) << "no picture, no field";
    // The same refusal on a "check" withdraws the imlet; on feedback it is reported to the caller
    // and the store stays as it was.
    EXPECT_EQ(received(kNotes).state, ReceivedImlet::State::available);
    EXPECT_EQ(store->data().received, before.received);
}

// ---- Joining

TEST_F(SharingClientTest, AJoinSignsTheChallengeAndTakesTheAnswersAddressAsClaimed)
{
    auto server = ownerServer();
    ProfileInvite invite = owner->makeInvite();
    invite.ticketID = QStringLiteral("9b0c1f4e-1d2a-4c55-9e8e-0a1b2c3d4e5f");
    invite.ticketSecret = Crypto::toBase64(Crypto::randomBytes(32));
    invite.addresses = QStringList{server->address()};
    server->addKey(*SharingTLS::ticketEntry(*invite.ticketID, *invite.ticketSecret));
    // The inviter is stored before the join, so the answer updates a known connection whose
    // address came from the invite.
    store->accept(invite);

    const QString inviter = owner->id();
    const QByteArray viewerKey = viewer->publicKey();
    // Decodes the invite's text secret into the key that both the TLS ticket entry and the MAC
    // rest on.
    const Crypto::SecretBytes ticketKey = *PairingKeys::symmetricKey(*invite.ticketSecret);
    bool proven = false;
    // Captures by reference, which holds because the locals above outlive the wait for the
    // outcome. The flag is overwritten on every message, so the last one decides.
    server->script = [&](const Wire &message, const QString &nonce) -> std::optional<Wire> {
        const QString ticket = message.ticketID.value_or(QString());
        // The signature covers nonce, inviter and ticket id joined by '|', the same three values
        // the MAC takes as a list. Both sides must build this text byte for byte alike.
        const QByteArray signed_ = (nonce + u'|' + inviter + u'|' + ticket).toUtf8();
        // Each optional field is tested before it is dereferenced, so a missing one makes the
        // result false instead of crashing. The card must match the viewer's id and must carry no
        // addresses.
        proven = message.type == QLatin1String("join") && ticket == *invite.ticketID
            && SharingTLS::verify(message.mac, {nonce, inviter, ticket}, SharingTLS::handshakeKey(ticketKey))
            && message.signature
            && Crypto::verify(viewerKey, signed_, Crypto::fromBase64(*message.signature).value_or(QByteArray()))
            && message.identity && message.identity->peerID() == viewer->id() && !message.identity->addresses;
        // Sent whether or not the proof held, so a bad proof is reported by the check on the flag
        // below and not as a failed join.
        Wire joined = Wire::of(QStringLiteral("joined"));
        joined.state = Connection::State::connected;
        joined.addresses = QStringList{QStringLiteral("10.0.0.9:47470")};
        return joined;
    };
    Outcome<Connection::State> outcome;
    client->join(invite, outcome.callback());
    ASSERT_TRUE(outcome.arrived());
    ASSERT_FALSE(outcome.error());
    EXPECT_EQ(outcome.value(), Connection::State::connected);
    EXPECT_TRUE(proven) << "the MAC, the signature or the card was not what the inviter checks";
    // The server also holds the viewer's personal key here, so the identity shows that a join uses
    // the ticket even when the other key would have worked.
    EXPECT_EQ(server->identities, QStringList{QStringLiteral("ticket-") + *invite.ticketID});

    const auto c = store->connection(inviter);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->state, Connection::State::connected);
    EXPECT_EQ(c->addresses, (QStringList{server->address(), QStringLiteral("10.0.0.9:47470")}))
        << "an address the answer claims goes after what is known";
}

TEST_F(SharingClientTest, AJoinWithoutAUsableTicketFailsWithoutDialling)
{
    // A running server at the invite's address, so any attempt to dial would be recorded and show
    // in the check after the loop.
    ScriptedSharingServer server;
    ProfileInvite base = owner->makeInvite();
    base.addresses = QStringList{server.address()};
    struct Row {
        const char *name;
        std::optional<QString> ticketID;
        std::optional<QString> secret;
    };
    const Row rows[] = {
        {"no ticket", std::nullopt, std::nullopt},
        {"no secret", QStringLiteral("9b0c1f4e-1d2a-4c55-9e8e-0a1b2c3d4e5f"), std::nullopt},
        {"a secret that is not base64", QStringLiteral("9b0c1f4e-1d2a-4c55-9e8e-0a1b2c3d4e5f"),
         QStringLiteral("not base64!")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        ProfileInvite invite = base;
        invite.ticketID = row.ticketID;
        invite.ticketSecret = row.secret;
        Outcome<Connection::State> outcome;
        client->join(invite, outcome.callback());
        ASSERT_TRUE(outcome.arrived());
        EXPECT_EQ(outcome.error(), SharingError::failed());
    }
    EXPECT_TRUE(server.acceptedAt.isEmpty());
}

// ---- Forwarders and tunnels

TEST_F(SharingClientTest, OneForwarderPerImletUntilStopped)
{
    auto server = ownerServer();
    addOwner({server->address()});
    store->updateReceived(owner->id(), listed);

    const quint16 port = openPort(received(kNotes));
    ASSERT_NE(port, 0);
    // A second open of the same imlet gives the same port, so addresses already open in a browser
    // keep working.
    EXPECT_EQ(openPort(received(kNotes)), port);
    EXPECT_EQ(client->findChildren<QTcpServer *>().size(), 1) << "the second open made a listener of its own";
    EXPECT_EQ(messages(*server, QStringLiteral("check")), 2) << "each open asks the owner again";

    const quint16 other = openPort(received(kSite));
    EXPECT_NE(other, port);

    client->stop();
    QTcpSocket late;
    // connectToHost() takes the socket out of the unconnected state, so the wait below ends on a
    // refusal and not on the state the socket started in.
    late.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_TRUE(waitUntil([&] { return late.state() == QAbstractSocket::UnconnectedState; }))
        << "a stopped forwarder still takes connections";
    // stop() also forgets the forwarder, so the next open creates a new listener instead of
    // handing out the closed port.
    const quint16 fresh = openPort(received(kNotes));
    EXPECT_NE(fresh, 0);
    EXPECT_NE(fresh, port);
}

TEST_F(SharingClientTest, EveryBrowserConnectionIsItsOwnTunnel)
{
    EchoImlet echo;
    auto server = ownerServer();
    // The port the server joins an accepted "open" to; it has to be set before a browser connects.
    server->tunnelPort = echo.serverPort();
    addOwner({server->address()});
    store->updateReceived(owner->id(), listed);
    const quint16 port = openPort(received(kNotes));

    // A mebibyte one way, so the relay's chunks and the TLS records are
    // many, and a second connection alongside it. The owner lookup is the
    // real one: it must let this user's own connections in.
    QByteArray big(1 << 20, Qt::Uninitialized);
    // The factor runs through all byte values in 256 steps, and the shifted index changes every
    // 512 bytes, so neighbouring blocks differ and a swapped piece changes the hash.
    for (qsizetype i = 0; i < big.size(); ++i)
        big[i] = char((i * 131) ^ (i >> 9));
    Browser first(port);
    Browser second(port);
    // Connected here means accepted by the forwarder. The tunnel behind it may still be opening,
    // so bytes written now must be kept until it is ready.
    ASSERT_TRUE(waitUntil([&] {
        return first.socket.state() == QAbstractSocket::ConnectedState
            && second.socket.state() == QAbstractSocket::ConnectedState;
    }));
    first.socket.write(big);
    second.socket.write("GET / HTTP/1.1\r\nHost: x.localhost\r\n\r\n");
    // The short request is 16 + 19 + 2 = 37 bytes: request line, host line and blank line, each
    // with its line ending.
    ASSERT_TRUE(waitUntil([&] { return first.got.size() >= big.size() && second.got.size() >= 37; }))
        << "got " << first.got.size() << " and " << second.got.size();
    EXPECT_EQ(sha256(first.got), sha256(big));
    EXPECT_EQ(second.got, QByteArray("GET / HTTP/1.1\r\nHost: x.localhost\r\n\r\n"));
    EXPECT_EQ(messages(*server, QStringLiteral("open")), 2);
    // One proof for the check made by openPort() and one for each of the two tunnels.
    EXPECT_EQ(messages(*server, QStringLiteral("auth")), 3) << "the check and each tunnel prove themselves";
    EXPECT_EQ(echo.connections, 2);
    for (const Wire &w : server->received) {
        if (w.type == QLatin1String("open")) {
            EXPECT_EQ(w.imlet, kNotes);
        }
    }

    // Closing the browser's side ends the tunnel to the imlet too.
    first.socket.disconnectFromHost();
    second.socket.disconnectFromHost();
    // The echo server deletes its sockets as they disconnect, so none left means both ends were
    // closed through the relay.
    EXPECT_TRUE(waitUntil([&] { return echo.findChildren<QTcpSocket *>().isEmpty(); }));
}

TEST_F(SharingClientTest, ABrowserSeesARefusedOrUnprovenTunnelOnlyAsAClosedConnection)
{
    EchoImlet echo;
    struct Row {
        const char *name;
        bool refuseOpen;
        bool otherUser;
    };
    const Row rows[] = {
        {"the owner refuses the open", true, false},
        {"a connection of another user on this computer", false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        auto server = ownerServer();
        server->tunnelPort = echo.serverPort();
        addOwner({server->address()});
        store->updateReceived(owner->id(), listed);
        if (row.refuseOpen) {
            auto base = server->script;
            server->script = [base](const Wire &message, const QString &nonce) -> std::optional<Wire> {
                if (message.type != QLatin1String("open"))
                    return base(message, nonce);
                Wire refused = Wire::of(QStringLiteral("refused"));
                refused.refusal = ShareRefusal::notRunning;
                return refused;
            };
        }
        const uid_t me = ::getuid();
        // Replaces the lookup of who owns a connecting socket and sets the user to accept. me + 1
        // differs from me, so the second row looks like a stranger's connection without needing a
        // second account.
        client->setSocketOwner(
            [&row, me](const QTcpSocket &) -> std::optional<uid_t> { return row.otherUser ? me + 1 : me; }, me);
        // The check succeeds in both rows, so the forwarder exists and what follows concerns the
        // browser's connection alone.
        const quint16 port = openPort(received(kNotes));
        Browser browser(port);
        browser.socket.write("GET / HTTP/1.1\r\n\r\n");
        // closed needs an established connection, so the forwarder did accept before it hung up.
        ASSERT_TRUE(waitUntil([&] { return browser.closed; }));
        EXPECT_TRUE(browser.got.isEmpty()) << "the browser was told something: " << browser.got.constData();
        // A refused open reaches the owner once; another user's connection is dropped before the
        // owner is asked.
        EXPECT_EQ(messages(*server, QStringLiteral("open")), row.refuseOpen ? 1 : 0);
        // Ends this row's forwarder. It serves the same imlet as the next row's, which would
        // otherwise get the old port back.
        client->stop();
    }
    // Checked once for both rows: neither kind of connection got through to the imlet.
    EXPECT_EQ(echo.connections, 0);
}

TEST_F(SharingClientTest, AClientThatIsGoneLeavesTheStoreAlone)
{
    // Discovery outlives the client, and answers after it is gone.
    auto server = ownerServer();
    FakeServiceDiscovery::publish(owner->id(), QStringLiteral("_imlet._tcp"), {QHostAddress::LocalHost, server->port()});
    // No stored address, so the request depends entirely on the answer from discovery.
    const Connection c = addOwner({});
    Outcome<QList<SharedImletInfo>> outcome;
    // Both callbacks count into the same number, so zero later rules out a report of new imlets as
    // well as a result.
    client->refresh(c, [&](const QList<SharedImletInfo> &) { ++outcome.calls; }, outcome.callback());
    // Confirms that the question is already out before the client is destroyed; otherwise there
    // would be no late answer to test.
    ASSERT_EQ(discovery.asked(), QStringList{owner->id()});
    client.reset();
    bool answered = false;
    // The timer starts after the question was asked, so waiting for it runs the event loop and
    // gives a pending answer the chance to arrive.
    QTimer::singleShot(0, [&] { answered = true; });
    ASSERT_TRUE(waitUntil([&] { return answered; }));
    EXPECT_EQ(outcome.calls, 0);
    EXPECT_TRUE(server->acceptedAt.isEmpty()) << "a client that is gone dialled";
    // A refresh that reached the owner would have set lastSeen, so an empty value shows the store
    // was left untouched.
    EXPECT_FALSE(store->connection(owner->id())->lastSeen);
}

}
