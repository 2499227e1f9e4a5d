/*
 * Runs a live SharingServer on loopback and checks what a client sees of it: who gets a greeting,
 * what ends a connection without an answer, and when a port is open at all. Most tests write a
 * viewer into Ann's store before they start the server, then let a TestPeer offer that viewer's
 * key, take the hello and sign its nonce. One test goes through the openssl command instead, so
 * handshake and framing are also checked without the project's client code. The later tests follow
 * restart() and stop(), waiting for the callback before they look at the port, the keys or the
 * published service.
 */
#include "SharingServerTestFixture.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FreePort.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRandomGenerator>
#include <QTimer>
#include <QtEndian>

#include <functional>

namespace {

// The length counts the payload alone, not its own four bytes: the 15 bytes of {"type":"list"}
// become 00 00 00 0f and then the text, 19 bytes in all.
QByteArray framed(const QByteArray &json)
{
    QByteArray frame(4, '\0');
    qToBigEndian<quint32>(quint32(json.size()), frame.data());
    return frame + json;
}

// s_client's stdout, read as frames: the length, then the JSON.
std::optional<QJsonObject> frameIn(const QByteArray &bytes)
{
    // Too few bytes means "not yet", so a caller may ask again as more output arrives.
    if (bytes.size() < 4)
        return std::nullopt;
    const quint32 length = qFromBigEndian<quint32>(bytes.constData());
    // The length is widened before 4 is added, so on a 64-bit build a huge claimed length cannot
    // wrap round to a small sum. With a length of 15, 18 bytes are still incomplete and 19 are
    // enough.
    if (bytes.size() < 4 + qsizetype(length))
        return std::nullopt;
    // Bytes after the frame are ignored here. Text that is not a JSON object gives an empty object
    // rather than nullopt, so callers still have to look at the fields.
    return QJsonDocument::fromJson(bytes.mid(4, length)).object();
}

// A TLS client made of the openssl command line tool, with this process talking to it through its
// standard input and output. Output gathers in m_out; hello() takes the greeting off its front,
// and rest() shows what remains.
class SClient
{
public:
    SClient(quint16 port, const SharingTLS::KeyEntry &entry)
    {
        // The options fix TLS 1.2 and one PSK cipher, and the key goes in as hex, the form -psk
        // expects. With -quiet s_client prints no session details, so its standard output holds
        // just the bytes the server sent and can be parsed as frames.
        m_process.start(QStringLiteral("openssl"),
                        {QStringLiteral("s_client"), QStringLiteral("-connect"),
                         QStringLiteral("127.0.0.1:%1").arg(port), QStringLiteral("-tls1_2"), QStringLiteral("-cipher"),
                         QStringLiteral("ECDHE-PSK-CHACHA20-POLY1305"), QStringLiteral("-psk"),
                         QString::fromLatin1(entry.key.bytes().toHex()), QStringLiteral("-psk_identity"),
                         entry.identity, QStringLiteral("-quiet")});
    }
    // Killing and then waiting lets the process finish before m_process is destroyed; Qt warns
    // when a QProcess is destroyed while it still runs.
    ~SClient()
    {
        m_process.kill();
        m_process.waitForFinished();
    }

    std::optional<QJsonObject> hello()
    {
        // The condition itself drains the output, so a frame that arrives in pieces is put
        // together over several checks. If openssl cannot start or the handshake fails, the
        // process is not running and the wait ends early with nothing.
        waitUntil([&] {
            m_out += m_process.readAllStandardOutput();
            return frameIn(m_out).has_value() || m_process.state() == QProcess::NotRunning;
        });
        const auto message = frameIn(m_out);
        // The greeting is cut off, header included, so that rest() shows later bytes alone: for 15
        // bytes of JSON, 19 are removed.
        if (message)
            m_out.remove(0, 4 + qFromBigEndian<quint32>(m_out.constData()));
        return message;
    }
    void write(const QByteArray &bytes) { m_process.write(bytes); }
    // Whether s_client ends, which it does when the server closes, and what
    // it printed after the greeting.
    bool ends() { return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }); }
    // Nothing is cleared, so a second call returns the same bytes again. Call hello() first, or
    // the greeting counts as an answer, and call ends() first, or late output may be missed.
    QByteArray rest()
    {
        m_out += m_process.readAllStandardOutput();
        return m_out;
    }

private:
    QProcess m_process;
    QByteArray m_out;
};

}

TEST_F(SharingServerTest, AnIndependentTlsClientIsGreetedAndThenClosedWithoutAFrame)
{
    pair(bo, Connection::State::connected);
    startServer();

    // Bo's real key is used, so the TLS handshake succeeds and the failure can come only from the
    // message sent afterwards.
    SClient badMac(*server->port(), keyOf(bo));
    const auto hello = badMac.hello();
    ASSERT_TRUE(hello) << "the PSK handshake of TLS 1.2 completes for a client that is not ours";
    EXPECT_EQ((*hello)[QStringLiteral("type")].toString(), QStringLiteral("hello"));
    EXPECT_EQ((*hello)[QStringLiteral("peer")].toString(), ann.id());
    const QString nonce = (*hello)[QStringLiteral("nonce")].toString();
    EXPECT_TRUE(SharingTLS::isNonce(nonce)) << nonce.toStdString();

    // A well-formed message from a paired peer in which only the mac is made up, so the proof is
    // what fails and not the JSON.
    QJsonObject auth {{QStringLiteral("type"), QStringLiteral("auth")},
                      {QStringLiteral("peer"), bo.id()},
                      {QStringLiteral("mac"), Crypto::toBase64(QByteArray(32, 'x'))}};
    badMac.write(framed(QJsonDocument(auth).toJson(QJsonDocument::Compact)));
    ASSERT_TRUE(badMac.ends());
    EXPECT_TRUE(badMac.rest().isEmpty()) << "a failed proof gets no answer";

    // Nor does a connection that never even begins TLS: the limit counts
    // from the TCP accept.
    QTcpSocket bare;
    // The bare socket connects before the silent client does, so its time runs out first; once the
    // silent one has been ended, this one is due as well.
    bare.connectToHost(QHostAddress::LocalHost, *server->port());
    ASSERT_TRUE(bare.waitForConnected(5000));
    // This client finishes TLS with a good key but sends no proof, the other way to stay unproven.
    SClient silent(*server->port(), keyOf(bo));
    const auto second = silent.hello();
    ASSERT_TRUE(second);
    EXPECT_NE((*second)[QStringLiteral("nonce")].toString(), nonce) << "every connection gets a fresh challenge";
    ASSERT_TRUE(silent.ends()) << "a connection that proves nothing is ended after ten seconds";
    EXPECT_TRUE(silent.rest().isEmpty());
    // The socket learns of the close through the event loop, so its state is polled rather than
    // read once.
    EXPECT_TRUE(waitUntil([&] { return bare.state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(server->openConnectionCount(), 0);
}

TEST_F(SharingServerTest, ProtocolViolationsCloseTheConnectionWithoutAnAnswer)
{
    pair(bo, Connection::State::connected);
    pair(cy, Connection::State::connected);
    // The ticket is made before the server starts, so its key is in the table too; the join row
    // then fails over the key used, not over an unknown ticket.
    const PairingTicket ticket = ann.store->makeTicket(std::nullopt);
    startServer();

    // A greeting taken on one connection, for the replay row.
    TestPeer earlier(*server->port(), keyOf(bo));
    ASSERT_TRUE(earlier.greeted());

    // The key Bo's proofs are rightly signed with, so the first row is wrong in nothing but the
    // order of the ids.
    const Crypto::SecretBytes boKey = SharingTLS::handshakeKey(pairingKeyOf(bo));
    // Each row builds its frame from the greeting of its own connection, because the nonce differs
    // every time, and names the key for the TLS handshake separately from whoever the frame claims
    // to be. The oversized row sends at most 4096 bytes of what its header announces, so the
    // server cannot count on the rest arriving.
    struct Row {
        const char *name;
        std::function<QByteArray(const Wire &hello)> frame;
        SharingTLS::KeyEntry key;
    } rows[] = {
        {"the two ids swapped in the proof",
         [&](const Wire &hello) {
             Wire auth = authOf(bo, hello);
             // A right proof signs the nonce, then Ann's id, then Bo's, as authOf() does. Here the
             // last two change places, which shows that a proof is bound to its direction.
             auth.mac = SharingTLS::sign({*hello.nonce, bo.id(), ann.id()}, boKey);
             return auth.frame();
         },
         keyOf(bo)},
        {"a proof made for an earlier connection's nonce",
         [&](const Wire &) { return authOf(bo, *earlier.hello).frame(); }, keyOf(bo)},
        {"a valid proof of another person over Bo's key",
         [&](const Wire &hello) { return authOf(cy, hello).frame(); }, keyOf(bo)},
        {"a request before any proof", [](const Wire &) { return Wire::of(QStringLiteral("list")).frame(); },
         keyOf(bo)},
        {"a type no one sends first", [](const Wire &) { return Wire::of(QStringLiteral("hello")).frame(); },
         keyOf(bo)},
        {"a frame of length 0", [](const Wire &) { return QByteArray(4, '\0'); }, keyOf(bo)},
        {"a frame one byte over the limit",
         [](const Wire &) { return framed(QByteArray(Wire::maximumLength + 1, ' ')).left(4096); }, keyOf(bo)},
        {"a join over a person's key, not the ticket's",
         [&](const Wire &hello) {
             // Di's join is made up as for a live ticket: the mac comes from the ticket's secret
             // and the signature from her own profile. What does not fit is the connection, whose
             // handshake ran under Bo's key.
             Wire join = Wire::of(QStringLiteral("join"));
             join.ticketID = ticket.id;
             const Crypto::SecretBytes secret(*Crypto::fromBase64(ticket.secret));
             join.mac = SharingTLS::sign({*hello.nonce, ann.id(), ticket.id}, SharingTLS::handshakeKey(secret));
             ProfileInvite card = di.profile->makeInvite();
             join.identity = card;
             // Di signs the nonce, Ann's id and the ticket id joined by bars, so the signature
             // belongs to this one connection, server and ticket.
             join.signature = Crypto::toBase64(
                 di.profile->sign(QStringLiteral("%1|%2|%3").arg(*hello.nonce, ann.id(), ticket.id).toUtf8()));
             return join.frame();
         },
         keyOf(bo)},
    };
    // Every row gets a new connection, since a violation ends the one it was sent on.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        TestPeer peer(*server->port(), row.key);
        ASSERT_TRUE(peer.greeted());
        peer.sendRaw(row.frame(*peer.hello));
        EXPECT_TRUE(peer.closesWithoutFrame());
    }
    // Di was never paired in this test, so an entry under her id could come only from that join.
    EXPECT_TRUE(ann.store->connection(di.id()) == std::nullopt) << "a join over the wrong key changes nothing";

    // What passed none of that still signs in.
    EXPECT_TRUE(signedIn(bo)->isOpen());
}

TEST_F(SharingServerTest, RandomAndMangledFramesNeverGetAnAnswerAndTheServerStillGreets)
{
    pair(bo, Connection::State::connected);
    startServer();
    // A fixed seed, so that a failing round can be run again.
    QRandomGenerator generator(20270101);
    QRandomGenerator *random = &generator;

    // Proofs under a key no one holds, so that no mutation can make one
    // valid by chance: any answer at all is a fault.
    const Crypto::SecretBytes wrongKey(Crypto::randomBytes(32));
    // Kind 0 is a complete auth signed with the wrong key, 1 is deep nesting, 2 holds bytes that
    // are not valid UTF-8, 3 gives fields the wrong JSON type, and the rest is 1 to 1999 random
    // bytes, as the upper bound is exclusive.
    const auto seedFor = [&](const Wire &hello, int kind) -> QByteArray {
        switch (kind) {
        case 0: {
            Wire auth = Wire::of(QStringLiteral("auth"));
            auth.peer = bo.id();
            auth.mac = SharingTLS::sign({*hello.nonce, ann.id(), bo.id()}, wrongKey);
            return auth.toJson();
        }
        case 1:
            // The brackets balance, so the depth of 30000 arrays is the point of this seed and not
            // a syntax error.
            return QByteArray("{\"type\":\"auth\",\"peer\":") + QByteArray(30000, '[') + QByteArray(30000, ']') + "}";
        case 2:
            // Each hex escape is followed by a backslash. A hex digit placed right after one would
            // be read as part of the escape and change the byte.
            return QByteArray("{\"type\":\"auth\",\"peer\":\"\xc3\x28\xed\xa0\x80\xff\",\"mac\":\"\xf0\x28\x8c\"}");
        case 3:
            return QByteArray("{\"type\":\"join\",\"identity\":{\"name\":1},\"ticketID\":[]}");
        default: {
            QByteArray bytes(random->bounded(1, 2000), '\0');
            for (char &c : bytes)
                c = char(random->bounded(256));
            return bytes;
        }
        }
    };
    // 300 rounds give each of the five kinds 60 turns. Rounds divisible by three send their seed
    // unedited, so round 15 sends kind 0 as it was built.
    for (int i = 0; i < 300; ++i) {
        TestPeer peer(*server->port(), keyOf(bo));
        ASSERT_TRUE(peer.greeted()) << "round " << i;
        QByteArray json = seedFor(*peer.hello, i % 5);
        // Flip, drop or insert a few bytes of the seed on most rounds.
        const int edits = i % 3 == 0 ? 0 : random->bounded(1, 6);
        // One to five edits are made. An edit can remove the last byte, so emptiness is checked
        // before each one; there would be no position left to pick.
        for (int e = 0; e < edits && !json.isEmpty(); ++e) {
            // The position is drawn from the current size, which earlier edits may have changed,
            // and so stays a valid index.
            const qsizetype at = random->bounded(json.size());
            switch (random->bounded(3)) {
            case 0: json[at] = char(random->bounded(256)); break;
            case 1: json.remove(at, 1); break;
            default: json.insert(at, char(random->bounded(256))); break;
            }
        }
        // Some frames claim more or fewer bytes than follow.
        QByteArray frame = json.isEmpty() ? QByteArray(4, '\0') : framed(json);
        // Rounds 0, 7, 14 and so on lose their last byte: a header that says 100 is followed by
        // 99. When the JSON was edited down to nothing, the header itself is cut to three bytes.
        if (i % 7 == 0)
            frame = frame.left(frame.size() - 1);
        peer.sendRaw(frame);
        // The client hangs up after a short frame, as the server would otherwise sit waiting for
        // the missing byte. Qt still sends what is buffered before it closes.
        if (i % 7 == 0)
            peer.socket().disconnectFromHost();
        EXPECT_TRUE(peer.closesWithoutFrame()) << "round " << i << ": " << json.left(200).toHex().toStdString();
    }
    EXPECT_TRUE(signedIn(bo)->isOpen());
}

TEST_F(SharingServerTest, TheConnectionLimitsCountFromTheTcpAccept)
{
    pair(bo, Connection::State::connected);
    startServer();

    // 48 unproven connections from four loopback addresses, twelve each: the
    // per-address limit is not what stops the 49th.
    std::vector<std::unique_ptr<TestPeer>> peers;
    // The last part of the address runs 2, 3, 4, 5 and then starts again at 2 when i is 4.
    for (int i = 0; i < SharingServer::maxOpen; ++i) {
        peers.push_back(std::make_unique<TestPeer>(
            *server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i % 4))));
    }
    // All peers are opened before the first wait, so their handshakes overlap and the full set can
    // stand together before the proof limit reaches the earliest.
    for (auto &peer : peers)
        ASSERT_TRUE(peer->greeted());
    EXPECT_EQ(server->openConnectionCount(), SharingServer::maxOpen);

    TestPeer extra(*server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.5")));
    EXPECT_TRUE(extra.closesWithoutFrame());
    EXPECT_TRUE(std::all_of(peers.begin(), peers.end(), [](const auto &p) { return p->isOpen(); }))
        << "the 49th was closed on arrival, not by the ten-second proof limit";

    peers.clear();
    // The server notices the closed sockets only as its events run. Going on before the count is
    // zero would let old connections use up places in the next part.
    ASSERT_TRUE(waitUntil([&] { return server->openConnectionCount() == 0; }));

    // From one address, sixteen may wait to prove themselves; the 17th is
    // turned away while another address is still served.
    for (int i = 0; i < SharingServer::maxUnprovenPerSource; ++i)
        peers.push_back(std::make_unique<TestPeer>(*server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.6"))));
    for (auto &peer : peers)
        ASSERT_TRUE(peer->greeted());
    TestPeer seventeenth(*server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.6")));
    EXPECT_TRUE(seventeenth.closesWithoutFrame());
    TestPeer elsewhere(*server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.7")));
    EXPECT_TRUE(elsewhere.greeted());

    // A proven connection no longer counts against its address.
    peers.front()->send(authOf(bo, *peers.front()->hello));
    // Waiting for the "ok" makes sure the proof has been counted before the next connection
    // arrives. A missing answer becomes an empty Wire and fails the comparison instead of
    // dereferencing nothing.
    ASSERT_EQ(peers.front()->next().value_or(Wire()).type, QStringLiteral("ok"));
    // Fifteen of the sixteen are still unproven, so this one takes the sixteenth place again.
    TestPeer afterProof(*server->port(), keyOf(bo), QHostAddress(QStringLiteral("127.0.0.6")));
    EXPECT_TRUE(afterProof.greeted());
}

// The check takes the address and the interface list as arguments, so it needs no fixture, no
// running server and nothing from the machine's real network.
TEST(SharingServerSources, OnlyLocalNetworksAreServed)
{
    const QList<QNetworkAddressEntry> own = [] {
        QNetworkAddressEntry entry;
        entry.setIp(QHostAddress(QStringLiteral("100.64.3.7")));
        entry.setPrefixLength(24);
        return QList<QNetworkAddressEntry> {entry};
    }();
    struct Row {
        const char *address;
        bool served;
    } rows[] = {
        {"127.0.0.1", true},
        {"127.9.9.9", true},
        {"10.1.2.3", true},
        {"172.16.0.1", true},
        {"172.31.255.254", true},
        {"172.32.0.1", false}, // just past the private /12
        {"192.168.44.5", true},
        {"169.254.10.10", true},
        {"100.64.3.200", true}, // the subnet of one of our own interfaces
        {"100.64.4.1", false},
        {"8.8.8.8", false},
        {"::ffff:192.168.1.9", true}, // a mapped IPv4 address counts as that address
        {"::ffff:8.8.4.4", false},
        {"2001:db8::1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.address);
        EXPECT_EQ(SharingServer::servesSource(QHostAddress(QString::fromLatin1(row.address)), own), row.served);
    }
}

TEST_F(SharingServerTest, TheListenerFollowsTheKeyTableAndKeepsItsPort)
{
    const auto restarted = [&] {
        bool done = false;
        server->restart([&] { done = true; });
        return waitUntil([&] { return done; });
    };
    // The fixture creates the viewers but pairs none of them, so Ann's store has neither a person
    // nor a ticket to make a key from.
    ASSERT_TRUE(restarted()) << "with no key at all the caller still hears back";
    EXPECT_FALSE(server->port());
    EXPECT_TRUE(server->addresses().isEmpty());

    // A live invite alone is a key; once it is ended there is none, and
    // nothing may listen.
    const PairingTicket ticket = ann.store->makeTicket(std::nullopt);
    ASSERT_TRUE(restarted());
    ASSERT_TRUE(server->port());
    // The number is copied because port() is empty once the listener goes, and both the probe and
    // the later comparison need it.
    const quint16 port = *server->port();
    TestPeer joiner(port, *SharingTLS::ticketEntry(ticket.id, ticket.secret));
    EXPECT_TRUE(joiner.greeted());
    ann.store->endTickets(std::nullopt);
    ASSERT_TRUE(restarted());
    EXPECT_FALSE(server->port());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(2000)) << "no listener without keys";

    // Back on the same port; a person removed since keeps a key, so that
    // they can be told they were removed.
    pair(bo, Connection::State::connected);
    ASSERT_TRUE(restarted());
    EXPECT_EQ(server->port(), port);
    ann.store->remove(bo.id());
    ASSERT_TRUE(restarted());
    EXPECT_EQ(server->port(), port) << "the key table is swapped in place";
    TestPeer peer(*server->port(), keyOf(bo));
    ASSERT_TRUE(peer.greeted());
    // Bo's proof is still a right one, so he gets an answer with a reason, where a failed proof
    // would have met a plain close.
    peer.send(authOf(bo, *peer.hello));
    const auto answer = peer.next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->refusal, ShareRefusal::removed);
}

TEST_F(SharingServerTest, RestartsAskedForTogetherRunInOrderWithTheLatestKeys)
{
    pair(bo, Connection::State::connected);
    startServer();
    const quint16 port = *server->port();

    QStringList calls;
    bool cyWelcome = false;
    // Cy is paired between the two requests, before the event loop has run again, so the second
    // request is the one that has to bring his key into the table.
    server->restart([&] { calls << QStringLiteral("first"); });
    pair(cy, Connection::State::connected); // an access change asks for one more
    // The peer's waits run the event loop inside the callback, so the server has to serve clients
    // while it is still reporting a finished restart.
    server->restart([&] {
        calls << QStringLiteral("second");
        // The keys at the time of the last request count once it is done.
        TestPeer peer(*server->port(), keyOf(cy));
        if (peer.greeted()) {
            peer.send(authOf(cy, *peer.hello));
            cyWelcome = peer.next().value_or(Wire()).type == QLatin1String("ok");
        }
    });
    ASSERT_TRUE(waitUntil([&] { return calls.size() == 2; }));
    EXPECT_EQ(calls, (QStringList {QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_TRUE(cyWelcome);
    EXPECT_EQ(server->port(), port);
}

TEST_F(SharingServerTest, StopDuringARestartCallsTheWaitingAndNothingListensAfter)
{
    pair(bo, Connection::State::connected);
    startServer();
    auto live = signedIn(bo);
    const quint16 port = *server->port();

    int called = 0;
    // Both requests and the stop follow each other without a turn of the event loop, so the stop
    // meets restarts that are still waiting.
    server->restart([&] { ++called; });
    server->restart([&] { ++called; });
    server->stop();
    // There is no wait before this check: stop() has to make the calls before it returns.
    EXPECT_EQ(called, 2) << "a caller waiting for the restart is not left waiting for ever";
    EXPECT_TRUE(live->waitClosed()) << "stop ends every connection";

    // Give a stale restart step every chance to run.
    bool later = false;
    // The timer's real use is to keep the event loop turning for 200 ms, in which a leftover step
    // could run.
    QTimer::singleShot(200, [&] { later = true; });
    waitUntil([&] { return later; });
    EXPECT_FALSE(server->port());
    QTcpSocket probe;
    probe.connectToHost(QHostAddress::LocalHost, port);
    EXPECT_FALSE(probe.waitForConnected(2000)) << "no listener came back after the stop";

    // An access change while stopped does not bring it back either.
    pair(cy, Connection::State::connected);
    later = false;
    QTimer::singleShot(200, [&] { later = true; });
    waitUntil([&] { return later; });
    EXPECT_FALSE(server->port());
}

TEST_F(SharingServerTest, TheServiceIsPublishedOnlyWhileAdvertisingAndListening)
{
    pair(bo, Connection::State::connected);
    // The published services are read through static functions and shared by all tests in the
    // process, so what an earlier test left is cleared first.
    FakeServiceDiscovery::reset();
    // Declared before the server that holds its address, so it is destroyed after it.
    FakeServiceDiscovery discovery;
    const auto published = [&] { return FakeServiceDiscovery::published(ann.id(), QStringLiteral("_imlet._tcp")); };
    // The fixture's own server is built without a discovery object, so this test makes another
    // over the same store and leaves that one unstarted.
    SharingServer advertised(*ann.store, *ann.profile, &host, 0, &discovery);
    const auto restarted = [&] {
        bool done = false;
        advertised.restart([&] { done = true; });
        return waitUntil([&] { return done; });
    };
    ASSERT_TRUE(restarted());
    EXPECT_FALSE(published()) << "not discoverable: nothing is published";

    advertised.setAdvertises(true);
    ASSERT_TRUE(restarted());
    ASSERT_TRUE(advertised.port());
    ASSERT_TRUE(published()) << "published under the own profile id";
    // The server was asked for port 0, so the published number has to be the one the system gave
    // it.
    EXPECT_EQ(published()->port, *advertised.port());

    advertised.setAdvertises(false);
    ASSERT_TRUE(restarted());
    EXPECT_FALSE(published()) << "withdrawn when no longer discoverable";

    advertised.setAdvertises(true);
    ASSERT_TRUE(restarted());
    advertised.stop();
    EXPECT_FALSE(published()) << "withdrawn on stop";
}

TEST_F(SharingServerTest, ThePortIsKeptForTheNextLaunch)
{
    pair(bo, Connection::State::connected);
    // A port remembered earlier would be tried in place of the requested one and spoil the first
    // half.
    Defaults::shared().remove(QString::fromLatin1(SharingServer::lastPortKey));

    // The requested port is taken: any free port, remembered.
    QTcpServer squatter;
    ASSERT_TRUE(squatter.listen(QHostAddress::AnyIPv4, 0));
    const int wanted = squatter.serverPort();
    {
        // The inner scope destroys this server at its end, which frees its port for the next one
        // to take.
        SharingServer first(*ann.store, *ann.profile, &host, quint16(wanted), nullptr, &Defaults::shared());
        bool done = false;
        first.restart([&] { done = true; });
        ASSERT_TRUE(waitUntil([&] { return done; }));
        ASSERT_TRUE(first.port());
        EXPECT_NE(*first.port(), wanted);
        EXPECT_EQ(Defaults::shared().integerValue(QString::fromLatin1(SharingServer::lastPortKey)), *first.port());
    }
    // The requested port is free again from here on, so when the next server takes the remembered
    // one it shows which of the two comes first.
    squatter.close();
    const auto remembered = Defaults::shared().integerValue(QString::fromLatin1(SharingServer::lastPortKey));
    ASSERT_TRUE(remembered);

    SharingServer next(*ann.store, *ann.profile, &host, quint16(wanted), nullptr, &Defaults::shared());
    // Checked before any restart: the number is already known from the saved defaults, not from
    // listening.
    EXPECT_EQ(next.lastPort(), *remembered);
    bool done = false;
    next.restart([&] { done = true; });
    ASSERT_TRUE(waitUntil([&] { return done; }));
    if (next.port() != remembered) {
        // Another program on a busy machine may take the port in between;
        // only then is a different port right.
        QTcpServer probe;
        // If the probe can listen, the port was free and the server had no reason to move, so the
        // test goes on and fails below.
        if (!probe.listen(QHostAddress::AnyIPv4, quint16(*remembered)))
            GTEST_SKIP() << "port " << *remembered << " was taken by another program meanwhile";
    }
    EXPECT_EQ(next.port(), *remembered) << "peers' stored addresses stay good across launches";
}
