/*
 * Sends hand-built request frames to a live sharing server and checks both the answer and what
 * becomes of the connection afterwards. Two pieces of shared state steer the answers: host says
 * which imlets exist, what they run on and what was started, while ann.store says who may do what.
 * SetUp fills both and then starts the server; a test adjusts them, connects as a viewer, sends a
 * frame and reads the reply. A refusal closes the connection, an ok to a check or to feedback
 * leaves it reading requests, and an ok to an open turns it into a raw tunnel. Tests that issue a
 * ticket restart the server before they connect.
 */
#include "SharingServerTestFixture.h"

#include <QElapsedTimer>
#include <QtEndian>
#include <QTimer>

#include <functional>

namespace {

// Ids that sort in the order of the letters, as the share lists are kept.
QUuid imletID(int n)
{
    // The number is padded to eight decimal digits, so 3 becomes
    // 00000003-0000-4000-8000-000000000000. The fixed width is what makes text order equal number
    // order: 100 sorts behind 8, which it would not do unpadded.
    return QUuid(QStringLiteral("%1-0000-4000-8000-000000000000").arg(n, 8, 10, QLatin1Char('0')));
}

const QUuid kStopped = imletID(1);   // Bo may start it
const QUuid kViewOnly = imletID(2);  // Bo may only open it
const QUuid kFile = imletID(3);      // no start script
const QUuid kBadPort = imletID(4);   // "runs" on a port no socket can have
const QUuid kZeroPort = imletID(5);
const QUuid kGone = imletID(6);      // shared, but the registry has it no more
const QUuid kUnshared = imletID(7);  // not shared with Bo
// The highest of the fixed ids, so it comes last among them in a list. Ids from 100 up are used by
// the test that shares hundreds of imlets.
const QUuid kRunning = imletID(8);

// The image is the text that goes on the wire, not picture bytes, so a row can also pass text that
// does not decode. Left out, the field stays unset.
Wire feedbackOf(const QUuid &imlet, const QString &note, const std::optional<QString> &image = std::nullopt)
{
    Wire wire = Wire::of(QStringLiteral("feedback"));
    wire.imlet = imlet;
    wire.note = note;
    wire.image = image;
    return wire;
}

// Used in failure messages, where the answer may be missing; the check avoids reading an empty
// optional.
std::string described(const std::optional<Wire> &answer)
{
    return answer ? answer->toJson().toStdString() : "nothing";
}

}

// Gives each test the same cast and the same eight ids, each id standing for one combination of
// permission, registration and port.
class SharingServerRequestsTest : public SharingServerTest
{
protected:
    void SetUp() override
    {
        SharingServerTest::SetUp();
        // Pairing comes before the removal below, so that a removed person still has keys and a
        // proof to present. The access test depends on that: it expects a greeting first and the
        // refusal only after the proof.
        pair(bo, Connection::State::connected);
        pair(cy, Connection::State::connected);
        ann.store->remove(cy.id());
        pair(di, Connection::State::needsMyApproval);

        // kGone is left out here but gets a permission below, and kUnshared is added here but gets
        // none. These two gaps are the whole difference between "shared but unregistered" and
        // "registered but not shared".
        for (const QUuid &id : {kStopped, kViewOnly, kFile, kBadPort, kZeroPort, kUnshared, kRunning})
            host.add(id, QStringLiteral("Imlet %1").arg(id.toString().mid(1, 8)));
        host.notScripts.insert(kFile);
        // Cut to 16 bits, 70000 would turn into 4464 and look like a usable port, so the range has
        // to be tested on the full number.
        host.ports[kBadPort] = 70000;
        host.ports[kZeroPort] = 0;
        host.ports[kRunning] = echo.port();

        // kFile gets the start permission although it is no script. An answer that says it cannot
        // be started must therefore come from the host's knowledge, not from the permission.
        for (const QUuid &id : {kStopped, kFile})
            ann.store->setPermission(SharePermission::openAndStart, id, bo.id());
        for (const QUuid &id : {kViewOnly, kBadPort, kZeroPort, kGone, kRunning})
            ann.store->setPermission(SharePermission::open, id, bo.id());
        // Started last, so the imlets, ports and permissions are in place before the first viewer
        // connects.
        startServer();
    }

    // "open" on a fresh connection; "ok" turns it into the tunnel.
    std::unique_ptr<TestPeer> opened(const QUuid &imlet, std::optional<Wire> *answer)
    {
        // The reply goes out through the pointer, which must not be null, and is empty if none
        // came. The caller keeps the returned peer for as long as it wants to use the tunnel.
        auto peer = signedIn(bo);
        peer->send(request("open", imlet));
        *answer = peer->next();
        return peer;
    }

    // Plays the local port of a running imlet. It sends back what it receives, so a tunnel test
    // can read its own bytes again.
    EchoServer echo;
};

// The first loop covers people who are turned away as such, the second covers requests by an
// accepted viewer. Both expect the reason to arrive as a frame before the connection closes,
// unlike a protocol violation, which closes without one.
TEST_F(SharingServerRequestsTest, AccessDecisionsAreAnsweredWithTheReasonAndThenTheConnectionEnds)
{
    // Proofs that pass, of people who may not come in.
    for (const auto &[name, who, reason] : {std::tuple {"removed", &cy, ShareRefusal::removed},
                                            std::tuple {"waiting for my approval", &di, ShareRefusal::awaitingApproval}}) {
        SCOPED_TRACE(name);
        TestPeer peer(*server->port(), keyOf(*who));
        // Has to succeed before authOf, which uses the hello received here. It also shows that the
        // handshake itself does not reveal the access decision; that comes after the proof.
        ASSERT_TRUE(peer.greeted());
        peer.send(authOf(*who, *peer.hello));
        const auto answer = peer.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->type, QStringLiteral("refused"));
        EXPECT_EQ(answer->refusal, reason);
        EXPECT_TRUE(peer.waitClosed());
    }

    struct Row {
        const char *name;
        Wire request;
        std::optional<ShareRefusal> refusal; // nothing: "ok"
    } rows[] = {
        {"check of a stopped imlet the viewer may start", request("check", kStopped), std::nullopt},
        {"check of a stopped imlet the viewer may only open", request("check", kViewOnly), ShareRefusal::notRunning},
        {"check of a stopped imlet that is no start script", request("check", kFile), ShareRefusal::notRunning},
        {"open of one that is no start script, at once and without a start", request("open", kFile),
         ShareRefusal::notRunning},
        {"open of a stopped imlet the viewer may only open", request("open", kViewOnly), ShareRefusal::notRunning},
        {"a running port over 65535 is no port", request("open", kBadPort), ShareRefusal::notRunning},
        {"check with a running port over 65535", request("check", kBadPort), ShareRefusal::notRunning},
        {"a running port 0 is no port", request("open", kZeroPort), ShareRefusal::notRunning},
        {"check without an imlet", request("check"), ShareRefusal::unknown},
        {"open without an imlet", request("open"), ShareRefusal::unknown},
        {"check of an imlet not shared with the viewer", request("check", kUnshared), ShareRefusal::unshared},
        {"check of a shared imlet the registry no longer has", request("check", kGone), ShareRefusal::unshared},
        {"feedback of only spaces and line breaks", feedbackOf(kViewOnly, QStringLiteral("  \n\t ")),
         ShareRefusal::unknown},
        {"feedback without a note", request("feedback", kViewOnly), ShareRefusal::unknown},
        {"feedback without an imlet",
         [] {
             // Carries a valid note, so the missing imlet is the one thing that can cause the
             // refusal.
             Wire wire = Wire::of(QStringLiteral("feedback"));
             wire.note = QStringLiteral("hi");
             return wire;
         }(),
         ShareRefusal::unknown},
        {"feedback on an imlet that takes none", feedbackOf(kViewOnly, QStringLiteral("Nice")),
         ShareRefusal::unshared},
    };
    // Each row signs in anew because a refusal ends the connection, so rows do not influence each
    // other through it.
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const auto peer = signedIn(bo);
        peer->send(row.request);
        const auto answer = peer->next();
        ASSERT_TRUE(answer) << "no answer";
        if (row.refusal) {
            EXPECT_EQ(answer->type, QStringLiteral("refused")) << described(answer);
            EXPECT_EQ(answer->refusal, row.refusal) << described(answer);
            EXPECT_TRUE(peer->waitClosed()) << "a refusal ends the connection";
        } else {
            // Comparing the whole JSON makes an unexpected extra field fail too, which a look at
            // the type alone would miss.
            EXPECT_EQ(answer->toJson(), Wire::of(QStringLiteral("ok")).toJson()) << "an ok carries nothing else";
            // This follow-up suits a check, whose connection stays in the request loop. A row that
            // expects ok for an open would need another one, since its bytes would go into the
            // tunnel.
            peer->send(request("check", kStopped));
            EXPECT_TRUE(peer->next()) << "the connection reads the next request";
        }
    }
    // This also covers kFile, which Bo has permission to start, and the checks of kStopped: asking
    // whether it could be opened answers ok without starting it.
    EXPECT_TRUE(host.starts.isEmpty()) << "nothing was started for a viewer who may not start it";
}

// The icons add up in list order: 50000 and 50000 make 100000, and 30000 more would make 130000,
// over the budget of 120000. From there on icons are left out, even the one of 100 bytes that
// would still have fitted.
TEST_F(SharingServerRequestsTest, TheListKeepsIconsUnderTheBudgetInListOrder)
{
    ConnectionStore::setFeedbackFeatureFlag(true);
    ann.store->setAcceptsFeedback(true, kViewOnly);
    host.imlets[kStopped].icon = QByteArray(50000, 'a');
    host.imlets[kViewOnly].icon = QByteArray(50000, 'b');
    host.imlets[kFile].icon = QByteArray(30000, 'c');    // crosses 120000
    host.imlets[kBadPort].icon = QByteArray(100, 'd');   // would fit, but comes after

    const auto answer = ask(bo, request("list"));
    ASSERT_TRUE(answer && answer->items) << described(answer);
    EXPECT_EQ(answer->type, QStringLiteral("items"));
    struct Expected {
        QUuid id;
        // The value -1 keeps a missing icon apart from an icon that is present but has size 0.
        qsizetype iconSize; // -1: none
        // True needs both the permission and a start script: kStopped has both, kViewOnly lacks
        // the permission, kFile lacks the script.
        bool canStart;
        std::optional<bool> acceptsFeedback;
    } expected[] = {
        {kStopped, 50000, true, std::nullopt},
        {kViewOnly, 50000, false, true},
        {kFile, -1, false, std::nullopt}, // may start, but there is nothing to start
        {kBadPort, -1, false, std::nullopt},
        {kZeroPort, -1, false, std::nullopt},
        {kRunning, -1, false, std::nullopt}, // the registry has no kGone: left out
    };
    // Stops the test on a wrong count, because the loop uses the answer's length to index the
    // expected rows.
    ASSERT_EQ(answer->items->size(), std::size(expected));
    for (qsizetype i = 0; i < answer->items->size(); ++i) {
        const SharedImletInfo &item = answer->items->at(i);
        SCOPED_TRACE(item.name.toStdString());
        EXPECT_EQ(item.id, expected[i].id);
        EXPECT_EQ(item.icon ? item.icon->size() : -1, expected[i].iconSize);
        EXPECT_EQ(item.canStart, expected[i].canStart);
        EXPECT_EQ(item.acceptsFeedback, expected[i].acceptsFeedback);
    }
}

TEST_F(SharingServerRequestsTest, AListThatWouldNotFitOneFrameLosesIconsFirstThenTrailingItems)
{
    const QString summary(1000, QLatin1Char('s'));
    // The ids begin at 100, behind the fixed ones in list order. A second call starts at 100
    // again, so share(500) after share(100) brings 400 new imlets and sets the first hundred once
    // more.
    const auto share = [&](int count) {
        for (int n = 100; n < 100 + count; ++n) {
            host.add(imletID(n), QStringLiteral("Many %1").arg(n)).summary = summary;
            ann.store->setPermission(SharePermission::open, imletID(n), bo.id());
        }
    };

    // Two icons inside the icon budget, but with a hundred long summaries
    // the frame is too long until the later icon goes.
    host.imlets[kStopped].icon = QByteArray(60000, 'a');
    // Twice 60000 is exactly 120000, which still counts as inside the icon budget. An icon that
    // goes missing here was therefore dropped for the length of the frame.
    host.imlets[kViewOnly].icon = QByteArray(60000, 'b');
    share(100);
    auto answer = ask(bo, request("list"));
    ASSERT_TRUE(answer && answer->items) << "the answer fits one frame";
    EXPECT_EQ(answer->toJson().size() <= Wire::maximumLength, true);
    // The six fixed imlets that are both shared and registered, plus the hundred from share. kGone
    // and kUnshared each miss one of the two conditions.
    EXPECT_EQ(answer->items->size(), 106) << "every item is kept while dropping icons is enough";
    EXPECT_TRUE(answer->items->at(0).icon);
    EXPECT_FALSE(answer->items->at(1).icon);

    // Four hundred more: no icon, and the list ends early, in order.
    share(500);
    answer = ask(bo, request("list"));
    ASSERT_TRUE(answer && answer->items) << "the answer fits one frame";
    const QList<SharedImletInfo> &items = *answer->items;
    // 506 is the six fixed imlets plus 500, so anything less means that the end was cut. The lower
    // bound below is loose on purpose: it rules out a drastic cut without fixing the exact number.
    EXPECT_LT(items.size(), 506);
    EXPECT_GT(items.size(), 200) << "no more is left out than needed";
    EXPECT_TRUE(std::none_of(items.begin(), items.end(), [](const auto &i) { return i.icon.has_value(); }));
    // Skips the six fixed imlets: item 6 must be id 100, item 7 id 101, and so on. A gap shows up
    // at the first item behind it.
    for (qsizetype i = 6; i < items.size(); ++i)
        ASSERT_EQ(items[i].id, imletID(int(100 + i - 6))) << "trailing items go, not items in between";
}

TEST_F(SharingServerRequestsTest, FeedbackReachesTheHostTrimmedAndCut)
{
    ConnectionStore::setFeedbackFeatureFlag(true);
    ann.store->setAcceptsFeedback(true, kViewOnly);
    // The limit counts whole characters, not code units. 3999 letters and this one make 4000
    // characters in 4003 code units, so it is kept whole and the z behind it falls away.
    const QString thumbsUp = QStringLiteral("\U0001F44D\U0001F3FD"); // one character, four code units
    struct Row {
        const char *name;
        Wire message;
        QString note;
        // Nothing here means that the host gets no picture, either because none was sent or
        // because its text did not decode. The note arrives in both cases.
        std::optional<QByteArray> image;
    } rows[] = {
        {"5000 characters reach the host as their first 4000",
         feedbackOf(kViewOnly, QString(5000, QLatin1Char('x'))), QString(4000, QLatin1Char('x')), std::nullopt},
        {"blanks and line breaks at both ends are trimmed", feedbackOf(kViewOnly, QStringLiteral("\n  Lovely \t\n")),
         QStringLiteral("Lovely"), std::nullopt},
        {"the cut does not split a character",
         feedbackOf(kViewOnly, QString(3999, QLatin1Char('y')) + thumbsUp + QStringLiteral("z")),
         QString(3999, QLatin1Char('y')) + thumbsUp, std::nullopt},
        {"a picture comes as its decoded bytes",
         feedbackOf(kViewOnly, QStringLiteral("See"), Crypto::toBase64(QByteArray("\x89PNG\r\n"))),
         QStringLiteral("See"), QByteArray("\x89PNG\r\n")},
        {"a picture in base64 without its fill is no picture",
         feedbackOf(kViewOnly, QStringLiteral("See"), QStringLiteral("QQ")), QStringLiteral("See"), std::nullopt},
    };
    // One connection for all: every "ok" is followed by the next request.
    const auto peer = signedIn(bo);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Cleared for each row, so that a size of 1 and index 0 below speak of this row's message.
        host.feedback.clear();
        peer->send(row.message);
        const auto answer = peer->next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->toJson(), Wire::of(QStringLiteral("ok")).toJson());
        ASSERT_EQ(host.feedback.size(), 1);
        EXPECT_EQ(host.feedback[0].imlet, kViewOnly);
        EXPECT_EQ(host.feedback[0].peer, bo.id());
        EXPECT_EQ(host.feedback[0].note, row.note);
        EXPECT_EQ(host.feedback[0].image, row.image);
    }
}

// A signed-in viewer streams a note far over the frame limit: the server
// reads no more than the length, stores nothing and keeps serving others.
TEST_F(SharingServerRequestsTest, AFeedbackFrameOfFiftyMegabytesIsRefusedUnread)
{
    ConnectionStore::setFeedbackFeatureFlag(true);
    ann.store->setAcceptsFeedback(true, kViewOnly);
    QByteArray json = feedbackOf(kViewOnly, QStringLiteral("x")).toJson();
    // The searched text is 8 characters long, so the filling lands right behind the opening quote
    // of the note. The JSON stays well formed, which leaves its length as the reason for the
    // refusal.
    json.insert(json.indexOf("\"note\":\"") + 8, QByteArray(50 * 1024 * 1024, 'x'));
    // The length prefix is four bytes, big-endian, and is written by hand so that the oversized
    // frame does not depend on the ordinary way of building one.
    QByteArray frame(4, Qt::Uninitialized);
    qToBigEndian(quint32(json.size()), frame.data());

    const auto peer = signedIn(bo);
    peer->sendRaw(frame + json);
    EXPECT_TRUE(peer->closesWithoutFrame());
    EXPECT_TRUE(host.feedback.isEmpty());

    TestPeer next(*server->port(), keyOf(bo));
    EXPECT_TRUE(next.greeted());
    const auto again = signedIn(bo);
    // The same viewer, whose oversized frame was just cut off, can sign in again and have a normal
    // note delivered. Exactly one entry then shows that nothing of the large one got through.
    again->send(feedbackOf(kViewOnly, QStringLiteral("Small")));
    const auto answer = again->next();
    EXPECT_EQ(described(answer), Wire::of(QStringLiteral("ok")).toJson().toStdString());
    ASSERT_EQ(host.feedback.size(), 1);
    EXPECT_EQ(host.feedback[0].note, QStringLiteral("Small"));
}

// A joiner is not yet known to ann, so the ticket supplies the channel key. Inside the channel the
// joiner gives two proofs: a mac made with the ticket secret and a signature made with the
// joiner's own profile.
TEST_F(SharingServerRequestsTest, AJoinWithATicketIsAnsweredWithTheJoinersState)
{
    struct Row {
        const char *name;
        bool asksFirst;
        Connection::State state;
    } rows[] = {
        {"in at once: the request loop follows", false, Connection::State::connected},
        {"waiting for approval: told so, then disconnected", true, Connection::State::needsMyApproval},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Side joiner = makeSide(QStringLiteral("Ed Fox"), QStringLiteral("ed-%1").arg(row.asksFirst));
        ann.profile->setAsksOnFirstConnection(row.asksFirst);
        const ProfileInvite invite = ann.store->makeInvite(std::nullopt, {});
        ASSERT_TRUE(invite.ticketID && invite.ticketSecret);
        bool restarted = false;
        // The restart reports back through the callback, so the test waits for it before reading
        // the port and connecting with the new ticket.
        server->restart([&] { restarted = true; }); // as the center does for a new invite
        ASSERT_TRUE(waitUntil([&] { return restarted; }));

        const auto entry = SharingTLS::ticketEntry(*invite.ticketID, *invite.ticketSecret);
        ASSERT_TRUE(entry);
        TestPeer peer(*server->port(), *entry);
        ASSERT_TRUE(peer.greeted());
        const QString nonce = *peer.hello->nonce;
        Wire join = Wire::of(QStringLiteral("join"));
        join.ticketID = invite.ticketID;
        // Covers the nonce of this connection, ann's id and the ticket id, in that order. The
        // nonce comes from the server's hello, so the mac cannot be computed before the greeting.
        join.mac = SharingTLS::sign({nonce, ann.id(), *invite.ticketID},
                                    SharingTLS::handshakeKey(Crypto::SecretBytes(*Crypto::fromBase64(*invite.ticketSecret))));
        ProfileInvite card = joiner.profile->makeInvite();
        card.addresses.reset();
        join.identity = card;
        // Signs the same three parts, here joined by bars, with the key behind the card in
        // join.identity.
        join.signature =
            Crypto::toBase64(joiner.profile->sign(QStringLiteral("%1|%2|%3").arg(nonce, ann.id(), *invite.ticketID).toUtf8()));
        peer.send(join);

        const auto answer = peer.next();
        ASSERT_TRUE(answer);
        EXPECT_EQ(answer->type, QStringLiteral("joined"));
        EXPECT_EQ(answer->state, row.state);
        EXPECT_TRUE(answer->addresses);
        // The answer and the stored connection are checked separately, since the joiner's view and
        // the owner's record must agree.
        const auto recorded = ann.store->connection(joiner.id());
        ASSERT_TRUE(recorded);
        EXPECT_EQ(recorded->state, row.state);
        if (row.state == Connection::State::connected) {
            peer.send(request("list"));
            const auto items = peer.next();
            ASSERT_TRUE(items);
            EXPECT_EQ(items->type, QStringLiteral("items"));
        } else {
            EXPECT_TRUE(peer.waitClosed());
        }
    }
}

// Ticket, mac and card are all in order and only the signature comes from another profile. The
// server closes without a refused frame, and the joiner must not appear in the store.
TEST_F(SharingServerRequestsTest, ABadJoinSignatureIsAProtocolViolation)
{
    const ProfileInvite invite = ann.store->makeInvite(std::nullopt, {});
    bool restarted = false;
    server->restart([&] { restarted = true; });
    ASSERT_TRUE(waitUntil([&] { return restarted; }));
    Side joiner = makeSide(QStringLiteral("Ed Fox"), QStringLiteral("ed"));

    TestPeer peer(*server->port(), *SharingTLS::ticketEntry(*invite.ticketID, *invite.ticketSecret));
    ASSERT_TRUE(peer.greeted());
    const QString nonce = *peer.hello->nonce;
    Wire join = Wire::of(QStringLiteral("join"));
    join.ticketID = invite.ticketID;
    join.mac = SharingTLS::sign({nonce, ann.id(), *invite.ticketID},
                                SharingTLS::handshakeKey(Crypto::SecretBytes(*Crypto::fromBase64(*invite.ticketSecret))));
    join.identity = joiner.profile->makeInvite();
    // Signed by someone else than the card's key.
    join.signature = Crypto::toBase64(bo.profile->sign(QStringLiteral("%1|%2|%3").arg(nonce, ann.id(), *invite.ticketID).toUtf8()));
    peer.send(join);
    EXPECT_TRUE(peer.closesWithoutFrame());
    EXPECT_FALSE(ann.store->connection(joiner.id()));
}

TEST_F(SharingServerRequestsTest, AnOpenBecomesATunnelToTheImletsLocalPort)
{
    auto peer = signedIn(bo);
    // Bytes right behind the request belong to the tunnel, not to a frame.
    peer->sendRaw(request("open", kRunning).frame() + "GET / HTTP/1.1\r\n");
    const auto answer = peer->next();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toJson(), Wire::of(QStringLiteral("ok")).toJson());
    // These 16 bytes travelled in the same write as the request. Getting them back shows that what
    // was read beyond the frame is passed on to the imlet and not dropped.
    EXPECT_EQ(peer->readRaw(16), QByteArray("GET / HTTP/1.1\r\n"));
    peer->sendRaw("Host: x\r\n\r\n");
    EXPECT_EQ(peer->readRaw(11), QByteArray("Host: x\r\n\r\n"));
    EXPECT_EQ(host.visits, (QList<QPair<QUuid, QString>> {{kRunning, bo.id()}}));
}

TEST_F(SharingServerRequestsTest, AStartedImletIsBridgedOnceItListens)
{
    EchoServer late;
    // Closed at first, so no port exists when the start is requested; the timer below opens it on
    // any free port.
    late.close();
    host.onStart = [&](const QUuid &imlet, const QString &) {
        // The id is captured by value because the callback's reference parameter may be gone when
        // the timer fires two seconds later. The server learns of the port only through
        // host.ports, so that is set after listen.
        QTimer::singleShot(2000, [&, imlet] {
            late.listen(QHostAddress::LocalHost, 0);
            host.ports[imlet] = late.serverPort();
        });
    };
    QElapsedTimer clock;
    clock.start();
    std::optional<Wire> answer;
    auto peer = opened(kStopped, &answer);
    const qint64 waited = clock.elapsed();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->toJson(), Wire::of(QStringLiteral("ok")).toJson());
    EXPECT_EQ(host.starts, (QList<QPair<QUuid, QString>> {{kStopped, bo.id()}}));
    // Half-second polls find the port soon after it opens, not after the
    // whole start limit (a second of slack for a loaded machine).
    EXPECT_GE(waited, 2000);
    EXPECT_LT(waited, 3500);
    peer->sendRaw("ping");
    EXPECT_EQ(peer->readRaw(4), QByteArray("ping"));
}

// No onStart is set, so the start is requested but no port ever appears. The test really waits out
// the limit and takes about twenty seconds.
TEST_F(SharingServerRequestsTest, AnImletThatNeverListensIsRefusedAfterTheStartLimit)
{
    QElapsedTimer clock;
    clock.start();
    std::optional<Wire> answer;
    auto peer = opened(kStopped, &answer);
    const qint64 waited = clock.elapsed();
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->refusal, ShareRefusal::didNotStart) << described(answer);
    EXPECT_GE(waited, 19000);
    EXPECT_LE(waited, 21500);
    // The repeated looks for a port must not ask the host to start the imlet again.
    EXPECT_EQ(host.starts.size(), 1);
}

// Two connections of the same viewer are open, one as a tunnel and one in the request loop.
// Unsharing one imlet may end only the first; removing the person ends what is left.
TEST_F(SharingServerRequestsTest, AccessTakenAwayEndsLiveConnectionsAndTunnels)
{
    std::optional<Wire> answer;
    auto tunnel = opened(kRunning, &answer);
    ASSERT_TRUE(answer && answer->type == QLatin1String("ok"));
    auto loop = signedIn(bo);
    // Proves that the tunnel carried data before the change, so its closing can be put down to the
    // unshare.
    tunnel->sendRaw("still here");
    ASSERT_EQ(tunnel->readRaw(10), QByteArray("still here"));

    ann.store->unshare(kRunning, bo.id());
    EXPECT_TRUE(tunnel->waitClosed(std::chrono::seconds(5))) << "the tunnel of an unshared imlet is cut";
    EXPECT_TRUE(loop->isOpen()) << "what Bo may still do stays open";
    loop->send(request("check", kRunning));
    const auto refused = loop->next();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->refusal, ShareRefusal::unshared);

    // A fresh connection is needed, because the refusal just read ends the earlier one.
    auto other = signedIn(bo);
    ann.store->remove(bo.id());
    EXPECT_TRUE(other->waitClosed(std::chrono::seconds(5))) << "a removed person's connections end at once";
}
