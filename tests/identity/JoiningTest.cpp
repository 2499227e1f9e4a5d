/*
 * Plays both ends of an invite on one machine: an inviter and a joiner, each with a profile, keys
 * and connection store of its own. An invite made by one store is parsed and accepted by the
 * other, and the joiner's card then goes back to the inviter's store through handleJoin. There is
 * no network; the tests pass invites and cards across by hand. Both stores read the fixture's
 * clock, and the saved file is compared to see what a step wrote.
 */
#include "ConnectionStore.h"

#include "Crypto.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "UuidText.h"

#include "support/InviteProblemName.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

namespace {

using State = Connection::State;

const QUuid kNotes = QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
// The fixture's clock starts here and moves only when a test sets it, so ages of tickets are
// exact.
const QDateTime kStart(QDate(2026, 12, 31), QTime(20, 44, 55), Qt::UTC);

// Has the same id on every call, so invites made separately offer the same imlet and must not add
// up to several entries.
SharedImletInfo notes()
{
    return {kNotes,        QStringLiteral("Notes"), QStringLiteral("Where notes live"), QStringLiteral("App"), true, false,
            std::nullopt, std::nullopt};
}

// Invite text with its JSON changed by `edit`, as someone who tampers with a
// pasted invite would change it.
QString tampered(const QString &link, const std::function<void(QJsonObject &)> &edit)
{
    // The 15 has to equal the length of linkPrefix(), which is put back in front below. The text
    // must be a valid invite, as the decoded bytes are used without a check.
    QJsonObject object = QJsonDocument::fromJson(*Crypto::fromBase64URL(link.mid(15))).object();
    // The edit leaves the key proof as it was unless it changes that field itself, so a swapped
    // key no longer fits its proof.
    edit(object);
    return ProfileInvite::linkPrefix() + Crypto::toBase64URL(QJsonDocument(object).toJson(QJsonDocument::Compact));
}

}

// A failed comparison names the state instead of dumping its bytes.
void PrintTo(const Connection::State &state, std::ostream *out)
{
    *out << rawValue(state).toStdString();
}

// One computer: its own profile with keys in memory and its connection store
// in a folder of its own, on the test's clock.
struct Side {
    // Shared with the profile store, so the side still holds the keys if the profile is replaced.
    std::shared_ptr<MemoryIdentityKeyStorage> keys = std::make_shared<MemoryIdentityKeyStorage>();
    std::unique_ptr<ProfileStore> profile;
    // Declared after the profile it is built from, so it is destroyed before it.
    std::unique_ptr<ConnectionStore> store;
    QString folder;

    // Gives empty bytes when nothing has been saved yet, so comparing before with after also works
    // for a store without a file.
    QByteArray file() const
    {
        QFile f(folder + QStringLiteral("/sharing.json"));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
};

// Gives each test two sides inside the sandbox folder. Profiles live for the whole test, while a
// store can be thrown away and read again from its file, as after a restart.
class JoiningTest : public Sandbox
{
public: // the rows of a table reach in through a reference to the fixture
    // The base has to run first, since making a side uses the sandbox's settings and paths.
    void SetUp() override
    {
        Sandbox::SetUp();
        makeSide(ann, QStringLiteral("Ann Lee"), QStringLiteral("ann"));
        makeSide(bo, QStringLiteral("Bo Ode"), QStringLiteral("bo"));
    }

    void makeSide(Side &side, const QString &name, const QString &folder)
    {
        // The profile reads its name from the shared settings when it is made.
        Defaults::shared().setValue(QStringLiteral("profile.name"), name);
        // Set before the profile and the store are made, as both take their place on disk from it.
        side.folder = path(folder);
        side.profile = std::make_unique<ProfileStore>(Defaults::shared(), side.folder + QStringLiteral("/Profile"),
                                                      side.keys);
        // A failed ASSERT leaves only this function, so the side would then have no store.
        ASSERT_TRUE(side.profile->loadKeys());
        reopen(side);
    }

    // Drops the old store before making the new one, so two stores never work on one file at once.
    // Signal spies and pointers to the old store do not carry over to the new one.
    void reopen(Side &side)
    {
        side.store.reset();
        // The lambda reads m_now at each call, so a change to the clock reaches stores that are
        // already open.
        side.store = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*side.profile), side.folder,
                                                       [this] { return m_now; });
    }

    // The card a joiner's client sends: its own, without addresses.
    static ProfileInvite joinCard(Side &side)
    {
        ProfileInvite card = side.profile->makeInvite();
        card.addresses.reset();
        return card;
    }

    // Bo reads and accepts the invite text as a user would paste it.
    Connection accepted(const QString &text)
    {
        // The result holds either an invite or a problem. This function returns a value and so
        // cannot use ASSERT; unreadable text is recorded as a failure and gives an empty
        // connection instead.
        const auto parsed = bo.store->parseInvite(text);
        EXPECT_EQ(problemName(parsed), "reads");
        return std::holds_alternative<ProfileInvite>(parsed) ? bo.store->accept(std::get<ProfileInvite>(parsed))
                                                              : Connection();
    }

    Side ann; // the inviter
    Side bo;  // the joiner
    QDateTime m_now = kStart;
};

// Runs the whole exchange once per row. The two flags decide the outcome: an imlet invite waits
// for approval whatever the asking setting is, while a personal one waits only when asking is on.
TEST_F(JoiningTest, AMadeInviteConnectsBothComputersWithTheSamePairingKey)
{
    struct Row {
        const char *name;
        bool offersNotes;
        bool asksFirst;
        State joinerState;
        bool announced;
        bool ticketKept;
    } rows[] = {
        {"personal invite, asking off: in at once and announced", false, false, State::connected, true, false},
        {"personal invite, asking first: waits for approval unannounced", false, true, State::needsMyApproval, false,
         false},
        {"imlet invite, asking off: the imlet still needs approval", true, false, State::needsMyApproval, false, true},
        {"imlet invite, asking first", true, true, State::needsMyApproval, false, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Clears what the previous row saved. The folders go before the stores are reopened,
        // otherwise the new stores would load the old connections.
        QDir(ann.folder).removeRecursively();
        QDir(bo.folder).removeRecursively();
        reopen(ann);
        reopen(bo);
        ann.profile->setAsksOnFirstConnection(row.asksFirst);
        ann.profile->setDefaultPermission(SharePermission::openAndStart);

        const ProfileInvite invite = ann.store->makeInvite(row.offersNotes ? std::optional(notes()) : std::nullopt,
                                                           {QStringLiteral("192.168.1.20:47470")});
        ASSERT_TRUE(invite.ticketID);
        const Connection inviter = accepted(invite.link());

        EXPECT_EQ(inviter.id, ann.profile->id());
        EXPECT_EQ(inviter.name, QStringLiteral("Ann Lee"));
        EXPECT_EQ(inviter.state, State::waiting);
        EXPECT_EQ(inviter.addresses, QStringList {QStringLiteral("192.168.1.20:47470")});
        EXPECT_EQ(inviter.fingerprint(), ann.profile->fingerprint()) << "the code both people compare";
        // Accepting records the offered imlet on the joiner's side at once, before the inviter has
        // seen any join.
        EXPECT_EQ(bo.store->received(ann.profile->id()).size(), row.offersNotes ? 1 : 0);

        const ProfileInvite card = joinCard(bo);
        // Each side combines its own private key with the other's public one: the joiner takes it
        // from the accepted invite, the inviter from the card. The results must match without
        // either having been sent.
        const auto joinerKey = bo.store->pairingKey(inviter.agreementKey);
        const auto inviterKey = ann.store->pairingKey(*card.agreementKey);
        ASSERT_TRUE(joinerKey && inviterKey);
        EXPECT_EQ(joinerKey->bytes(), inviterKey->bytes());
        EXPECT_EQ(joinerKey->size(), 32);

        // Made after the reopen above, because a spy watches one store object and would miss the
        // signals of its successor.
        QSignalSpy announcedSpy(ann.store.get(), &ConnectionStore::inviteAccepted);
        QSignalSpy ended(ann.store.get(), &ConnectionStore::ticketEnded);
        EXPECT_EQ(ann.store->handleJoin(card, *invite.ticketID), row.joinerState);
        EXPECT_EQ(announcedSpy.size(), row.announced ? 1 : 0);
        // A personal ticket is used up by the join even when the person still has to be approved.
        // An imlet ticket stays live so that others can join on it.
        EXPECT_EQ(ended.size(), row.ticketKept ? 0 : 1);

        reopen(ann); // what the inviter's computer remembers after a restart
        const auto joiner = ann.store->connection(bo.profile->id());
        ASSERT_TRUE(joiner);
        EXPECT_EQ(joiner->state, row.joinerState);
        EXPECT_EQ(joiner->name, QStringLiteral("Bo Ode"));
        EXPECT_EQ(joiner->fingerprint(), bo.profile->fingerprint());
        // The mark is present only after an announced join; otherwise it is absent, not false.
        EXPECT_EQ(joiner->isNew, row.announced ? std::optional(true) : std::nullopt);
        EXPECT_EQ(ann.store->liveTickets().size(), row.ticketKept ? 1 : 0);
        if (row.offersNotes) {
            // The default permission is already entered for the joiner while the connection itself
            // still waits for approval.
            EXPECT_EQ(ann.store->permission(kNotes, bo.profile->id()), SharePermission::openAndStart);
        }
    }
}

// Feeds altered copies of one good invite to the joiner's parser. Reading is separate from
// accepting, so neither the good nor the bad texts may leave a trace.
TEST_F(JoiningTest, UnusableInviteTextGivesItsProblemAndRecordsNothing)
{
    const QString link = ann.store->makeInvite(std::nullopt, {}).link();
    struct Row {
        const char *name;
        QString text;
        const char *problem;
    } rows[] = {
        {"the connect link of the same invite", QStringLiteral("imlet://connect/") + link.mid(15), "reads"},
        {"cut short", link.left(link.size() - 7), "notAnInvite"},
        {"a name changed under the proof still reads: the proof covers the key only",
         tampered(link, [](QJsonObject &o) { o.insert(QStringLiteral("name"), QStringLiteral("Mallory")); }),
         "reads"},
        {"an agreement key swapped for another",
         tampered(link,
                  [](QJsonObject &o) {
                      // A real, well-formed key, so only the proof that no longer matches it can
                      // cause the refusal.
                      o.insert(QStringLiteral("agreementKey"), Crypto::toBase64(Crypto::newAgreementKey()->publicKey));
                  }),
         "notAnInvite"},
        {"from a version without agreement keys", tampered(link,
                                                           [](QJsonObject &o) {
                                                               // Key and proof go together. With both gone the
                                                               // invite is told apart from a broken one and gets a
                                                               // problem of its own.
                                                               o.remove(QStringLiteral("agreementKey"));
                                                               o.remove(QStringLiteral("keyProof"));
                                                           }),
         "tooOld"},
        {"my own invite pasted back", bo.store->makeInvite(std::nullopt, {}).link(), "isMine"},
    };
    // Taken after the rows are built, because the last row has the joiner's own store make an
    // invite, and that may write a ticket to this file.
    const QByteArray before = bo.file();
    QSignalSpy changed(bo.store.get(), &ConnectionStore::changed);
    for (const Row &row : rows)
        EXPECT_EQ(problemName(bo.store->parseInvite(row.text)), row.problem) << row.name;
    EXPECT_EQ(changed.size(), 0);
    EXPECT_EQ(bo.file(), before) << "reading an invite saves nothing";
    EXPECT_TRUE(bo.store->connections().isEmpty());
}

// Follows one inviter through being accepted, reached, lost, invited again, removed and invited
// once more. The record is updated in place, so what was learned earlier has to survive each new
// invite.
TEST_F(JoiningTest, AcceptingAgainKeepsOneRecordAndForgetsAnEarlierEnd)
{
    const ProfileInvite first = ann.store->makeInvite(notes(), {QStringLiteral("192.168.1.20:47470")});
    Connection inviter = accepted(first.link());
    // Bo's computer reached Ann's at another address since, and then Ann
    // removed Bo; Bo removed Ann too.
    bo.store->noteSeen(inviter.id, ConnectionStore::Contact::iReachedThem, QStringLiteral("10.0.0.7:47470"));
    // No imlet is named, so the withdrawal is about the whole connection and ends it.
    bo.store->ownerWithdrew(ShareRefusal::removed, inviter.id, std::nullopt);
    ASSERT_EQ(bo.store->connection(inviter.id)->state, State::removedByThem);

    // Renames the inviter's computer between the two invites, to show that accepting again
    // refreshes the name.
    ann.profile->setMacName(QStringLiteral("Attic"));
    // Mixes an address the record already has, a public one and a local name. The first must not
    // appear twice, the second must be dropped and the third added.
    const ProfileInvite again = ann.store->makeInvite(notes(), {QStringLiteral("192.168.1.20:47470"),
                                                                QStringLiteral("8.8.8.8:47470"),
                                                                QStringLiteral("Attic.local:47470")});
    QSignalSpy access(bo.store.get(), &ConnectionStore::accessChanged);
    const Connection back = accepted(again.link());
    // One accept gives one signal, although state, name and addresses change together.
    EXPECT_EQ(access.size(), 1);
    EXPECT_EQ(back.state, State::waiting) << "a new invite from them undoes their removal of me";
    EXPECT_EQ(back.mac, QStringLiteral("Attic"));
    EXPECT_EQ(back.addedAt, inviter.addedAt);
    EXPECT_EQ(back.addresses, (QStringList {QStringLiteral("10.0.0.7:47470"), QStringLiteral("192.168.1.20:47470"),
                                            QStringLiteral("Attic.local:47470")}))
        << "what the invite claims goes after what was reached, and public addresses are not kept";
    EXPECT_EQ(bo.store->connections().size(), 1);
    EXPECT_EQ(bo.store->received(inviter.id).size(), 1) << "one entry for the offer, not two";

    // Removed by me, then invited again: the removal is forgotten.
    bo.store->remove(inviter.id);
    ASSERT_EQ(bo.store->removed().size(), 1);
    // The same invite text can be accepted a second time, as accepting alone does not use up the
    // inviter's ticket.
    accepted(again.link());
    EXPECT_TRUE(bo.store->removed().isEmpty());
    EXPECT_EQ(bo.store->connection(inviter.id)->state, State::waiting);
}

// Each row prepares Ann's computer with real operations, then Bo (or whoever
// the row names) joins on the ticket the row gives.
TEST_F(JoiningTest, AJoinIsTakenInOrRefusedByTicketAndPerson)
{
    using Self = JoiningTest;
    // These helpers take the fixture as an argument and run later, inside the loop, when the
    // inviter's store has been emptied for the row.
    auto personal = [](Self &t) { return *t.ann.store->makeInvite(std::nullopt, {}).ticketID; };
    auto imletLink = [](Self &t) { return *t.ann.store->makeInvite(notes(), {}).ticketID; };
    auto bosCard = [](Self &t) { return joinCard(t.bo); };
    // Bo joins once on a personal invite with asking off, then Ann removes
    // Bo; `kept` was made before the removal.
    auto removedAfter = [](Self &t, const QString &kept) {
        // Asking is off so that this first join gets in at once. The argument `kept` is worked out
        // before this body runs, so its ticket really is older than the removal.
        t.ann.profile->setAsksOnFirstConnection(false);
        EXPECT_TRUE(t.ann.store->handleJoin(joinCard(t.bo), *t.ann.store->makeInvite(std::nullopt, {}).ticketID));
        // The clock does not move between the invites and the removal, so they share one time and
        // these rows check that their order still counts.
        t.ann.store->remove(t.bo.profile->id());
        return kept;
    };
    // Fills the waiting list to its limit by writing records straight into the store, which is
    // shorter than that many real joins.
    auto waitingCrowd = [](Self &t) {
        for (int i = 0; i < ConnectionStore::maxWaiting; ++i) {
            Connection c;
            // Pads the number to 32 digits, so 7 becomes thirty-one zeros and a 7, and no two ids
            // collide.
            c.id = QStringLiteral("%1").arg(i, 32, 10, QLatin1Char('0'));
            c.name = QStringLiteral("Someone");
            c.mac = QStringLiteral("Laptop");
            // Starts from 1, so every person gets a different key and none is made of zero bytes.
            c.signingKey = Crypto::toBase64(QByteArray(32, char(i + 1)));
            c.state = State::needsMyApproval;
            c.addedAt = kStart;
            t.ann.store->upsert(c);
        }
    };
    // Joins on a fresh personal ticket, which is used up by it. The ticket a row returns is a
    // different one.
    auto connectBo = [](Self &t) {
        t.ann.profile->setAsksOnFirstConnection(false);
        EXPECT_EQ(t.ann.store->handleJoin(joinCard(t.bo), *t.ann.store->makeInvite(std::nullopt, {}).ticketID),
                  State::connected);
    };
    // A ticket with neither flag, as older files may hold.
    auto plainTicket = [](Self &t) {
        PairingTicket ticket;
        ticket.id = QStringLiteral("3f2b6c1e-0000-4000-8000-00000000000a");
        ticket.secret = Crypto::toBase64(Crypto::randomBytes(32));
        // One day old, well within the seven days, so age is no reason to refuse it.
        ticket.createdAt = kStart.addDays(-1);
        // Copied while the store is still open; the next lines close the store and then write the
        // changed document in its place.
        SharingFile document = t.ann.store->data();
        document.tickets.append(ticket);
        t.ann.store.reset();
        // The loop has deleted the folder before this runs, so it may not exist.
        QDir().mkpath(t.ann.folder);
        QFile f(t.ann.folder + QStringLiteral("/sharing.json"));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly) && f.write(*document.encode()) > 0);
        // Closing flushes the bytes to disk, which must happen before the store is opened on the
        // file again.
        f.close();
        t.reopen(t.ann);
        return ticket.id;
    };
    // Hides the fixture's member of the same name. The later checks capture this id by value,
    // while the side itself is reached as `t.bo`.
    const QString bo = this->bo.profile->id();

    struct Row {
        const char *name;
        // Applies to the join under test only; `prepare` always runs with asking off.
        bool asksFirst;
        std::function<QString(Self &)> prepare; // the ticket id to join on
        std::function<ProfileInvite(Self &)> card;
        // No value means the join is refused.
        std::optional<State> result;
        bool announced = false;
        std::function<void(Self &)> after = {};
    } rows[] = {
        {"an unknown ticket", false, [&](Self &t) { personal(t); return QStringLiteral("no-such-ticket"); }, bosCard,
         std::nullopt},
        {"a ticket seven days old that is still in the file", false,
         [&](Self &t) {
             const QString id = personal(t);
             // Moves the clock to exactly seven days after the ticket was made. That is already
             // too old, so the limit itself does not count as valid.
             t.m_now = kStart.addDays(7);
             return id;
         },
         bosCard, std::nullopt},
        {"my own card", false, personal, [](Self &t) { return joinCard(t.ann); }, std::nullopt},
        {"a key proof made by another key", false, personal,
         [](Self &t) {
             ProfileInvite card = joinCard(t.bo);
             // The proof is genuine but belongs to the inviter's keys, so checking merely that
             // there is a proof would let this card through.
             card.keyProof = t.ann.profile->makeInvite().keyProof;
             return card;
         },
         std::nullopt},
        {"a personal invite someone else used first", false,
         [&](Self &t) {
             // The ticket is made first and then spent by a third person, so the join under test
             // comes second.
             const QString id = personal(t);
             // Lives only during this step. Its folder stays behind, which is why the loop deletes
             // it for each row.
             Side cy;
             t.makeSide(cy, QStringLiteral("Cy"), QStringLiteral("cy"));
             EXPECT_EQ(t.ann.store->handleJoin(joinCard(cy), id), State::connected);
             return id;
         },
         bosCard, std::nullopt},
        {"a removed person on an unused personal invite from before the removal", false,
         [&](Self &t) { return removedAfter(t, personal(t)); }, bosCard, std::nullopt},
        {"a removed person on an imlet link from before the removal", false,
         [&](Self &t) { return removedAfter(t, imletLink(t)); }, bosCard, std::nullopt},
        {"a removed person on a new invite made after the removal", false,
         [&](Self &t) {
             removedAfter(t, personal(t));
             // The clock has not moved since the removal, yet this ticket must work and lift it.
             return personal(t);
         },
         bosCard, State::connected, true,
         [](Self &t) { EXPECT_TRUE(t.ann.store->removed().isEmpty()) << "the removal is forgotten"; }},
        {"a new person on an imlet link while fifty wait", false,
         [&](Self &t) {
             // With the list full, somebody unknown is refused even though the ticket is good.
             waitingCrowd(t);
             return imletLink(t);
         },
         bosCard, std::nullopt},
        {"a connected person on an imlet link while fifty wait asks for the imlet", false,
         [&](Self &t) {
             // The person is connected before the list fills up. The limit holds back new people,
             // so this join still goes through as a request.
             connectBo(t);
             waitingCrowd(t);
             return imletLink(t);
         },
         bosCard, State::needsMyApproval, false,
         [bo](Self &t) {
             EXPECT_TRUE(t.ann.store->hasShareRequest(bo, kNotes));
             // The result speaks of the imlet, which needs approval, while the connection keeps
             // its own state.
             EXPECT_EQ(t.ann.store->connection(bo)->state, State::connected);
             EXPECT_FALSE(t.ann.store->permission(kNotes, bo)) << "granting the imlet is left to me";
         }},
        {"a connected person joining an imlet link twice asks once", false,
         [&](Self &t) {
             connectBo(t);
             const QString id = imletLink(t);
             // The first of two joins on one ticket; the loop makes the second. Both give the same
             // answer, and the check afterwards finds a single request.
             EXPECT_EQ(t.ann.store->handleJoin(joinCard(t.bo), id), State::needsMyApproval);
             return id;
         },
         bosCard, State::needsMyApproval, false,
         [](Self &t) { EXPECT_EQ(t.ann.store->shareRequests().size(), 1); }},
        {"a new person on a ticket with neither flag, asking first", true, plainTicket, bosCard,
         State::needsMyApproval},
        {"a new person on a ticket with neither flag, asking off", false, plainTicket, bosCard, State::connected, false,
         [bo](Self &t) { EXPECT_FALSE(t.ann.store->connection(bo)->isNew) << "only a personal invite announces"; }},
    };

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Undoes the row that moved the clock, so later rows do not start seven days on.
        m_now = kStart;
        // Only the inviter's data is cleared. The joiner takes part through the profile alone, so
        // that side's store does not matter here.
        QDir(ann.folder).removeRecursively();
        QDir(path(QStringLiteral("cy"))).removeRecursively();
        reopen(ann);
        // Helper joins in `prepare` count on being let in at once. The row's own setting follows
        // after that step.
        ann.profile->setAsksOnFirstConnection(false);
        const QString ticketID = row.prepare(*this);
        ann.profile->setAsksOnFirstConnection(row.asksFirst);
        const ProfileInvite card = row.card(*this);

        // File and spies are set up after `prepare`, which may save, send signals or replace the
        // store. Made earlier, they would count its work or watch a store that is gone.
        const QByteArray before = ann.file();
        QSignalSpy changed(ann.store.get(), &ConnectionStore::changed);
        QSignalSpy announced(ann.store.get(), &ConnectionStore::inviteAccepted);
        EXPECT_EQ(ann.store->handleJoin(card, ticketID), row.result);
        EXPECT_EQ(announced.size(), row.announced ? 1 : 0);
        if (!row.result) {
            EXPECT_EQ(changed.size(), 0);
            EXPECT_EQ(ann.file(), before) << "a refused join saves nothing";
        } else {
            // Compares memory with the file read back, so a change that was made but not written
            // shows up here.
            EXPECT_EQ(ann.store->data(), SharingFile::decode(ann.file())) << "a join is saved";
        }
        if (row.after)
            row.after(*this);
    }
}
