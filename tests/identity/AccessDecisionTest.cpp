/*
 * Checks two decisions made from a SharingFile: decideAccess, which says what a person may do, and
 * joinRefused, which says whether a ticket turns a person away. Both are driven by tables, and a
 * row describes the state around kAnn from which the test body builds a fresh file. Neither test
 * touches the disk or a store. The order of the checks inside decideAccess shows in rows where
 * several answers would be possible.
 */
#include "AccessDecision.h"

#include "UuidText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using State = Connection::State;

const QString kAnn = QStringLiteral("0123456789abcdef0123456789abcdef");
const QUuid kNotes = QUuid(QStringLiteral("6f9619ff-8b86-d011-b42d-00c04fc964ff"));
const QUuid kOther = QUuid(QStringLiteral("a1b2c3d4-0000-4000-8000-000000000001"));

Connection person(const QString &id, State state)
{
    Connection c;
    c.id = id;
    c.name = QStringLiteral("Someone");
    c.state = state;
    return c;
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores. The shared level is plain text, as in the file, so that rows can also hold texts
// that are no known level.
struct DecisionRow {
    const char *name;
    std::optional<State> state;    // Ann's connection, if any
    bool inRemoved;                // Ann also stands in `removed`
    std::optional<QString> shared; // what `shares` holds for Ann on the notes
    std::optional<QUuid> asked;
    AccessDecision decision;
};

// GoogleTest finds this function through the argument's type and prints the row's name in messages
// instead of its raw bytes.
void PrintTo(const DecisionRow &row, std::ostream *os)
{
    *os << row.name;
}

class Decision : public ::testing::TestWithParam<DecisionRow>
{
};

TEST_P(Decision, AnswersInOrder)
{
    const DecisionRow &row = GetParam();
    SharingFile file;
    if (row.state)
        file.connections.append(person(kAnn, *row.state));
    if (row.inRemoved)
        file.removed.append(person(kAnn, State::connected));
    if (row.shared)
        file.shares[uuidText(kNotes)][kAnn] = *row.shared;
    // The file also holds a share of kOther for somebody else. Asking for kOther therefore meets
    // an existing entry that lacks kAnn, a different case from an imlet with no entry at all.
    file.shares[uuidText(kOther)][QStringLiteral("someone-else")] = QStringLiteral("openAndStart");
    EXPECT_EQ(decideAccess(file, kAnn, row.asked), row.decision);
}

const AccessDecision kRemoved = AccessDecision::refused(ShareRefusal::removed);
const AccessDecision kUnshared = AccessDecision::refused(ShareRefusal::unshared);
const AccessDecision kOpen = AccessDecision::allowedWith(SharePermission::open);
const AccessDecision kStart = AccessDecision::allowedWith(SharePermission::openAndStart);

// The rows pin the precedence. Standing in removed beats a connection with a share, and a missing
// connection gives unknown even when a share exists. Next come the states needsMyApproval and
// removedByThem, which also beat a share. Then asking for no imlet gives open, and only after that
// does the share's text decide. That text must match exactly: "Open" counts as unshared, just as
// "admin" does.
INSTANTIATE_TEST_SUITE_P(
    AccessDecision, Decision,
    ::testing::Values(
        DecisionRow{"removed_wins_over_a_connection", State::connected, true, "open", kNotes, kRemoved},
        DecisionRow{"removed_without_a_connection", std::nullopt, true, std::nullopt, std::nullopt, kRemoved},
        DecisionRow{"stranger", std::nullopt, false, "open", kNotes, AccessDecision::refused(ShareRefusal::unknown)},
        DecisionRow{"awaiting_approval_even_when_shared", State::needsMyApproval, false, "openAndStart", kNotes,
                    AccessDecision::refused(ShareRefusal::awaitingApproval)},
        DecisionRow{"removed_by_them_asking_nothing", State::removedByThem, false, std::nullopt, std::nullopt,
                    kRemoved},
        DecisionRow{"removed_by_them_with_a_share", State::removedByThem, false, "openAndStart", kNotes, kRemoved},
        DecisionRow{"waiting_asking_nothing", State::waiting, false, std::nullopt, std::nullopt, kOpen},
        DecisionRow{"connected_asking_nothing", State::connected, false, std::nullopt, std::nullopt, kOpen},
        DecisionRow{"imlet_nobody_shares", State::connected, false, std::nullopt, QUuid::createUuid(), kUnshared},
        DecisionRow{"imlet_shared_with_someone_else", State::connected, false, std::nullopt, kOther, kUnshared},
        DecisionRow{"unknown_level_text", State::connected, false, "admin", kNotes, kUnshared},
        DecisionRow{"level_in_other_case", State::connected, false, "Open", kNotes, kUnshared},
        DecisionRow{"open_only", State::waiting, false, "open", kNotes, kOpen},
        DecisionRow{"open_and_start", State::connected, false, "openAndStart", kNotes, kStart}),
    [](const auto &info) { return std::string(info.param.name); });

struct JoinRow {
    const char *name;
    bool reusable;
    QStringList blocked;
    int waiting;        // other people waiting for approval
    bool annConnected;  // Ann is a connection already
    bool refused;
};

void PrintTo(const JoinRow &row, std::ostream *os)
{
    *os << row.name;
}

class Join : public ::testing::TestWithParam<JoinRow>
{
};

TEST_P(Join, IsRefusedBeforeAnythingChanges)
{
    const JoinRow &row = GetParam();
    SharingFile file;
    // These people have ids of their own, such as "waiting-0", so none of them is taken for kAnn.
    for (int i = 0; i < row.waiting; ++i)
        file.connections.append(person(QStringLiteral("waiting-%1").arg(i), State::needsMyApproval));
    if (row.annConnected)
        file.connections.append(person(kAnn, State::connected));
    // The two flags are opposites here: a reusable ticket stands for an imlet invite, and one that
    // connects a single person for a personal invite.
    PairingTicket ticket;
    ticket.isReusable = row.reusable;
    ticket.connectsOne = !row.reusable;
    // An empty list leaves the ticket's blocked field unset.
    if (!row.blocked.isEmpty())
        ticket.blocked = row.blocked;
    EXPECT_EQ(joinRefused(file, ticket, kAnn), row.refused);
}

// Being blocked refuses a person on both kinds of invite, even one who is connected already. The
// limit on waiting people affects reusable invites and newcomers alone: with 49 waiting a new
// person gets in, with 50 they do not, while an existing connection still passes.
INSTANTIATE_TEST_SUITE_P(
    AccessDecision, Join,
    ::testing::Values(
        JoinRow{"personal_invite_blocking_the_person", false, {kAnn}, 0, false, true},
        JoinRow{"personal_invite_blocking_someone_else", false, {QStringLiteral("other")}, 0, false, false},
        JoinRow{"imlet_invite_blocking_the_person", true, {QStringLiteral("other"), kAnn}, 0, true, true},
        JoinRow{"fifty_waiting_refuse_a_new_person", true, {}, 50, false, true},
        JoinRow{"fifty_waiting_take_a_connection", true, {}, 50, true, false},
        JoinRow{"forty_nine_waiting_take_a_new_person", true, {}, 49, false, false},
        JoinRow{"personal_invite_ignores_the_waiting", false, {}, 50, false, false}),
    [](const auto &info) { return std::string(info.param.name); });

}
