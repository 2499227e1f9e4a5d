/*
 * Runs a sharing center against connections that do not answer and checks whom it contacts, what
 * it asks the user and how it explains failures. The fixture gives it a hand-driven clock, a
 * settable current time and a pause switch, so ticks and elapsed time happen when a test says so.
 * Ann, a second person with real keys, makes the invites that go in as links and come out as a
 * prompt, a set-aside offer or a join. Network work is watched through the center's busy set: a
 * test starts a step, waits until the set is empty and then looks at the outcome. Where a request
 * has to stay in flight, a local server accepts the connection and keeps silent.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "SharingPause.h"
#include "SharingFile.h"
#include "SharingServer.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FreePort.h"
#include "support/ManualClock.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QFile>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

#include <memory>

using namespace std::chrono_literals;

namespace {

// The store is built from the profile and declared after it, so it is destroyed first. Moving a
// Person leaves both objects where they are in memory.
struct Person {
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<ConnectionStore> store;
};

} // namespace

// A center on this computer, its own pause and clock, and another person
// whose invites and keys are real; nobody answers at the addresses the
// connections carry, so every check ends as unreachable.
class SharingCenterChecksTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        // Ann comes first because both profiles use the same shared defaults: makePerson() writes
        // Ann's name there, and the next line replaces it before my own profile is built.
        ann = makePerson(QStringLiteral("Ann Lee"), QStringLiteral("ann"));
        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
        mine = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                              std::make_shared<MemoryIdentityKeyStorage>());
        pause = std::make_unique<SharingPause>(Defaults::shared());
        SharingCenter::Setup setup;
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        // Passed as a plain pointer, so the fixture keeps ownership and the pause has to outlive
        // the center.
        setup.pause = pause.get();
        // Repeating checks run on the manual clock, so no tick happens until a test advances it.
        setup.timers = clock.timers();
        // Reads the fixture's field at each call, so a test moves the center's time by assigning
        // to `now`.
        setup.now = [this] { return now; };
        center = std::make_unique<SharingCenter>(*mine, path(QStringLiteral("Imlet")), std::move(setup));
        center->start();
    }

    void TearDown() override
    {
        // The center goes before the address override and the sandbox it was set up with.
        center.reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        Sandbox::TearDown();
    }

    // Leaves `name` in the shared defaults, so whoever needs another name there has to set it
    // afterwards. Each person has a folder and key storage of their own.
    Person makePerson(const QString &name, const QString &folder)
    {
        Defaults::shared().setValue(QStringLiteral("profile.name"), name);
        Person person;
        person.profile = std::make_unique<ProfileStore>(Defaults::shared(), path(folder + QStringLiteral("/Profile")),
                                                        std::make_shared<MemoryIdentityKeyStorage>());
        EXPECT_TRUE(person.profile->loadKeys());
        person.store = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*person.profile), path(folder));
        return person;
    }

    // A connection in `state` that nobody answers for.
    void addConnection(const QString &id, Connection::State state)
    {
        // Every connection added here carries Ann's keys; the id alone tells them apart.
        const ProfileInvite card = ann.profile->makeInvite();
        Connection person;
        person.id = id;
        person.name = id;
        person.signingKey = card.publicKey;
        person.agreementKey = card.agreementKey.value_or(QString());
        person.state = state;
        person.addedAt = QDateTime::currentDateTimeUtc();
        // A port that was just found free has no listener, so a connection attempt there is turned
        // down quickly instead of waiting for a timeout.
        person.addresses = {QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort())};
        center->connections()->upsert(person);
        center->connections()->save(false);
    }

    // A connection in `state` whose computer is at `address`.
    Connection addConnectionAt(const QString &id, Connection::State state, const QString &address,
                               std::optional<bool> isNew = std::nullopt)
    {
        addConnection(id, state);
        Connection person = *center->connections()->connection(id);
        person.addresses = {address};
        person.isNew = isNew;
        center->connections()->upsert(person);
        center->connections()->save(false);
        return person;
    }

    // Who a step set checking, once those checks have ended.
    QSet<QString> checkedBy(const std::function<void()> &step)
    {
        // Checks still running from an earlier step must end first, or their people would be
        // counted for this one.
        EXPECT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
        QSet<QString> checked;
        // Collects the union of each change, since people leave the busy set as their checks end
        // and a look at the end would find it empty. The step has to mark people busy before it
        // returns, as the wait after it may otherwise end at once.
        const auto watch = QObject::connect(center.get(), &SharingCenter::busyChanged, [&] { checked += center->busy(); });
        step();
        EXPECT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
        // The connection refers to the local set, so it must be gone before this function returns.
        QObject::disconnect(watch);
        return checked;
    }

    // The invite is genuine but carries a port without a listener, so joining through it fails as
    // unreachable.
    ProfileInvite inviteFromAnn(const std::optional<SharedImletInfo> &offer = std::nullopt)
    {
        return ann.store->makeInvite(offer, {QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort())});
    }

    // Each call draws a new id, so two imlets of the same name are still different ones.
    static SharedImletInfo imlet(const char *name)
    {
        SharedImletInfo info;
        info.id = QUuid::createUuid();
        info.name = QLatin1String(name);
        info.kind = QStringLiteral("App");
        return info;
    }

    Person ann;
    std::unique_ptr<ProfileStore> mine;
    // A computer that takes connections and never answers, so that what is
    // sent to it stays in flight until the test lets it go.
    struct Stall {
        Stall()
        {
            // Port 0 lets the system pick a free port, which address() then reports.
            server.listen(QHostAddress::LocalHost, 0);
            QObject::connect(&server, &QTcpServer::newConnection, [this] {
                // One signal may stand for several connections, so the queue is emptied. Keeping
                // the sockets open and unread is what leaves the other side waiting.
                while (QTcpSocket *socket = server.nextPendingConnection())
                    held << socket;
            });
        }
        QString address() const { return QStringLiteral("127.0.0.1:%1").arg(server.serverPort()); }
        void letGo()
        {
            // Deleting the sockets breaks off the exchanges in flight; closing the server then has
            // later attempts refused. The list is cleared because its pointers are dead after the
            // first step.
            qDeleteAll(held);
            held.clear();
            server.close();
        }
        QTcpServer server;
        QList<QTcpSocket *> held;
    };
    std::unique_ptr<SharingPause> pause;
    ManualClock clock;
    // Separate from `clock`: advancing the clock fires timers but does not change this time, and
    // changing this fires none.
    QDateTime now = QDateTime(QDate(2026, 5, 1), QTime(9, 0), Qt::UTC);
    // Declared last and so destroyed first, ahead of the profile, pause and clock it was given.
    std::unique_ptr<SharingCenter> center;
};

TEST_F(SharingCenterChecksTest, WaitingOnesAreCheckedEveryTickEveryoneOnTheNinth)
{
    addConnection(QStringLiteral("waits"), Connection::State::waiting);
    addConnection(QStringLiteral("connected"), Connection::State::connected);
    addConnection(QStringLiteral("asks-me"), Connection::State::needsMyApproval);

    const QSet<QString> everyone{QStringLiteral("waits"), QStringLiteral("connected")};
    EXPECT_EQ(checkedBy([&] { center->startChecks(); }), everyone)
        << "the first check reaches everyone but the one who waits for my approval";
    // Ticks 1 to 8 reach "waits" alone and tick 9 reaches "connected" as well. "asks-me" is left
    // out each time, because the next move there is mine.
    for (int tick = 1; tick <= 9; ++tick) {
        const QSet<QString> checked = checkedBy([&] { clock.advance(SharingCenter::checkInterval); });
        EXPECT_EQ(checked, tick == 9 ? everyone : QSet<QString>{QStringLiteral("waits")}) << "tick " << tick;
    }
    EXPECT_TRUE(center->online().isEmpty()) << "nobody answered";
}

TEST_F(SharingCenterChecksTest, BecomingActiveChecksEveryoneOnlyWhenTheLastCheckIsOld)
{
    addConnection(QStringLiteral("connected"), Connection::State::connected);
    const struct {
        const char *what;
        // Seconds since the previous row, not since the start. The rows stand at 0, 0, 30, 31 and
        // 60 seconds: 30 is not yet past the limit, 31 is, and 60 is 29 seconds after the check
        // made at 31.
        qint64 later;
        bool checks;
    } rows[] = {
        {"the first activation after launch", 0, true},
        {"again at once", 0, false},
        {"exactly 30 seconds on", 30, false},
        {"past 30 seconds from the last check", 1, true},
        {"within 30 seconds of that", 29, false},
    };
    for (const auto &row : rows) {
        now = now.addSecs(row.later);
        EXPECT_EQ(!checkedBy([&] { center->checkIfStale(); }).isEmpty(), row.checks) << row.what;
    }
}

TEST_F(SharingCenterChecksTest, APausedCenterChecksNobodyAndConnectingReportsThePause)
{
    addConnection(QStringLiteral("waits"), Connection::State::waiting);
    center->startChecks();
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    pause->setMessage(QStringLiteral("Maintenance"));

    // Nine intervals include the tick that would reach everyone, so an empty result covers both
    // kinds of check.
    EXPECT_TRUE(checkedBy([&] { clock.advance(SharingCenter::checkInterval * 9); }).isEmpty());
    EXPECT_TRUE(checkedBy([&] { center->refresh(); }).isEmpty());
    EXPECT_FALSE(center->server().port()) << "nothing listens while paused";

    const ProfileInvite invite = inviteFromAnn();
    // The link itself is accepted during a pause, as no problem comes back; it is connecting that
    // reports the pause.
    ASSERT_FALSE(center->handleConnectLink(invite.link()));
    center->connect(invite);
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
    EXPECT_FALSE(center->prompt());
    EXPECT_FALSE(center->connections()->connection(invite.peerID())) << "nothing was accepted";
    // A fresh id lets a second, otherwise equal failure be told from the first.
    const QUuid first = center->lostAccess()->id;
    center->connect(invite);
    EXPECT_NE(center->lostAccess()->id, first) << "the same failure twice is shown twice";

    pause->setMessage(std::nullopt);
    // Waited for, because the server need not be listening yet when the pause is lifted.
    EXPECT_TRUE(waitUntil([&] { return center->server().port().has_value(); })) << "resuming listens again";
}

TEST_F(SharingCenterChecksTest, ConnectLinksAndOffersKeepOneCopyPerPersonAndImlet)
{
    const SharedImletInfo notes = imlet("Notes");
    const SharedImletInfo board = imlet("Board");
    const ProfileInvite forNotes = inviteFromAnn(notes);
    const ProfileInvite forBoard = inviteFromAnn(board);
    // Same person and same imlet as the first invite, but a new invite, so it has to take the
    // place of the older one.
    const ProfileInvite again = inviteFromAnn(notes);

    // Replaces the first 15 characters of the link and adds spaces in front and a newline behind;
    // the text must still give the same invite.
    EXPECT_FALSE(center->handleConnectLink(QStringLiteral("  imlet://connect/") + forNotes.link().mid(15) + "\n"));
    ASSERT_TRUE(center->prompt());
    EXPECT_EQ(center->prompt()->id(), forNotes.id());
    center->settlePrompt();
    EXPECT_FALSE(center->prompt()) << "an unanswered invite is put aside";
    ASSERT_FALSE(center->handleConnectLink(forBoard.link()));
    center->postpone(forBoard);
    // Offers are kept in the order they were put aside. The first got there through
    // settlePrompt(), the second through postpone().
    EXPECT_EQ(center->offers(), (QList<ProfileInvite>{forNotes, forBoard}))
        << "two invites from one person for different imlets are both kept";

    ASSERT_FALSE(center->handleConnectLink(again.link()));
    EXPECT_EQ(center->offers(), QList<ProfileInvite>{forBoard}) << "the older invite for the same imlet goes";
    EXPECT_EQ(center->prompt(), again);

    // A dismissed invite is dropped for good: it leaves the prompt without joining the offers,
    // unlike one that is settled unanswered.
    center->dismiss(again);
    EXPECT_FALSE(center->prompt());
    EXPECT_EQ(center->offers(), QList<ProfileInvite>{forBoard});
}

TEST_F(SharingCenterChecksTest, TextsThatAreNoUsableInviteNameTheirProblem)
{
    const struct {
        const char *what;
        QString text;
        InviteProblem problem;
    } rows[] = {
        {"plain words", QStringLiteral("hello there"), InviteProblem::notAnInvite},
        {"a connect link with nothing after it", QStringLiteral("imlet://connect/"), InviteProblem::notAnInvite},
        {"my own invite", center->connections()->makeInvite(std::nullopt, {}).link(), InviteProblem::isMine},
    };
    // The link handler answers by its return value and openInvite() by a callback; both have to
    // name the same problem and leave no prompt.
    for (const auto &row : rows) {
        EXPECT_EQ(center->handleConnectLink(row.text), row.problem) << row.what;
        std::optional<InviteProblem> pasted;
        // Needed beside the result, because an empty problem is itself a possible answer and could
        // not show whether the callback ran.
        bool answered = false;
        center->openInvite(row.text, [&](std::optional<InviteProblem> problem) {
            answered = true;
            pasted = problem;
        });
        // The callback writes to locals of this round, so it has to have run before the round
        // ends.
        EXPECT_TRUE(waitUntil([&] { return answered; })) << row.what;
        EXPECT_EQ(pasted, row.problem) << row.what;
        EXPECT_FALSE(center->prompt()) << row.what;
    }
}

TEST_F(SharingCenterChecksTest, AnUnreachableInviterKeepsThePendingJoinForTheNextCheck)
{
    const ProfileInvite invite = inviteFromAnn();
    ASSERT_FALSE(center->handleConnectLink(invite.link()));
    center->connect(invite);
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    const QString person = invite.peerID();
    ASSERT_TRUE(center->joinProblems().contains(person));
    EXPECT_EQ(center->joinProblems().value(person).kind, SharingError::Kind::unreachable);
    EXPECT_TRUE(center->connections()->pendingJoin(person)) << "kept for a later check";
    // Connecting records the inviter as waiting even though the join failed, and that state is
    // what gets the person into each tick.
    ASSERT_EQ(center->connections()->connection(person)->state, Connection::State::waiting);

    // Starts a round of its own; checkedBy() lets it finish before it watches, so the person seen
    // below comes from the tick.
    center->startChecks();
    EXPECT_EQ(checkedBy([&] { clock.advance(SharingCenter::checkInterval); }), QSet<QString>{person})
        << "the tick joins the waiting inviter again";
    EXPECT_TRUE(center->connections()->pendingJoin(person));
}

TEST_F(SharingCenterChecksTest, TheBadgeCountsApprovalsNewPeopleRequestsAndOffers)
{
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
    addConnectionAt(QStringLiteral("a-new"), Connection::State::connected, nowhere, true);
    addConnectionAt(QStringLiteral("b-asks"), Connection::State::needsMyApproval, nowhere);
    addConnectionAt(QStringLiteral("c-seen"), Connection::State::waiting, nowhere, false);
    const Connection d = addConnectionAt(QStringLiteral("d-asks-new"), Connection::State::needsMyApproval, nowhere, true);
    // A share request is kept in the file; one from someone who is no
    // connection any more is not counted.
    SharingFile file = center->connections()->data();
    file.shareRequests = QMap<QString, QStringList>{
        {QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper(), {QStringLiteral("a-new"), QStringLiteral("gone")}}};
    // Destroyed before the file is written, so that the old center cannot write over it and the
    // new one reads the request at its start.
    center.reset();
    QFile written(path(QStringLiteral("Imlet/sharing.json")));
    ASSERT_TRUE(written.open(QIODevice::WriteOnly | QIODevice::Truncate));
    written.write(*file.encode());
    written.close();
    SharingCenter::Setup setup;
    setup.port = 0;
    setup.discovery = std::make_unique<FakeServiceDiscovery>();
    setup.pause = pause.get();
    center = std::make_unique<SharingCenter>(*mine, path(QStringLiteral("Imlet")), std::move(setup));

    const auto ids = [](const QList<Connection> &people) {
        QStringList out;
        for (const Connection &person : people)
            out << person.id;
        return out;
    };
    EXPECT_EQ(ids(center->awaitingMyApproval()), (QStringList{QStringLiteral("b-asks"), QStringLiteral("d-asks-new")}));
    EXPECT_EQ(ids(center->newConnections()), (QStringList{QStringLiteral("a-new"), QStringLiteral("d-asks-new")}));
    // Two approvals (b-asks, d-asks-new), two new people (a-new, d-asks-new) and one request from
    // a-new. d-asks-new counts in both groups, and the request from "gone" is left out.
    EXPECT_EQ(center->attentionCount(), 2 + 2 + 1);

    const ProfileInvite invite = inviteFromAnn();
    center->postpone(invite);
    EXPECT_EQ(center->attentionCount(), 6) << "an invite put aside waits for an answer too";
    center->approve(d);
    EXPECT_EQ(ids(center->awaitingMyApproval()), QStringList{QStringLiteral("b-asks")});
    // Approving takes away just the approval: d-asks-new still counts as new, so the sum is 1 + 2
    // + 1 + 1 = 5.
    EXPECT_EQ(center->attentionCount(), 5);
}

TEST_F(SharingCenterChecksTest, AnOpenThatFailsTellsWhy)
{
    using Reason = SharingCenter::LostAccess::Reason;
    const auto refused = [](ShareRefusal reason) { return SharingError{SharingError::Kind::refused, reason}; };
    // Several errors share one reason: a failed start reads as not running, and a missing pairing
    // as waiting. A refusal with an unknown cause falls back to unreachable, so a newer owner's
    // answer still gets a text.
    const struct {
        const char *what;
        SharingError error;
        Reason reason;
    } rows[] = {
        {"the owner removed me", refused(ShareRefusal::removed), Reason::removed},
        {"the owner stopped sharing it", refused(ShareRefusal::unshared), Reason::unshared},
        {"the owner has not approved me", refused(ShareRefusal::awaitingApproval), Reason::waiting},
        {"we were never paired", SharingError{SharingError::Kind::notPaired}, Reason::waiting},
        {"it does not run", refused(ShareRefusal::notRunning), Reason::notRunning},
        {"it did not start", refused(ShareRefusal::didNotStart), Reason::notRunning},
        {"a refusal this version does not know", refused(ShareRefusal::unknown), Reason::unreachable},
        {"nobody answered", SharingError{SharingError::Kind::unreachable}, Reason::unreachable},
        {"the exchange broke off", SharingError{SharingError::Kind::failed}, Reason::unreachable},
    };
    for (const auto &row : rows)
        EXPECT_EQ(SharingCenter::lostAccessReason(row.error), row.reason) << row.what;
}

// The record keeps the id of the shared imlet, so the two can be matched, while source, path and
// launch action stay empty.
TEST_F(SharingCenterChecksTest, ASharedImletStandsInAsARecordThatLaunchesNothing)
{
    SharedImletInfo info = imlet("Board");
    info.summary = QStringLiteral("the team's board");
    info.isRunning = true;
    const ProjectRecord record = SharingCenter::record(info);
    EXPECT_EQ(record.id, info.id);
    EXPECT_EQ(record.name, QStringLiteral("Board"));
    EXPECT_EQ(record.summary, QStringLiteral("the team's board"));
    EXPECT_TRUE(record.source.isEmpty());
    EXPECT_TRUE(record.projectPath.isEmpty());
    EXPECT_EQ(record.launch, LaunchAction::none());
}

// The popup's steps that come before anyone answers: the ones the owner's
// silence, a stalled exchange or the store alone decide.
TEST_F(SharingCenterChecksTest, TheInviteStepFollowsWhatIsInFlightAndWhatFailed)
{
    using Kind = SharingCenter::InviteStep::Kind;
    Stall stall;
    const SharedImletInfo board = imlet("Board");
    const ProfileInvite untouched = ann.store->makeInvite(board, {stall.address()});
    ASSERT_FALSE(center->handleConnectLink(untouched.link()));
    EXPECT_EQ(center->inviteStep(untouched).kind, Kind::invited) << "an invite nobody acted on";

    // Connecting sends a join that the stalled computer holds.
    center->connect(untouched);
    const QString person = untouched.peerID();
    // Holds for as long as the stalled server keeps the socket, so the step can be read without
    // racing against the join.
    ASSERT_TRUE(center->busy().contains(person));
    EXPECT_EQ(center->inviteStep(untouched).kind, Kind::connecting) << "a join in flight";
    stall.letGo();
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    ASSERT_TRUE(center->joinProblems().contains(person));
    EXPECT_NE(center->joinProblems().value(person).kind, SharingError::Kind::refused);
    const Kind afterFailure = center->inviteStep(untouched).kind;
    // A connection that breaks off may be reported as unreachable or as another failure, so the
    // expected step follows the recorded kind. A refusal has been ruled out just above.
    EXPECT_EQ(afterFailure,
              center->joinProblems().value(person).kind == SharingError::Kind::unreachable ? Kind::unreachable : Kind::gone);

    // A copy, so each change of state below takes effect through upsert().
    Connection gone = *center->connections()->connection(person);
    gone.state = Connection::State::removedByThem;
    center->connections()->upsert(gone);
    EXPECT_EQ(center->inviteStep(untouched).kind, Kind::gone) << "they removed me, whatever the join said";

    // Listed by the owner and connected: the step is the imlet's.
    gone.state = Connection::State::connected;
    center->connections()->upsert(gone);
    center->connections()->updateReceived(person, {board});
    // The failed join is still on record here; being connected and listed moves the step on to
    // whether the owner's computer can be reached.
    EXPECT_EQ(center->inviteStep(untouched).kind, Kind::unreachable) << "listed, but their computer is not online";

    // A second stalled computer, since the first has closed its server and would turn the retry
    // down at once.
    Stall again;
    gone.addresses = {again.address()};
    center->connections()->upsert(gone);
    center->connections()->save(false);
    center->retry(untouched);
    EXPECT_FALSE(center->joinProblems().contains(person)) << "a retry forgets the failure";
    ASSERT_TRUE(center->busy().contains(person));
    EXPECT_EQ(center->inviteStep(untouched).kind, Kind::connecting) << "listed, and in flight again";
    // Ends the retry before the server leaves scope, so the test finishes with nothing in flight.
    again.letGo();
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
}

TEST_F(SharingCenterChecksTest, APromptWhoseStepMovedOnIsNotPutAsideWhenThePopupGoes)
{
    const SharedImletInfo board = imlet("Board");
    const QString nowhere = QStringLiteral("127.0.0.1:%1").arg(freeLoopbackPort());
    const ProfileInvite invite = ann.store->makeInvite(board, {nowhere});
    const QString person = invite.peerID();
    // Connected to the inviter and with the imlet already received, the invite has nothing left to
    // ask, which the assertion on its step confirms before the popup goes.
    addConnectionAt(person, Connection::State::connected, nowhere);
    center->connections()->updateReceived(person, {board});

    ASSERT_FALSE(center->handleConnectLink(invite.link()));
    ASSERT_NE(center->inviteStep(invite).kind, SharingCenter::InviteStep::Kind::invited);
    center->settlePrompt();
    EXPECT_FALSE(center->prompt());
    EXPECT_TRUE(center->offers().isEmpty()) << "the imlet is already mine to open; nothing is left to answer";

    // The same inviter, but an imlet that is not among those received. Being connected to the
    // person does not answer an invite for another imlet, so this one is kept.
    const ProfileInvite other = inviteFromAnn(imlet("Notes"));
    ASSERT_FALSE(center->handleConnectLink(other.link()));
    center->settlePrompt();
    EXPECT_EQ(center->offers(), QList<ProfileInvite>{other}) << "an invite still unanswered is kept";
}
