/*
 * Drives NetworkPageModel over the people, offers and requests of NetworkFixture: the rows that
 * ask for an answer, the filtered and sorted list, the invite button, the opened person and the
 * regular checks. Store and center are attached to the model first; after that a test acts on the
 * model and looks for the effect in the center or its ConnectionStore, or the other way round.
 * Timers run on a ManualClock and the date is fixed, so timed steps pass at once, while work the
 * center does in the background is awaited with waitUntil. The sorting rules are also tested
 * without a center, through the static listed().
 */
#include "NetworkPageModel.h"

#include "ConnectionStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"

#include "support/ManualClock.h"
#include "support/NetworkFixture.h"
#include "support/RecordingClipboard.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// For people taken straight from the static listed(); listedNames() reads the rows a model gives
// to the view.
QStringList names(const QList<Connection> &people)
{
    QStringList list;
    for (const Connection &person : people)
        list << person.name;
    return list;
}

QStringList listedNames(const NetworkPageModel &model)
{
    QStringList list;
    for (const QVariant &row : model.people())
        list << row.toMap().value(QStringLiteral("name")).toString();
    return list;
}

// One entry per column in column order. It is empty except at the column that sorts, so it shows
// both the column and the direction.
QStringList chevrons(const NetworkPageModel &model)
{
    QStringList list;
    for (const QVariant &column : model.columns())
        list << column.toMap().value(QStringLiteral("chevron")).toString();
    return list;
}

} // namespace

// The center belongs to the base fixture and the model to this class, so each test attaches them
// and TearDown parts them again.
class NetworkPageModelTest : public NetworkFixture
{
protected:
    void SetUp() override
    {
        NetworkFixture::SetUp();
        // Set before a center is attached, so the page's timers come from the manual clock from
        // the start.
        model.setTimerMaker(clock.timers());
        // The date stands still: advancing `clock` fires timers but does not move this time.
        model.setClock([] { return QDateTime(QDate(2027, 1, 1), QTime(12, 0), Qt::UTC); });
    }
    void TearDown() override
    {
        // The model outlives TearDown as a member, while the base takes the center down in it, so
        // the model has to let go first.
        model.setCenter(nullptr);
        NetworkFixture::TearDown();
    }
    // Kept out of SetUp because some tests start the center with data of their own.
    void showFixture()
    {
        startCenter();
        model.setStore(registry.get());
        model.setCenter(center.get());
    }

    // Declared before the model and so destroyed after it, as the model holds timers made by this
    // clock.
    ManualClock clock;
    NetworkPageModel model;
};

TEST_F(NetworkPageModelTest, AttentionRowsComeInTheirGroupsOrderWithTheirTextsAndButtons)
{
    showFixture();
    // The offers come after the model was attached, so the rows have to pick up what changes in
    // the center.
    addOffers();
    using Group = NetworkPageModel::AttentionRow::Group;
    struct Row {
        const char *catches;
        Group group;
        QString title;
        QString detail;
        QString decline;
        QString accept;
        QString fingerprint;
    };
    // The groups come in a fixed order: offers, new connections, approvals, share requests. Texts
    // fall back when something is missing: a request for an imlet the registry no longer has says
    // "an imlet", where Bo's names Notes. Eve has two rows, one for the new connection and one for
    // her request.
    const Row expected[] = {
        {"an invite that only connects names the inviter's computer", Group::offer, "Fay wants to connect",
         "Fay's Box", "Not Now", "Connect", ""},
        {"an offered imlet's summary stands in for the computer", Group::offer,
         "Gus wants to share Board with you", "The team's board", "Not Now", "Connect", ""},
        {"a new connection", Group::newConnection, "Eve New accepted. You're now connected", "Kitchen", "Remove", "OK", ""},
        {"an approval carries the joiner's key code beside Approve", Group::approval, "Cy wants to connect",
         "Desk \u00B7 used your invite", "Decline", "Approve", "72CD \u00B7 6E84 \u00B7 22C4 \u00B7 07FB"},
        {"a request for an imlet no longer in the registry", Group::shareRequest, "Eve New wants to open an imlet",
         "Kitchen \u00B7 opened your invite", "Decline", "Approve", ""},
        {"a request names the registry's imlet", Group::shareRequest, "Bo Berg wants to open Notes",
         "Workshop \u00B7 opened your invite", "Decline", "Approve", ""},
    };
    const QList<NetworkPageModel::AttentionRow> rows = model.attentionRows();
    // Fatal on a mismatch, as the loop reads both lists by index.
    ASSERT_EQ(rows.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &row = expected[i];
        SCOPED_TRACE(row.catches);
        EXPECT_EQ(rows[i].group, row.group);
        EXPECT_EQ(rows[i].title, row.title);
        EXPECT_EQ(rows[i].detail, row.detail);
        EXPECT_EQ(rows[i].decline, row.decline);
        EXPECT_EQ(rows[i].accept, row.accept);
        EXPECT_EQ(rows[i].fingerprint, row.fingerprint);
    }
    // Two offers, one new connection, one approval and two requests.
    EXPECT_EQ(model.attentionCount(), 6);
    EXPECT_EQ(model.connectionCount(), 5) << "the person awaiting my approval is no connection yet";
    // The second row is Gus's. It carries the offer itself, and the map made for the view must
    // carry it as well.
    EXPECT_TRUE(rows[1].offer.has_value());
    EXPECT_EQ(model.attention().at(1).toMap().value(QStringLiteral("offer")).toMap().value(QStringLiteral("name")),
              QStringLiteral("Board"));
}

TEST_F(NetworkPageModelTest, EachAnswerReachesTheCenterOrItsStore)
{
    showFixture();
    addOffers();
    ConnectionStore *store = center->connections();
    // Looks the key up anew each time, because an answer removes its row. The whole title is
    // compared, since a name alone would not tell Eve's two rows apart. A title without a row
    // gives an empty key.
    const auto keyOf = [&](const QString &title) {
        for (const NetworkPageModel::AttentionRow &row : model.attentionRows())
            if (row.title == title)
                return row.key;
        return QString();
    };

    model.accept(keyOf(QStringLiteral("Cy wants to connect")));
    EXPECT_EQ(store->connection(cy)->state, Connection::State::connected);

    // OK merely clears the mark on a person who is connected already. The mark is optional, and
    // unset counts as not new.
    model.accept(keyOf(QStringLiteral("Eve New accepted. You're now connected")));
    EXPECT_FALSE(store->connection(eve)->isNew.value_or(false));

    // Approving does two things: it stores the permission and takes the request away.
    model.accept(keyOf(QStringLiteral("Bo Berg wants to open Notes")));
    EXPECT_TRUE(store->permission(QUuid(notesID), bo).has_value()) << "approved: Bo may open Notes";
    EXPECT_FALSE(store->hasShareRequest(bo, QUuid(notesID)));

    // Declining drops the request without giving a permission, and it works for an imlet that is
    // no longer in the registry.
    model.decline(keyOf(QStringLiteral("Eve New wants to open an imlet")));
    EXPECT_FALSE(store->hasShareRequest(eve, QUuid(goneID)));
    EXPECT_FALSE(store->permission(QUuid(goneID), eve));

    model.decline(keyOf(QStringLiteral("Fay wants to connect")));
    // Declining one offer leaves the other. The size is fatal because first() needs an entry.
    ASSERT_EQ(center->offers().size(), 1);
    EXPECT_EQ(center->offers().first().name, QStringLiteral("Gus"));

    // Five of the six rows are answered; Gus's offer is left.
    EXPECT_EQ(model.attentionCount(), 1);

    // Connecting takes the invite out of the offers and shows it.
    model.accept(keyOf(QStringLiteral("Gus wants to share Board with you")));
    EXPECT_TRUE(center->offers().isEmpty());
    ASSERT_TRUE(center->prompt().has_value());
    EXPECT_EQ(center->prompt()->name, QStringLiteral("Gus"));
    EXPECT_EQ(model.attentionCount(), 0);
    // Read from disk and not from the store, to show that the answer was saved. Cy was the one
    // person in that state, so the word must be gone from the file.
    const QByteArray saved = readFile(store->filePath());
    EXPECT_FALSE(saved.contains("needsMyApproval")) << "the approval is kept in sharing.json";
}

TEST_F(NetworkPageModelTest, FilterAndSearchChooseWhoIsListed)
{
    showFixture();
    struct Row {
        const char *catches;
        QString filter;
        QString query;
        QStringList listed;
    };
    // The filter chooses first, then the text is looked for in the name and the computer's name,
    // ignoring case. Blanks are not trimmed: " Ann" finds nobody, as no name has a blank before
    // "Ann".
    const Row rows[] = {
        {"everyone but the person awaiting approval, by name", "All", "",
         {"Ann 2", "Ann 10", "Bo Berg", "Dee", "Eve New"}},
        {"people I share an imlet with", "I share with", "", {"Ann 2", "Ann 10"}},
        {"people who share with me, withdrawn imlets too", "Sharing with me", "", {"Ann 2", "Dee"}},
        {"a computer name in another case", "All", "STUDIO", {"Ann 10"}},
        {"a name in another case", "All", "eVe", {"Eve New"}},
        {"the e-mail address is never searched", "All", "zed@example", {}},
        {"the search text is taken as typed, blanks too", "All", " Ann", {}},
        {"the search works within the filter", "Sharing with me", "attic", {"Dee"}},
        {"the person awaiting approval is never listed", "All", "Cy", {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        // Both are set for each row, so nothing carries over from the row before.
        model.setFilterText(row.filter);
        model.setQuery(row.query);
        EXPECT_EQ(model.filterText(), row.filter);
        EXPECT_EQ(listedNames(model), row.listed);
        EXPECT_TRUE(model.hasConnections()) << "the headers stay while nobody matches";
    }
}

TEST_F(NetworkPageModelTest, ColumnsSortTheListAndShowTheirDirection)
{
    showFixture();
    // The list starts out by name, ascending, and "chevron.down" stands for ascending.
    EXPECT_EQ(chevrons(model), (QStringList{"chevron.down", "", "", ""}));
    EXPECT_EQ(listedNames(model).first(2), (QStringList{"Ann 2", "Ann 10"})) << "numbers in names sort as numbers";

    // Sorting by the column that already sorts turns the direction round.
    model.sortBy(QStringLiteral("name"));
    EXPECT_FALSE(model.ascending());
    EXPECT_EQ(chevrons(model), (QStringList{"chevron.up", "", "", ""}));
    EXPECT_EQ(listedNames(model), (QStringList{"Eve New", "Dee", "Bo Berg", "Ann 10", "Ann 2"}));

    // Another column starts ascending, whatever the direction was. Nobody
    // is reached here: the connected people are ordered by when last seen.
    model.sortBy(QStringLiteral("status"));
    EXPECT_TRUE(model.ascending());
    EXPECT_EQ(chevrons(model), (QStringList{"", "chevron.down", "", ""}));
    EXPECT_EQ(listedNames(model), (QStringList{"Eve New", "Ann 10", "Ann 2", "Bo Berg", "Dee"}));

    // For the counts, ascending means the largest first, so the people one shares most with come
    // on top.
    model.sortBy(QStringLiteral("iShare"));
    EXPECT_EQ(listedNames(model).first(2), (QStringList{"Ann 10", "Ann 2"})) << "two shared imlets before one";
    // These two are the same people the "Sharing with me" filter lists; the others share nothing
    // and come after.
    model.sortBy(QStringLiteral("theyShare"));
    EXPECT_EQ(listedNames(model).first(2), (QStringList{"Ann 2", "Dee"}));

    const QVariantMap name = model.columns().first().toMap();
    EXPECT_EQ(name.value(QStringLiteral("help")), QStringLiteral("Sort by name"));
    // The help is made from the column's title in lower case, so the fourth column's reads a
    // little oddly.
    EXPECT_EQ(model.columns().at(3).toMap().value(QStringLiteral("help")), QStringLiteral("Sort by they share"));
}

// The list's rules over people whose reachability is given, as the center
// would have it after its checks.
TEST(NetworkPageListTest, StatusPutsTheReachedFirstThenTheUnreachedThenWaitingThenRemoved)
{
    // The id equals the name, so the rules below can refer to people by the names in the list.
    const auto person = [](const char *name, Connection::State state, std::optional<QDateTime> seen) {
        Connection c;
        c.id = QString::fromLatin1(name);
        c.name = QString::fromLatin1(name);
        c.state = state;
        c.lastSeen = seen;
        return c;
    };
    const QDateTime day = QDateTime(QDate(2026, 12, 31), QTime(9, 0), Qt::UTC);
    using S = Connection::State;
    // The removed person and the one awaiting approval have the latest times of all. Sorting by
    // time alone would put them first, so the result shows that the state decides before the time.
    const QList<Connection> people = {
        person("removed", S::removedByThem, day.addSecs(9000)),
        person("waiting", S::waiting, std::nullopt),
        person("offline seen", S::connected, day),
        person("offline never", S::connected, std::nullopt),
        person("online earlier", S::connected, day.addSecs(60)),
        person("approval", S::needsMyApproval, day.addSecs(9000)),
        person("online later", S::connected, day.addSecs(120)),
        person("online never", S::connected, std::nullopt),
    };
    NetworkPageModel::ListRules rules;
    rules.sort = NetworkPageModel::Sort::status;
    // Reachability comes from this set of ids alone; nothing in a Connection says that it is
    // online.
    rules.online = {QStringLiteral("online earlier"), QStringLiteral("online later"), QStringLiteral("online never")};
    // Among the reached, the one seen last comes first: 120 seconds after `day` before 60, and
    // never seen at the end. The unreached follow the same rule. Eight people go in and seven come
    // out, as the one awaiting approval is left out.
    EXPECT_EQ(names(NetworkPageModel::listed(people, rules)),
              (QStringList{"online later", "online earlier", "online never", "offline seen", "offline never",
                           "waiting", "removed"}));

    rules.ascending = false;
    EXPECT_EQ(names(NetworkPageModel::listed(people, rules)),
              (QStringList{"removed", "waiting", "offline never", "offline seen", "online never", "online earlier",
                           "online later"}));

    // Equal people keep the store's order, and a reversal turns them too.
    rules.sort = NetworkPageModel::Sort::iShare;
    rules.ascending = true;
    // Gives one person a count of 2 and the other six listed people 0, so those six are equal.
    // They keep the order of `people`, which takes a stable sort.
    rules.sharedCount = [](const QString &id) { return id == QLatin1String("waiting") ? 2 : 0; };
    const QStringList ties = names(NetworkPageModel::listed(people, rules));
    EXPECT_EQ(ties, (QStringList{"waiting", "removed", "offline seen", "offline never", "online earlier",
                                 "online later", "online never"}));
    rules.ascending = false;
    QStringList reversed = ties;
    // Descending is the whole list turned round, equal people included, and not just a reversed
    // comparison, which would leave their order as it was.
    std::reverse(reversed.begin(), reversed.end());
    EXPECT_EQ(names(NetworkPageModel::listed(people, rules)), reversed);
}

TEST_F(NetworkPageModelTest, TheInviteButtonCopiesTheLinkAloneAndLooksCopiedUntilLateAfterTheLastCopy)
{
    showFixture();
    RecordingClipboard clipboard;
    // In place before the first copy, so it counts the changes of the look over both copies.
    QSignalSpy looks(&model, &NetworkPageModel::copiedChanged);
    EXPECT_EQ(model.inviteTitle(), QStringLiteral("Invite to My Network"));
    EXPECT_EQ(model.inviteSymbol(), QStringLiteral("person.badge.plus"));

    model.copyInvite();
    // The link is handed back after copyInvite() returns, so it has to be waited for.
    ASSERT_TRUE(waitUntil([&] { return clipboard.copied.size() == 1; }));
    const QString link = clipboard.copied.first();
    EXPECT_TRUE(link.startsWith(QStringLiteral("https://"))) << link.toStdString();
    EXPECT_EQ(link, link.trimmed());
    EXPECT_FALSE(link.contains(QLatin1Char(' '))) << "the link alone, no message around it";
    EXPECT_TRUE(model.copied());
    EXPECT_EQ(model.inviteTitle(), QStringLiteral("Link Copied"));
    EXPECT_EQ(model.inviteSymbol(), QStringLiteral("checkmark"));
    EXPECT_EQ(registry->notice(), QStringLiteral("Invite link copied. It connects one person"));

    // The times add up like this: the second copy comes at 2.0 s and the check below at 4.0 s,
    // just 2.0 s after it. Counted from the first copy, the look would have ended at 2.5 s.
    // Another 500 ms complete the 2.5 s and end it.
    clock.advance(2000ms);
    model.copyInvite();
    ASSERT_TRUE(waitUntil([&] { return clipboard.copied.size() == 2; }));
    clock.advance(2000ms);
    EXPECT_TRUE(model.copied()) << "2.5 s count from the second hand-back";
    clock.advance(500ms);
    EXPECT_FALSE(model.copied());
    // One change when the look begins and one when it ends; the second copy prolongs it without a
    // signal of its own.
    EXPECT_EQ(looks.size(), 2) << "one look through both copies";

    // Paused, the center hands nothing back and nothing is copied.
    pause->setMessage(QStringLiteral("Back soon"));
    // The center learns of the pause with a delay, and until then it would still make a link.
    ASSERT_TRUE(waitUntil([&] { return center->isPaused(); }));
    model.copyInvite();
    // Something that must not happen cannot be waited for, so pending events are handled and the
    // clock moves on before the count is checked.
    QCoreApplication::processEvents();
    clock.advance(100ms);
    EXPECT_EQ(clipboard.copied.size(), 2);
    EXPECT_FALSE(model.copied());
}

TEST_F(NetworkPageModelTest, TheCentersFocusOpensThatPersonOnceAndIsHandedBack)
{
    showFixture();
    model.appeared();
    // With no focus set, coming up selects nobody.
    EXPECT_TRUE(model.selected().isEmpty());

    // The page takes the focus within this call, but gives it back to the center later, hence the
    // wait below.
    center->setFocus(eve);
    EXPECT_EQ(model.selected(), eve);
    EXPECT_TRUE(model.showsConnection());
    EXPECT_FALSE(center->connections()->connection(eve)->isNew.value_or(false)) << "opening a new person clears the mark";
    ASSERT_TRUE(waitUntil([&] { return center->focus().isEmpty(); }));
    EXPECT_EQ(model.selected(), eve) << "handing the focus back keeps the page";

    model.back();
    EXPECT_FALSE(model.showsConnection());

    // A focus set before the page came up is taken when it does.
    NetworkPageModel later;
    // As in SetUp, the timers are set before the center is attached.
    later.setTimerMaker(clock.timers());
    center->setFocus(ann2);
    later.setStore(registry.get());
    later.setCenter(center.get());
    // The first page took it meanwhile, as only one page lives in a window.
    EXPECT_EQ(model.selected(), ann2);
    // The event loop has not run since the focus was set, so the first page has not handed it back
    // yet and the second one can still take it.
    later.appeared();
    EXPECT_EQ(later.selected(), ann2);

    // Someone removed meanwhile: the list shows, the stale id stays.
    center->remove(*center->connections()->connection(ann2));
    // What is shown depends on more than the selected id: the person must also still be in the
    // store.
    EXPECT_FALSE(later.showsConnection());
    EXPECT_EQ(later.selected(), ann2);
    // TearDown detaches `model` alone, so this page is detached by hand.
    later.setCenter(nullptr);
}

TEST_F(NetworkPageModelTest, EveryoneIsCheckedWhenThePageComesUpAndEvery30Seconds)
{
    showFixture();
    QSignalSpy busy(center.get(), &SharingCenter::busyChanged);
    QSignalSpy redraws(&model, &NetworkPageModel::changed);
    model.appeared();
    EXPECT_GE(busy.size(), 1) << "the checks start at once";
    // The first checks must be over before the spies are cleared; a late signal from them would
    // otherwise count as a check within the 29 seconds.
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));

    busy.clear();
    redraws.clear();
    // One second short of the interval. Handling the pending events lets a check that started too
    // early show up before the count is taken as zero.
    clock.advance(29s);
    QCoreApplication::processEvents();
    EXPECT_EQ(busy.size(), 0);
    // Completes the 30 seconds.
    clock.advance(1s);
    EXPECT_GE(busy.size(), 1);
    EXPECT_GE(redraws.size(), 1) << "relative dates are worked out again";
    // Lets the checks end before TearDown takes the center away.
    ASSERT_TRUE(waitUntil([&] { return center->busy().isEmpty(); }));
}

TEST_F(NetworkPageModelTest, NobodyAtAllShowsNoHeadersAndCountsNone)
{
    // Starts the center without the fixture's usual people, so store and center are attached here
    // and not by showFixture().
    startCenter("");
    model.setStore(registry.get());
    model.setCenter(center.get());
    EXPECT_FALSE(model.hasConnections());
    EXPECT_EQ(model.connectionCount(), 0);
    EXPECT_EQ(model.attentionCount(), 0);
    EXPECT_TRUE(model.people().isEmpty());
}

TEST_F(NetworkPageModelTest, OnlyAPersonAwaitingApprovalKeepsTheHeadersOverNoRows)
{
    // The data holds a single person, in the state "needsMyApproval", and no shares or offers.
    startCenter(R"({"connections": [{"id": "c0000000000000000000000000000000", "name": "Cy", "mac": "Desk",
        "signingKey": "AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=", "agreementKey": "", "state": "needsMyApproval",
        "addedAt": "2026-11-04T09:00:00Z", "addresses": []}], "removed": [], "shares": {}, "received": [], "tickets": []})");
    model.setStore(registry.get());
    model.setCenter(center.get());
    // The headers go by whether anyone is known at all, while the count and the rows leave out
    // people awaiting approval. So the one person here gives headers, a count of 0, no rows and
    // one row that asks for an answer.
    EXPECT_TRUE(model.hasConnections());
    EXPECT_EQ(model.connectionCount(), 0);
    EXPECT_EQ(model.attentionCount(), 1);
    EXPECT_TRUE(model.people().isEmpty());
}
