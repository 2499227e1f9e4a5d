/*
 * Runs my center against Ann's real store and server in one process, and checks connections,
 * notices and the reasons given for lost access. A test usually takes an invite from Ann, connects
 * with it and waits in settle until no request is under way. It then changes Ann's side directly
 * through her store, host or server, and my center learns of it by a check or by trying to open an
 * imlet. Whether the invite prompt is still up when an answer arrives decides whether the registry
 * shows a notice, so the place of settlePrompt in each test matters.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "InviteBox.h"
#include "RegistryStore.h"
#include "SharingServer.h"
#include "WebInviteShelf.h"

#include "support/RecordingOpener.h"
#include "support/SecondComputer.h"
#include "support/WaitFor.h"

#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <memory>

// This computer's center, with the registry that shows its notices, and Ann's
// computer in the same process, which asks before a first connection.
class SharingCenterJoinTest : public SecondComputerFixture
{
protected:
    // The addresses are read when the invite is made, so her server has to be listening by then
    // for the invite to lead anywhere.
    ProfileInvite annInvites(const std::optional<SharedImletInfo> &offer = std::nullopt)
    {
        return annStore->makeInvite(offer, annServer->addresses());
    }

    // Meant to follow connect or check directly, and relies on those marking the person as busy
    // before they return. The assertion leaves only this helper, so after a wait that ran out the
    // test goes on with a failure recorded.
    void settle()
    {
        ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
    }
};

// Joins while the prompt is open, which must stay quiet, then has Ann share an imlet after it was
// settled, which must be announced.
TEST_F(SharingCenterJoinTest, AJoinShownInThePopupIsQuietThenWhatTheyShareIsAnnounced)
{
    // Ann then accepts the join at once, with no approval step in between.
    annProfile->setAsksOnFirstConnection(false);
    const ProfileInvite invite = annInvites();
    ASSERT_FALSE(center->handleConnectLink(invite.link()));
    // Created after the link was handled, so it counts only the changes that the join brings.
    QSignalSpy sharing(registry.get(), &RegistryStore::sharingChanged);
    center->connect(invite);
    settle();

    const QString ann = invite.peerID();
    // Each side files the other under that person's own id: Ann's store knows me by mine->id(), my
    // store knows her by the invite's peerID.
    ASSERT_TRUE(annStore->connection(mine->id()));
    EXPECT_EQ(annStore->connection(mine->id())->state, Connection::State::connected);
    EXPECT_EQ(center->connections()->connection(ann)->state, Connection::State::connected);
    EXPECT_TRUE(center->online().contains(ann));
    EXPECT_FALSE(center->connections()->pendingJoin(ann)) << "an answered join is not tried again";
    EXPECT_TRUE(center->joinProblems().isEmpty());
    EXPECT_TRUE(registry->notice().isEmpty()) << "the popup shows the outcome: " << registry->notice().toStdString();
    EXPECT_GT(sharing.size(), 0) << "the registry follows the center's changes";
    EXPECT_TRUE(center->started().contains(invite.id()));
    // Settling normally could put an invite aside among the offers. This one is in started, so it
    // must just disappear.
    center->settlePrompt();
    EXPECT_FALSE(center->prompt());
    EXPECT_TRUE(center->offers().isEmpty()) << "an invite acted on is not put aside";

    const QUuid x = QUuid::createUuid();
    annHost.add(x, QStringLiteral("X")).isRunning = true;
    annStore->setPermission(SharePermission::open, x, mine->id());
    // The permission was set in Ann's store only. This check brings it to my side, and with no
    // prompt open any more the news goes to the notice.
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
    // Settled before the event loop has had a chance to deliver Ann's answer, so the answer finds
    // no prompt and has to be announced.
    center->settlePrompt();
    ASSERT_FALSE(center->prompt());
    settle();
    EXPECT_EQ(registry->notice(), QStringLiteral("Waiting for Ann Lee to approve"));
    ASSERT_TRUE(annStore->connection(mine->id()));
    EXPECT_EQ(annStore->connection(mine->id())->state, Connection::State::needsMyApproval);

    annStore->approve(mine->id());
    // A server without a port would make the check find nobody and take Ann off line, so wait
    // until she listens.
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    center->check(invite.peerID());
    settle();
    EXPECT_TRUE(center->online().contains(invite.peerID()));
}

// Opens a running imlet once, then takes away what opening needs, step by step, and checks that
// each failure gives its own reason and names Ann.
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
    // A real listener on a port the system picks, so Ann's host has something to lead to.
    ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
    const QUuid xID = QUuid::createUuid();
    annHost.add(xID, QStringLiteral("X")).isRunning = true;
    annHost.ports[xID] = x.serverPort();
    annStore->setPermission(SharePermission::open, xID, mine->id());
    center->check(ann);
    settle();
    ASSERT_EQ(center->connections()->received(ann).size(), 1);
    const ReceivedImlet received = center->connections()->received(ann).first();

    // It is handed to nobody: while it exists, it collects the addresses that would otherwise be
    // opened.
    RecordingOpener opener;
    center->openReceived(received);
    ASSERT_TRUE(waitUntil([&] { return !opener.opened.isEmpty(); }));
    const QUrl address = opener.opened.first();
    EXPECT_TRUE(address.host().endsWith(QStringLiteral(".localhost"))) << address.toString().toStdString();
    EXPECT_EQ(address.path(), QStringLiteral("/"));
    EXPECT_FALSE(center->lostAccess());

    // The rows build on each other and their order counts. Ann must still answer for the first
    // two, which keep her online, so her server is stopped last.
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
        // With no connection left from before the change, this row's attempt has to find out the
        // new state for itself.
        ASSERT_TRUE(waitUntil([&] { return annServer->openConnectionCount() == 0; })) << row.what;
        center->clearLostAccess();
        // The entry has to outlive Ann's unsharing: in the last row first() still needs it in the
        // list.
        center->openReceived(center->connections()->received(ann).first());
        ASSERT_TRUE(waitUntil([&] { return center->lostAccess().has_value(); })) << row.what;
        EXPECT_EQ(center->lostAccess()->reason, row.reason) << row.what;
        ASSERT_TRUE(center->lostAccess()->person) << row.what;
        EXPECT_EQ(center->lostAccess()->person->id, ann) << row.what;
        EXPECT_EQ(center->online().contains(ann), row.staysOnline) << row.what;
    }
    EXPECT_EQ(opener.opened.size(), 1) << "no failure opens a page";

    // Ann's server is stopped by now, yet the reason must be paused and not unreachable. It is
    // also checked without any wait, so the pause has to be noticed before anything is sent to
    // Ann.
    pause->setMessage(QString());
    center->clearLostAccess();
    center->openReceived(received);
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
    center->setPermission(xID, *center->connections()->connection(ann), SharePermission::open);
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
}

// Each round asks for a link in both ways, with a ticket and as plain text. The tickets must
// differ between rounds, and the first text must parse back to an invite with my server's
// addresses.
TEST_F(SharingCenterJoinTest, EveryGeneralInviteHasItsOwnTicketAndALinkThatJoins)
{
    QList<PairingTicket> tickets;
    QStringList links;
    for (int i = 0; i < 2; ++i) {
        int calls = 0;
        center->createInviteLink(std::nullopt, [&](std::optional<PairingTicket> ticket) {
            ++calls;
            // This assertion returns from the callback only. The ticket is then missing from the
            // list, and the size check after the loop stops the test.
            ASSERT_TRUE(ticket);
            tickets << *ticket;
        });
        center->invite(std::nullopt, [&](const QString &link) { links << link; });
        // The wait also keeps calls alive for the callback that refers to it. The texts add up
        // over the rounds, so one is expected after the first and two after the second.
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
    // The link holds only the payload, so the prefix of the text form is put back for parseInvite.
    const auto parsed = annStore->parseInvite(QStringLiteral("imlet-invite:1:") + found->payload);
    ASSERT_TRUE(std::holds_alternative<ProfileInvite>(parsed));
    const ProfileInvite mineInvite = std::get<ProfileInvite>(parsed);
    ASSERT_TRUE(mineInvite.addresses);
    EXPECT_EQ(*mineInvite.addresses, center->server().addresses());
    EXPECT_FALSE(center->server().addresses().isEmpty());
}

// Covers a pause that is there before the requests and one that comes while they are under way. In
// both, the ticket completion runs exactly once with none and the text callback does not run.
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
        // No message at all lifts the pause that the row before left behind.
        pause->setMessage(std::nullopt);
        center->clearLostAccess();
        if (row.pauseFirst)
            pause->setMessage(QStringLiteral("Maintenance"));
        // A list and not a single value, so that a second completion would show as well as a wrong
        // one.
        QList<std::optional<PairingTicket>> delivered;
        int linkTexts = 0;
        center->invite(std::nullopt, [&](const QString &) { ++linkTexts; });
        center->createInviteLink(std::nullopt, [&](std::optional<PairingTicket> ticket) { delivered << ticket; });
        // Both requests have been made but the event loop has not run since, so the pause
        // overtakes whatever they still wait for.
        if (!row.pauseFirst)
            pause->setMessage(QStringLiteral("Maintenance"));
        ASSERT_TRUE(waitUntil([&] { return delivered.size() == 1 && (row.pauseFirst || linkTexts == 0); }))
            << row.what;
        // Let anything queued run out before looking again.
        bool later = false;
        // A queued call runs after the events already posted to that object's thread, so once it
        // has run, a late second completion has had its chance.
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

// The popup's steps once Ann's computer answers, for a general invite and for
// one that offers an imlet.
TEST_F(SharingCenterJoinTest, TheInviteStepFollowsAnnsAnswers)
{
    using Kind = SharingCenter::InviteStep::Kind;
    using Step = SharingCenter::InviteStep;
    // The general invite has no imlet to wait for, so its last step is connected. The offering one
    // goes on to stopped or ready, depending on the imlet.
    const ProfileInvite general = annInvites();
    ASSERT_FALSE(center->handleConnectLink(general.link()));
    center->connect(general);
    settle();
    EXPECT_EQ(center->inviteStep(general), Step{Kind::waiting}) << "Ann asks before a first connection";
    annStore->approve(mine->id());
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    center->check(general.peerID());
    settle();
    EXPECT_EQ(center->inviteStep(general), Step{Kind::connected});
    center->settlePrompt();

    const QUuid x = QUuid::createUuid();
    SharedImletInfo &info = annHost.add(x, QStringLiteral("X"));
    const ProfileInvite offering = annInvites(info);
    ASSERT_FALSE(center->handleConnectLink(offering.link()));
    center->connect(offering);
    settle();
    const struct {
        const char *what;
        SharePermission permission;
        bool runs;
        Step step;
    } rows[] = {
        {"stopped, and I may only open it", SharePermission::open, false, {Kind::stopped, false}},
        {"stopped, and I may start it", SharePermission::openAndStart, false, {Kind::stopped, true}},
        {"running", SharePermission::open, true, {Kind::ready}},
    };
    QTcpServer running;
    ASSERT_TRUE(running.listen(QHostAddress::LocalHost, 0));
    for (const auto &row : rows) {
        // The port in Ann's host is what makes the imlet count as running here. Without an entry,
        // the step is stopped.
        if (row.runs)
            annHost.ports[x] = running.serverPort();
        else
            annHost.ports.remove(x);
        annStore->setPermission(row.permission, x, mine->id());
        ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); })) << row.what;
        center->check(offering.peerID());
        settle();
        EXPECT_EQ(center->inviteStep(offering), row.step) << row.what;
    }
    // The step was ready just before, so a failed check must replace what was known earlier.
    annServer->stop();
    center->check(offering.peerID());
    settle();
    EXPECT_EQ(center->inviteStep(offering), Step{Kind::unreachable}) << "Ann's computer went away";
}

TEST_F(SharingCenterJoinTest, WhatAnnSharesIsAnnouncedUnlessThePopupShowsIt)
{
    annProfile->setAsksOnFirstConnection(false);
    const ProfileInvite general = annInvites();
    center->connect(general);
    settle();
    center->settlePrompt();
    const QString ann = general.peerID();
    ASSERT_TRUE(center->online().contains(ann));

    const QUuid x = QUuid::createUuid();
    const QUuid y = QUuid::createUuid();
    const QUuid z = QUuid::createUuid();
    annHost.add(x, QStringLiteral("X"));
    annHost.add(y, QStringLiteral("Y"));
    annHost.add(z, QStringLiteral("Z"));
    // Made now but opened only by the second row, so the first row runs with no prompt.
    const ProfileInvite forZ = annInvites(annHost.imlets.value(z));
    const struct {
        const char *what;
        QList<QUuid> shares;
        std::function<void()> before;
        QString notice;
    } rows[] = {
        {"two at once", {x, y}, [] {}, QStringLiteral("Ann Lee shared 2 imlets with you")},
        {"the imlet of the invite the popup shows", {z},
         [&] { ASSERT_FALSE(center->handleConnectLink(forZ.link())); }, QString()},
    };
    for (const auto &row : rows) {
        // Otherwise the first row's text would still be there when the second row expects none.
        registry->setNotice(QString());
        // The prompt for Z has to be open before the check brings the news, since that is what
        // keeps it quiet.
        row.before();
        // All permissions are in place before the one check, so they arrive together. X and Y give
        // one notice with the number 2, not two notices with names.
        for (const QUuid &imlet : row.shares)
            annStore->setPermission(SharePermission::open, imlet, mine->id());
        ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); })) << row.what;
        center->check(ann);
        settle();
        EXPECT_EQ(registry->notice(), row.notice) << row.what;
    }
    center->dismiss(forZ);
}

// An approval and a permission found by the same check become one notice, worded differently from
// an imlet shared by someone already connected.
TEST_F(SharingCenterJoinTest, AnOfferedImletAnnApprovesIsAnnouncedAsReady)
{
    const QUuid x = QUuid::createUuid();
    annHost.add(x, QStringLiteral("X"));
    const ProfileInvite offering = annInvites(annHost.imlets.value(x));
    center->connect(offering);
    center->settlePrompt();
    settle();
    // The offered imlet is listed from the invite, before Ann has approved anything.
    ASSERT_EQ(center->connections()->received(offering.peerID()).size(), 1) << "the offer waits in my list";

    annStore->approve(mine->id());
    annStore->setPermission(SharePermission::open, x, mine->id());
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    // Clears what the join itself announced, so the text below can only come from this check.
    registry->setNotice(QString());
    center->check(offering.peerID());
    settle();
    EXPECT_EQ(registry->notice(), QStringLiteral("Ann Lee approved. X is ready"));
}

// Getting an address with open leaves the page to the caller, unlike openReceived, and a failure
// there is told only to the callback. Then feedback goes to Ann, and the imlet and Ann herself are
// removed from my lists.
TEST_F(SharingCenterJoinTest, FeedbackOpeningAndTheListLeaveTheCentersStateAlone)
{
    // The flag belongs to the class and not to one store, so it would outlast this test if the
    // last line did not turn it off.
    ConnectionStore::setFeedbackFeatureFlag(true);
    annProfile->setAsksOnFirstConnection(false);
    const ProfileInvite invite = annInvites();
    center->connect(invite);
    settle();
    center->settlePrompt();
    const QString ann = invite.peerID();

    QTcpServer x;
    ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
    const QUuid xID = QUuid::createUuid();
    annHost.add(xID, QStringLiteral("X"));
    annHost.ports[xID] = x.serverPort();
    annStore->setPermission(SharePermission::open, xID, mine->id());
    annStore->setAcceptsFeedback(true, xID);
    center->check(ann);
    settle();
    ASSERT_EQ(center->connections()->received(ann).size(), 1);
    const ReceivedImlet received = center->connections()->received(ann).first();

    RecordingOpener opener;
    // The outer optional tells that the callback ran, the inner one whether there is an address.
    std::optional<std::optional<QUrl>> address;
    center->open(received, [&](std::optional<QUrl> url) { address = url; });
    ASSERT_TRUE(waitUntil([&] { return address.has_value(); }));
    ASSERT_TRUE(*address);
    EXPECT_TRUE((*address)->host().endsWith(QStringLiteral(".localhost")));
    EXPECT_EQ((*address)->path(), QStringLiteral("/"));
    EXPECT_TRUE(opener.opened.isEmpty()) << "the feedback sheet loads it itself";

    annHost.ports.remove(xID);
    // Without this the next wait would end at once on the first address.
    address.reset();
    center->open(received, [&](std::optional<QUrl> url) { address = url; });
    ASSERT_TRUE(waitUntil([&] { return address.has_value(); }));
    EXPECT_FALSE(*address);
    EXPECT_FALSE(center->lostAccess()) << "a failed load is no lost access";
    EXPECT_TRUE(center->online().contains(ann));

    std::optional<SharingResult<SharingDone>> sent;
    center->sendFeedback(received, QStringLiteral("The button is too small"), std::nullopt,
                         [&](SharingResult<SharingDone> result) { sent = result; });
    ASSERT_TRUE(waitUntil([&] { return sent.has_value(); }));
    EXPECT_TRUE(std::holds_alternative<SharingDone>(*sent));
    // Ann's host receives the note under my id, which is how she can tell whose it is.
    ASSERT_EQ(annHost.feedback.size(), 1);
    EXPECT_EQ(annHost.feedback.first().note, QStringLiteral("The button is too small"));
    EXPECT_EQ(annHost.feedback.first().peer, mine->id());

    // The setting is kept by id alone: this one belongs to no imlet made in the test.
    const QUuid mineID = QUuid::createUuid();
    center->setAcceptsFeedback(true, mineID);
    EXPECT_TRUE(center->connections()->acceptsFeedback(mineID));
    center->setAcceptsFeedback(false, mineID);
    EXPECT_FALSE(center->connections()->acceptsFeedback(mineID));

    center->removeReceived(received);
    EXPECT_TRUE(center->connections()->received(ann).isEmpty());

    center->remove(*center->connections()->connection(ann));
    EXPECT_FALSE(center->online().contains(ann)) << "a removed person is nobody to show online";
    EXPECT_FALSE(center->connections()->connection(ann));
    ConnectionStore::setFeedbackFeatureFlag(false);
}
