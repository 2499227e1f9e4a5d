/*
 * Drives one computer's sharing center through making, reusing, withdrawing and opening invites,
 * with a scripted shelf in place of the web service. SetUp builds the profiles, registry and pause
 * once; each test then calls makeCenter with the shelf it wants, or none, and may do so again for
 * every row of a table. Requests answer through callbacks, which the tests turn into values by
 * waiting until the callback has run. Ann takes part only through the invites her own connection
 * store makes, so those links are built and opened by the real code.
 */
#include "SharingCenter.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "InviteBox.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingPause.h"
#include "SharingServer.h"
#include "Timestamp.h"
#include "WebInviteShelf.h"

#include "support/ListenerSandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/WaitFor.h"

#include <QFileInfo>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The web service's shelf as a test scripts it: whether a put is kept, what
// a fetch answers, and which boxes were withdrawn.
class ScriptedShelf : public InviteShelf
{
public:
    // Answers before returning, and reports the same flag that decided whether the box was kept.
    // With stores false the caller learns that nothing is on the shelf and has to carry on without
    // a short link.
    void put(const QString &id, const QString &box, const QString &, std::function<void(bool)> done) override
    {
        if (stores)
            boxes.insert(id, box);
        done(stores);
    }
    // The id is noted before the answer is chosen, so a test can tell that the shelf was asked
    // even when it answers failed or gone. An id that was never put gets text that cannot be
    // opened, not an empty box.
    void box(const QString &id, std::function<void(InviteShelfFetch)> done) override
    {
        fetched << id;
        InviteShelfFetch fetch;
        fetch.outcome = answer;
        if (answer == InviteShelfFetch::Outcome::box)
            fetch.box = boxes.value(id, QStringLiteral("not a sealed box"));
        done(fetch);
    }
    // Only the call is recorded: the box stays in boxes and could still be fetched.
    void revoke(const QString &id, const QString &token) override { revoked << qMakePair(id, token); }

    bool stores = true;
    InviteShelfFetch::Outcome answer = InviteShelfFetch::Outcome::box;
    QMap<QString, QString> boxes;
    QStringList fetched;
    QList<QPair<QString, QString>> revoked;
};

} // namespace

// My center over a registry with one imlet, a shelf the test scripts, and Ann,
// whose invites are real but whose computer nobody needs to reach.
class SharingCenterInvitesTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        // Set before any center exists, and unset in TearDown because the environment belongs to
        // the whole process, not to one test.
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        annProfile = myProfile(QStringLiteral("Ann Lee"), path(QStringLiteral("ann/Profile")));
        ASSERT_TRUE(annProfile->loadKeys());
        annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));

        mine = myProfile(QStringLiteral("Me"), path(QStringLiteral("me/Profile")));
        docs = ProjectRecord(QUuid::createUuid(), QStringLiteral("Docs"), QStringLiteral("the docs"),
                             QStringLiteral("Other"), path("."), LaunchAction{LaunchKind::url, QStringLiteral("https://example.org/")},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
        storeWith({docs});
        pause = std::make_unique<SharingPause>(Defaults::shared());
    }

    void TearDown() override
    {
        // The center works with plain pointers to the registry store and the pause, so it goes
        // before the base class takes its part down.
        center.reset();
        qunsetenv("IMLET_SHARING_ADDRESSES");
        ListenerSandbox::TearDown();
    }

    void makeCenter(InviteShelf *withShelf)
    {
        // Assigning alone would build the new center while the old one was still alive over the
        // same folder, store and pause.
        center.reset();
        center = centerOver(*mine, QFileInfo(registryPath()).absolutePath(), store.get(), pause.get(), withShelf);
        ASSERT_TRUE(startAndWait(*center));
    }

    // The ticket a share sheet's request gets, once it comes.
    std::optional<PairingTicket> ticketFor(const std::optional<QUuid> &imlet)
    {
        // The outer optional says whether the completion ran, the inner one what it brought.
        // Assigning an empty ticket variable still fills the outer one, so a refusal ends the wait
        // too.
        std::optional<std::optional<PairingTicket>> got;
        center->createInviteLink(imlet, [&](std::optional<PairingTicket> ticket) {
            EXPECT_FALSE(got) << "the completion runs once";
            got = ticket;
        });
        EXPECT_TRUE(waitUntil([&] { return got.has_value(); }));
        // A refusal and a wait that ran out both come back as none, but the latter has already
        // failed the test above.
        return got.value_or(std::nullopt);
    }

    // Ann's invite as a short link whose box sits on `on`.
    QString annsShortLink(ScriptedShelf &on)
    {
        const ProfileInvite invite = annStore->makeInvite(std::nullopt, {QStringLiteral("127.0.0.1:9")});
        std::optional<InviteLink> link;
        InviteBox::make(invite, &on, WebInviteShelf::linkHost(Defaults::shared()), [&](InviteLink made) { link = made; });
        EXPECT_TRUE(waitUntil([&] { return link.has_value(); }));
        EXPECT_TRUE(link && link->id) << "the scripted shelf keeps the box";
        lastAnnInvite = invite;
        return link ? link->url : QString();
    }

    std::unique_ptr<ProfileStore> annProfile;
    std::unique_ptr<ConnectionStore> annStore;
    std::unique_ptr<ProfileStore> mine;
    std::unique_ptr<SharingPause> pause;
    // Declared after the profile and the pause it uses, since members are destroyed in reverse
    // order.
    std::unique_ptr<SharingCenter> center;
    ProjectRecord docs;
    ProfileInvite lastAnnInvite;
};

// Asks twice for the same thing and compares. A general invite gets a new ticket each time. One
// for an imlet is reused when its link is short or when there is no shelf at all, but not when the
// shelf refused the box.
TEST_F(SharingCenterInvitesTest, ALiveTicketIsHandedOutAgainOnlyWhenItsLinkCanBe)
{
    ScriptedShelf keeps;
    ScriptedShelf refuses;
    refuses.stores = false;
    const struct {
        const char *what;
        InviteShelf *shelf;
        bool forDocs;
        bool sameTicket;
    } rows[] = {
        {"two general invites", &keeps, false, false},
        {"two for one imlet with a short link", &keeps, true, true},
        {"two for one imlet whose link is only a whole one", &refuses, true, false},
        {"two for one imlet without any shelf", nullptr, true, true},
    };
    for (const auto &row : rows) {
        makeCenter(row.shelf);
        // The rows share one folder and one imlet, so a live ticket from an earlier row is ended
        // before this row's first request could be given it.
        center->endTickets(docs.id);
        const std::optional<QUuid> imlet = row.forDocs ? std::optional<QUuid>(docs.id) : std::nullopt;
        const std::optional<PairingTicket> first = ticketFor(imlet);
        const std::optional<PairingTicket> second = ticketFor(imlet);
        ASSERT_TRUE(first && second) << row.what;
        ASSERT_TRUE(first->link && second->link) << row.what;
        EXPECT_EQ(first->id == second->id, row.sameTicket) << row.what;
        EXPECT_EQ(first->link->url == second->link->url, row.sameTicket) << row.what;
        EXPECT_TRUE(center->server().port()) << row.what << ": the server answers for the ticket";
    }

    // A pause stops even the ticket that could be handed out again.
    makeCenter(&keeps);
    // This leaves a ticket for docs that could be reused, so the refusal below comes from the
    // pause alone.
    ASSERT_TRUE(ticketFor(docs.id));
    pause->setMessage(QStringLiteral("Maintenance"));
    int texts = 0;
    // The two requests differ under a pause: this callback is not called at all, while the
    // completion in ticketFor still runs, with no ticket.
    center->invite(docs.id, [&](const QString &) { ++texts; });
    EXPECT_FALSE(ticketFor(docs.id));
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
    EXPECT_EQ(texts, 0);
}

TEST_F(SharingCenterInvitesTest, EndingTicketsWithdrawsTheirShortLinksOnly)
{
    ScriptedShelf shelf;
    makeCenter(&shelf);
    const std::optional<PairingTicket> shortOne = ticketFor(docs.id);
    ASSERT_TRUE(shortOne && shortOne->link && shortOne->link->id && shortOne->link->revokeToken);
    center->endTickets(docs.id);
    EXPECT_EQ(shelf.revoked, (QList<QPair<QString, QString>>{{*shortOne->link->id, *shortOne->link->revokeToken}}));
    EXPECT_FALSE(center->connections()->latestTicket(docs.id));

    // The first ticket has ended, so the next request makes a new one and meets the refusing
    // shelf. Clearing the list keeps the first withdrawal out of the last check.
    shelf.revoked.clear();
    shelf.stores = false;
    ASSERT_TRUE(ticketFor(docs.id));
    center->endTickets(docs.id);
    EXPECT_TRUE(shelf.revoked.isEmpty()) << "a whole link has no box to take back";
}

TEST_F(SharingCenterInvitesTest, APastedShortLinkIsOpenedFromTheShelfOrNamesWhatWentWrong)
{
    ScriptedShelf shelf;
    const QString link = annsShortLink(shelf);
    // Only the part after the # changes, for example #Abc to #Bbc or #xbc to #Abc. The rest still
    // names the stored box, so the shelf hands it over and the failure comes from opening it.
    const QString otherKey = [&] {
        // The same length and alphabet, one letter changed.
        QString text = link;
        const qsizetype first = text.indexOf(u'#') + 1;
        text[first] = text[first] == u'A' ? u'B' : u'A';
        return text;
    }();
    const struct {
        const char *what;
        bool hasShelf;
        InviteShelfFetch::Outcome answer;
        QString text;
        std::optional<InviteProblem> problem;
        bool asksShelf;
    } rows[] = {
        {"the stored box, amid other words", true, InviteShelfFetch::Outcome::box,
         QStringLiteral("Join me: ") + link + QStringLiteral(" see you"), std::nullopt, true},
        {"the service cannot be reached", true, InviteShelfFetch::Outcome::failed, link, InviteProblem::offline, true},
        {"the box was taken back", true, InviteShelfFetch::Outcome::gone, link, InviteProblem::gone, true},
        {"a key that does not open the box", true, InviteShelfFetch::Outcome::box, otherKey, InviteProblem::notAnInvite,
         true},
        {"no shelf to ask", false, InviteShelfFetch::Outcome::box, link, InviteProblem::notAnInvite, false},
    };
    for (const auto &row : rows) {
        shelf.answer = row.answer;
        shelf.fetched.clear();
        // A new center for each row keeps the prompt the first row opens from being taken for a
        // later row's.
        makeCenter(row.hasShelf ? &shelf : nullptr);
        // Success is reported as no problem, so a second optional is needed to tell it from no
        // answer yet.
        std::optional<std::optional<InviteProblem>> answered;
        center->openInvite(row.text, [&](std::optional<InviteProblem> problem) {
            EXPECT_FALSE(answered) << "answered once";
            answered = problem;
        });
        ASSERT_TRUE(waitUntil([&] { return answered.has_value(); })) << row.what;
        EXPECT_EQ(*answered, row.problem) << row.what;
        EXPECT_EQ(!shelf.fetched.isEmpty(), row.asksShelf) << row.what;
        EXPECT_EQ(center->prompt().has_value(), !row.problem) << row.what;
        if (!row.problem && center->prompt()) {
            // The same id as the invite Ann made shows that the box was opened to its real
            // content.
            EXPECT_EQ(center->prompt()->id(), lastAnnInvite.id()) << row.what;
        }
    }
}

TEST_F(SharingCenterInvitesTest, SharedItemsAreMyImletsThePersonMayOpenInRegistryOrder)
{
    makeCenter(nullptr);
    // The invite serves only as a source of Ann's id and keys. Her connection is written straight
    // into my store, with no join between the computers.
    const ProfileInvite card = annStore->makeInvite(std::nullopt, {});
    Connection ann;
    ann.id = card.peerID();
    ann.name = QStringLiteral("Ann Lee");
    ann.signingKey = card.publicKey;
    ann.agreementKey = card.agreementKey.value_or(QString());
    ann.state = Connection::State::connected;
    ann.addedAt = QDateTime::currentDateTimeUtc();
    center->connections()->upsert(ann);
    center->connections()->save(false);

    EXPECT_TRUE(center->sharedItems(ann).isEmpty());
    center->setPermission(docs.id, ann, SharePermission::open);
    center->setPermission(QUuid::createUuid(), ann, SharePermission::open);
    const QList<ProjectRecord> shared = center->sharedItems(ann);
    ASSERT_EQ(shared.size(), 1) << "an id the registry does not hold is left out";
    EXPECT_EQ(shared.first().id, docs.id);
    center->setPermission(docs.id, ann, std::nullopt);
    EXPECT_TRUE(center->sharedItems(ann).empty()) << "no permission withdraws access";

    // Permission is given back first, so the empty list below can only come from the missing
    // registry.
    center->setPermission(docs.id, ann, SharePermission::openAndStart);
    store.reset();
    EXPECT_TRUE(center->sharedItems(ann).isEmpty()) << "nothing once the registry is gone";
}
