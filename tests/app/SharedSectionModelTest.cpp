/*
 * Checks how imlets received from others are listed: their state, owner, order, menu and removal.
 * A table runs SharedState::of() on single items, while the other tests write a sharing file in a
 * sandbox and give the resulting center to a SharedSectionModel. The model takes its order from
 * setItems() and gets owner names and pending joins from the center, so a test supplies both
 * before it reads rows. Removal goes the other way, from the model through the center's store into
 * the file.
 */
#include "SharedSectionModel.h"

#include "CommandBus.h"
#include "ConnectionStore.h"
#include "SharingValues.h"

#include "support/ReceivedFixture.h"
#include "support/Sandbox.h"

#include <QFile>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Shared = ReceivedFixture::Shared;

// One row of the table; the name is printed when a check fails.
struct StateCase {
    const char *name;
    // Filled in as owner, name and state, followed by three flags that the cases use for already
    // checked, running and may be started.
    Shared item;
    // Whether the owner's computer can be reached, which is kept apart from what the item itself
    // remembers.
    bool online;
    bool joinPending;
    // Label, live mark and button text; an empty last value means there is no button.
    SharedState expected;
};

// An ended share outweighs the flags: with ownerRemovedMe the item is online, checked, running and
// startable, and still has no action. For an available item a button needs a finished check and an
// online owner; then a running one offers Open, and a stopped one offers Start only with the right
// to start it.
TEST(SharedStateTest, EachItemShowsItsStateAndAction)
{
    const QString ann = QStringLiteral("a1");
    const std::vector<StateCase> cases{
        {"unsharedHasNoAction", {ann, "A", ReceivedImlet::State::unshared}, true, false, {"No longer shared", false, {}}},
        {"ownerRemovedMeHasNoAction",
         {ann, "A", ReceivedImlet::State::ownerRemovedMe, true, true, true},
         true,
         false,
         {"No longer shared", false, {}}},
        {"neverCheckedWaits",
         {ann, "A", ReceivedImlet::State::available, false, true, true},
         true,
         false,
         {"Waiting for approval", false, {}}},
        {"neverCheckedWithAJoinPendingCannotReach",
         {ann, "A", ReceivedImlet::State::available, false},
         false,
         true,
         {"Can't reach computer", false, {}}},
        {"runningOnlineOpens", {ann, "A", ReceivedImlet::State::available, true, true}, true, false, {"Running", true, "Open"}},
        {"stoppedThatMayStartStarts",
         {ann, "A", ReceivedImlet::State::available, true, false, true},
         true,
         false,
         {"Not running", false, "Start"}},
        {"stoppedThatMayNotStartHasNoButton",
         {ann, "A", ReceivedImlet::State::available, true, false, false},
         true,
         false,
         {"Not running", false, {}}},
        {"offlineHasNoAction",
         {ann, "A", ReceivedImlet::State::available, true, true, true},
         false,
         false,
         {"Can't reach computer", false, {}}},
    };
    for (const StateCase &row : cases) {
        const SharedState state = SharedState::of(ReceivedFixture::item(row.item), row.online, row.joinPending);
        // Compared field by field, so a failure tells which part of the state is off.
        EXPECT_EQ(state.label, row.expected.label) << row.name;
        EXPECT_EQ(state.isLive, row.expected.isLive) << row.name;
        EXPECT_EQ(state.action, row.expected.action) << row.name;
    }
}

class SharedSectionModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        // The sandbox comes first because the fixture is given a path inside it.
        Sandbox::SetUp();
        fixture = std::make_unique<ReceivedFixture>(path(QStringLiteral("Imlet")));
    }
    void TearDown() override
    {
        // The fixture goes before the sandbox, since its center works on a file in that folder.
        fixture.reset();
        Sandbox::TearDown();
    }
    // The center belongs to the fixture and lives until TearDown(). The models are locals of the
    // test bodies, so they are gone by then.
    SharingCenter &centerWith(const QList<ReceivedImlet> &received)
    {
        SharingFile file;
        // The second name is markup on purpose: a peer chooses that name, and the rows have to
        // carry it as plain text, unchanged.
        file.connections = {ReceivedFixture::person(ann, QStringLiteral("Ann Lee")),
                            ReceivedFixture::person(peer, QStringLiteral("<img src=\"http://127.0.0.1:9/x\">"))};
        file.received = received;
        // "gone" has a join still pending but no connection, so its items have an owner whose name
        // cannot be looked up.
        file.pendingJoins = QMap<QString, ProfileInvite>{{gone, ReceivedFixture::pendingCard(QStringLiteral("Gone"))}};
        return fixture->center(file);
    }
    // Makes the maps that setItems() takes, in the order of the given list.
    static QVariantList itemsOf(const QList<ReceivedImlet> &received)
    {
        QVariantList items;
        for (const ReceivedImlet &each : received)
            items << SharingValues::received(each);
        return items;
    }

    const QString ann = QStringLiteral("0123456789abcdef0123456789abcdef");
    const QString peer = QStringLiteral("fedcba9876543210fedcba9876543210");
    const QString gone = QStringLiteral("00000000000000000000000000000000");
    std::unique_ptr<ReceivedFixture> fixture;
};

// Three items cover three kinds of owner: a connection, a connection with markup for a name, and
// one known only from a pending join.
TEST_F(SharedSectionModelTest, RowsFollowTheGallerysOrderWithOwnersAndStates)
{
    const QList<ReceivedImlet> received{
        ReceivedFixture::item({ann, QStringLiteral("Board"), ReceivedImlet::State::available, true, true, true}),
        ReceivedFixture::item({gone, QStringLiteral("Ledger"), ReceivedImlet::State::available, false}),
        ReceivedFixture::item({peer, QStringLiteral("Atlas"), ReceivedImlet::State::unshared})};
    SharingCenter &center = centerWith(received);
    SharedSectionModel model;
    model.setCenter(&center);
    // The gallery's order, not the store's.
    model.setItems(itemsOf({received[2], received[0], received[1]}));

    // The store has Board, Ledger, Atlas; the items were passed as 2, 0, 1, so the rows must read
    // Atlas, Board, Ledger.
    const QList<SharedSectionModel::Row> rows = model.rowList();
    // Stops the test on a wrong count, because the lines below index into the list.
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].item.info.name, QStringLiteral("Atlas"));
    EXPECT_EQ(rows[0].owner, QStringLiteral("<img src=\"http://127.0.0.1:9/x\">")) << "a peer's name stays as typed";
    EXPECT_EQ(rows[1].owner, QStringLiteral("Ann Lee"));
    // Nobody is online in an unstarted center.
    EXPECT_EQ(rows[1].state, (SharedState{QStringLiteral("Can't reach computer"), false, std::nullopt}));
    EXPECT_EQ(rows[2].owner, QStringLiteral("Someone")) << "an owner who is no connection";
    EXPECT_EQ(rows[2].state.label, QStringLiteral("Can't reach computer")) << "the join to them is still pending";

    // The same row as the view gets it. The help text joins name, owner and state label, and the
    // owner's markup must come through unchanged here too.
    const QVariantMap first = model.rows().first().toMap();
    EXPECT_EQ(first.value("help").toString(),
              QStringLiteral("Atlas, from <img src=\"http://127.0.0.1:9/x\"> \u00B7 No longer shared"));
    EXPECT_EQ(first.value("from").toString(), QStringLiteral("From <img src=\"http://127.0.0.1:9/x\">"));
}

TEST_F(SharedSectionModelTest, TheMenuShowsTheOwnerAndRemovesFromTheList)
{
    const QList<ReceivedImlet> received{
        ReceivedFixture::item({ann, QStringLiteral("Board")}), ReceivedFixture::item({ann, QStringLiteral("Atlas")})};
    SharingCenter &center = centerWith(received);
    SharedSectionModel model;
    model.setCenter(&center);
    model.setItems(itemsOf(received));
    const QString board = received[0].id();

    // Separators are written as a dash, so one comparison checks the titles, their order and where
    // the line falls.
    QStringList titles;
    for (const QVariant &entry : model.menuItems(board))
        titles << (entry.toMap().value("separator").toBool() ? QStringLiteral("—") : entry.toMap().value("title").toString());
    EXPECT_EQ(titles, (QStringList{"Open", "Show Ann Lee in My Network", "—", "Remove from My List"}));
    EXPECT_TRUE(model.menuItems(QStringLiteral("nobody/nothing")).isEmpty());

    // The command bus is shared by the whole program, so the spy has to listen before the trigger
    // fires.
    QSignalSpy shown(&CommandBus::shared(), &CommandBus::showConnection);
    // The model does not open the network view itself; it announces the owner's id on the bus.
    EXPECT_TRUE(model.trigger(board, QStringLiteral("showOwner")));
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(CommandBus::textObject(shown.first().first()), ann);

    // Created after setItems(), so it counts only the changes the removal causes.
    QSignalSpy rowsChanged(&model, &SharedSectionModel::rowsChanged);
    // setItems() is not called again, so the model still holds the old list and must leave out
    // what the store no longer has.
    EXPECT_TRUE(model.trigger(board, QStringLiteral("remove")));
    EXPECT_FALSE(center.connections()->received().contains(received[0]));
    EXPECT_GE(rowsChanged.size(), 1);
    ASSERT_EQ(model.rowList().size(), 1);
    EXPECT_EQ(model.rowList().first().item.info.name, QStringLiteral("Atlas"));
    // Kept in the file, so a restart does not bring it back.
    QFile file(path(QStringLiteral("Imlet/sharing.json")));
    // Read right after the removal, with no save call in between, so remove itself must have
    // written the file. The quotes around the name match it as a whole JSON text.
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_FALSE(file.readAll().contains("\"Board\""));

    EXPECT_FALSE(model.trigger(board, QStringLiteral("remove"))) << "gone already";
    // This item is still in the list, so here it is the unknown action that is refused.
    EXPECT_FALSE(model.trigger(received[1].id(), QStringLiteral("launch")));
}

} // namespace
