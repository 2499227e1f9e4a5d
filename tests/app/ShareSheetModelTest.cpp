/*
 * Drives the share sheet's model over a real store, registry and sharing file, and checks both
 * what it lists and what it writes back. A test first fills the in-memory document with add(),
 * share() and ask(); open() then writes it to disk, builds a center from that folder and ties a
 * new model to the store and the notes imlet. People added to the document later reach the model
 * only through another open(). After that a test acts through the model and reads the outcome from
 * the model's rows, from the center or from the registry file.
 */
#include "ShareSheetModel.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "SharingPause.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/Sandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = Connection::State;

const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");
// The model's clock is set to this moment in open(), so texts such as "2 hours ago" come out the
// same whenever the test runs.
const QDateTime kNow(QDate(2026, 5, 10), QTime(12, 0), Qt::UTC);

// One command imlet in a real registry; the sharing file is written as the
// test sets it up, then a center with its own pause opens it and the sheet
// model watches that center.
class ShareSheetModelTest : public SharingDocumentFixture
{
protected:
    void SetUp() override
    {
        // The base class goes first because the store and the profile are built on paths it
        // provides.
        SharingDocumentFixture::SetUp();
        store = startedStore(registryPath());
        profile = myProfile(QStringLiteral("Me"), path(QStringLiteral("Imlet/Profile")));
    }

    // The model was handed a plain pointer to the store, so it goes before the base class cleans
    // up. Some tests call this by hand between rounds, when there may be no model yet; resetting
    // an empty pointer does nothing.
    void TearDown() override
    {
        model.reset();
        SharingDocumentFixture::TearDown();
    }

    // Returns the new entry by reference so that a test can still change it before open() writes
    // the document, as the status test does with lastSeen.
    Connection &add(const QString &id, const QString &name, State state = State::connected)
    {
        return addPerson(id, name, state, kNow.addDays(-9));
    }

    // Gives access in the document, not through the model, so it belongs before open(). The
    // default "open" is the lower of the two levels used here; "openAndStart" is the other.
    void share(const QString &id, const char *level = "open") { shareWith(id, level); }

    // The order matters: the file has to exist before the center reads it, and the model needs its
    // clock, store and project before snapshotOrder() can rank the people. Calling it again
    // replaces center and model with new ones made from the document as it now stands.
    void open()
    {
        ASSERT_TRUE(writeSharingFile(sharingFolder(), document));
        center = centerOver(*profile, sharingFolder(), store.get(), pause.get());
        store->setSharing(center.get());
        model = std::make_unique<ShareSheetModel>();
        model->setClock([] { return kNow; });
        model->setStore(store.get());
        model->setProjectID(uuidText(notes.id));
        model->snapshotOrder();
    }

    // Keeps the order of the list, so comparing the result checks order as well as membership.
    static QStringList names(const QList<Connection> &list)
    {
        QStringList out;
        for (const Connection &c : list)
            out.append(c.name);
        return out;
    }

    // Reads the rows handed to the view, so a search text or the shared-only filter shows in the
    // result.
    QStringList rowNames() const
    {
        QStringList out;
        for (const QVariant &row : model->personRows())
            out.append(row.toMap().value(QStringLiteral("name")).toString());
        return out;
    }

    // An id without a row gives an empty map, whose values read as empty text, false or 0.
    QVariantMap row(const QString &id) const
    {
        for (const QVariant &row : model->personRows())
            if (row.toMap().value(QStringLiteral("id")).toString() == id)
                return row.toMap();
        return {};
    }

    // Null until open() has run.
    std::unique_ptr<ShareSheetModel> model;
};

// Having access already decides where somebody who needs approval goes: Di has a permission and
// becomes a request, Cy has none and is left out. A permission does not bring back Ed, who removed
// this imlet's owner. A pending request takes a connected person out of the people, as with Fay.
TEST_F(ShareSheetModelTest, ListsEachPersonInExactlyOneSectionByStateRequestAndPermission)
{
    add("ann", "Ann");
    add("bo", "Bo", State::waiting);
    add("cy", "Cy", State::needsMyApproval);    // no permission: nowhere
    add("di", "Di", State::needsMyApproval);    // joined by this imlet's invite
    share("di");
    add("ed", "Ed", State::removedByThem);      // nowhere
    share("ed");
    add("fay", "Fay");                          // asks: only among requests
    ask("fay");
    open();

    EXPECT_EQ(names(model->people()), (QStringList{"Ann", "Bo"}));
    EXPECT_EQ(names(model->requests()), (QStringList{"Di", "Fay"}));
    EXPECT_TRUE(model->moreRequestsText().isEmpty());
    EXPECT_EQ(model->requestRows().size(), 2);
    EXPECT_EQ(model->requestRows().at(1).toMap().value("detail").toString(), "Fay's laptop · Opened your invite");
    EXPECT_EQ(model->peopleLayout(), "plain");
}

// Two requests are shown before the rest are held back, so three give two rows and "1 more".
// Approving one leaves two, which all fit, and the text goes away.
TEST_F(ShareSheetModelTest, ThreeRequestsShowTwoAndAButtonThatStaysPressed)
{
    for (const char *id : {"a", "b", "c"}) {
        add(id, QString(id).toUpper());
        ask(id);
    }
    open();
    EXPECT_EQ(model->requestRows().size(), 2);
    EXPECT_EQ(model->moreRequestsText(), "1 more");
    model->showAllRequests();
    EXPECT_EQ(model->requestRows().size(), 3);
    model->approve("a");
    EXPECT_EQ(model->requestRows().size(), 2);
    EXPECT_TRUE(model->moreRequestsText().isEmpty());
}

// The four people cover the ways an answer can go: a connected person who asks, two joiners
// waiting for approval, and one who asks for nothing.
TEST_F(ShareSheetModelTest, ApprovingAndDecliningReachTheStore)
{
    add("asks", "Asker");
    ask("asks");
    add("joined", "Joiner", State::needsMyApproval);
    share("joined", "openAndStart");
    add("nosy", "Nosy", State::needsMyApproval);
    share("nosy");
    add("other", "Other");
    open();
    // Changed after open(), so the level "asks" receives must be the default in force when
    // approve() is called. The joiner below has a level already and does not take the default.
    profile->setDefaultPermissionText(QStringLiteral("openAndStart"));

    model->approve("asks");
    EXPECT_EQ(stored("asks"), "openAndStart");
    EXPECT_FALSE(center->connections()->hasShareRequest("asks", notes.id));

    // An approved joiner keeps what the invite gave and moves to the people.
    model->approve("joined");
    EXPECT_EQ(center->connections()->connection("joined")->state, State::connected);
    EXPECT_EQ(stored("joined"), "openAndStart");
    EXPECT_TRUE(names(model->people()).contains("Joiner"));

    // Declining a joiner removes the whole connection, and the permission the invite gave goes
    // with it.
    model->decline("nosy");
    EXPECT_FALSE(center->connections()->connection("nosy"));
    EXPECT_TRUE(stored("nosy").isEmpty());

    // Somebody who asks nothing is not answered away.
    model->decline("other");
    EXPECT_TRUE(center->connections()->connection("other"));
    EXPECT_TRUE(model->requests().isEmpty());
}

// Zed leads only because of having access. Among the others, "al" comes before "Bo 2" although a
// capital B sorts ahead of a small a by character code, so letter case is ignored, and 2 comes
// before 10.
TEST_F(ShareSheetModelTest, OrderIsTakenWhenShownAndNeverMovesAfterwards)
{
    add("b10", "Bo 10");
    add("b2", "Bo 2");
    add("zed", "Zed");
    share("zed");
    add("al", "al");
    open();
    // With access first, then as file browsers sort: numbers by value.
    EXPECT_EQ(rowNames(), (QStringList{"Zed", "al", "Bo 2", "Bo 10"}));

    // A fresh ranking would now put Bo 10 first and move Zed down; the rows must stay where they
    // are while their switches change.
    model->setShared("b10", true);
    model->setShared("zed", false);
    EXPECT_EQ(rowNames(), (QStringList{"Zed", "al", "Bo 2", "Bo 10"}));
    EXPECT_TRUE(row("b10").value("shared").toBool());
    EXPECT_FALSE(row("zed").value("shared").toBool());

    // Newcomers go after everyone, by plain comparison among themselves.
    Connection late = center->connections()->connection("al").value();
    for (const char *name : {"b-late", "B-late"}) {
        // The id has to change along with the name, or upsert() would meet al's existing entry.
        // The lower-case name is added first, yet "B-late" is expected first, so it is the
        // comparison that decides and not the time of arrival.
        late.id = QLatin1String(name);
        late.name = QLatin1String(name);
        center->connections()->upsert(late);
    }
    center->connections()->save(true);
    EXPECT_EQ(rowNames(), (QStringList{"Zed", "al", "Bo 2", "Bo 10", "B-late", "b-late"}));

    // Taking the order again is what lets rows move: Bo 10 is now the only one with access.
    model->snapshotOrder();
    EXPECT_EQ(rowNames().first(), "Bo 10");
}

// The switch grants "open", and the menu then raises it by index, where 1 stands for
// "openAndStart". An empty stored() means the person has no access.
TEST_F(ShareSheetModelTest, AccessSwitchAndMenuStoreTheLevelAndPauseHoldsGrantsBack)
{
    add("ann", "Ann");
    add("bo", "Bo");
    share("bo", "openAndStart");
    open();

    model->setShared("ann", true);
    EXPECT_EQ(stored("ann"), "open");
    EXPECT_EQ(row("ann").value("permissionTitle").toString(), "Can open");
    model->setPermissionIndex("ann", 1);
    EXPECT_EQ(stored("ann"), "openAndStart");
    EXPECT_EQ(row("ann").value("permissionTitle").toString(), "Can open and start");
    EXPECT_EQ(row("bo").value("permissionIndex").toInt(), 1);

    // From here on the pause has a message, which is enough to hold grants back. Taking access
    // away still goes through, so nobody keeps access just because sharing is paused.
    pause->setMessage(QStringLiteral("Paused"));
    model->setShared("ann", false);
    EXPECT_TRUE(stored("ann").isEmpty()) << "withdrawing works while paused";
    model->setShared("ann", true);
    EXPECT_TRUE(stored("ann").isEmpty());
    EXPECT_FALSE(row("ann").value("shared").toBool());
    EXPECT_TRUE(center->hasLostAccess());
    // Picking another level counts as a grant too, even for somebody who already has access, so Bo
    // keeps the old one.
    model->setPermissionIndex("bo", 0);
    EXPECT_EQ(stored("bo"), "openAndStart");
}

// Waiting outranks the computer's name in the status line. Without a last-seen time the line ends
// after the name, and with nobody online no row has a dot.
TEST_F(ShareSheetModelTest, StatusLineFollowsStateAndLastSeen)
{
    add("wait", "Waiter", State::waiting);
    Connection &seen = add("seen", "Seen");
    // 7200 seconds before the model's clock, which the row words as 2 hours.
    seen.lastSeen = kNow.addSecs(-2 * 3600);
    add("never", "Never");
    open();
    const struct {
        const char *id;
        QString status;
        bool dot;
    } rows[] = {
        {"wait", "Waiting for them to connect", false},
        {"seen", "Seen's laptop · Last seen 2 hours ago", false},
        {"never", "Never's laptop", false},
    };
    for (const auto &expected : rows) {
        SCOPED_TRACE(expected.id);
        EXPECT_EQ(row(expected.id).value("status").toString(), expected.status);
        EXPECT_EQ(row(expected.id).value("dot").toBool(), expected.dot);
    }
}

// The table brackets the limits: five people are still a plain list and six get a box, and with
// nine shared the eight avatars leave one over for the "+1" button.
TEST_F(ShareSheetModelTest, LongListSummarySearchAndHighlight)
{
    const struct {
        int people;
        int shared;
        const char *layout;
        bool summary;
        const char *button;
    } cases[] = {
        {5, 5, "plain", false, ""},
        {6, 0, "box", false, ""},
        {8, 8, "box", true, ""},
        {9, 9, "box", true, "+1"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::Message() << c.people << " people, " << c.shared << " shared");
        // Rounds run inside one test, so each starts from a new sandbox. The document is emptied
        // as well, or people from the previous round would be counted again. The first call closes
        // what the test framework set up.
        TearDown();
        document = SharingFile();
        SetUp();
        for (int i = 0; i < c.people; ++i) {
            const QString id = QStringLiteral("p%1").arg(i);
            add(id, QStringLiteral("Person %1").arg(i));
            if (i < c.shared)
                share(id);
        }
        open();
        EXPECT_EQ(model->peopleLayout(), c.layout);
        EXPECT_EQ(model->showsSummary(), c.summary);
        EXPECT_EQ(model->countButtonText(), c.button);
        EXPECT_LE(model->summaryAvatars().size(), 8);
    }

    // Nine shared plus one without: the count button filters, then undoes it.
    add("x", "Xavier");
    // The document still holds the nine shared people of the last round, so this second open()
    // gives ten people, nine of them with access.
    open();
    EXPECT_EQ(model->summaryText(), "Shared with 9");
    EXPECT_EQ(model->countButtonText(), "+1");
    model->setQuery("zz");
    // Turning the filter on also clears the search; with "zz" left in place the list would stay
    // empty.
    model->flipOnlyShared();
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_EQ(model->countButtonText(), "Show all");
    EXPECT_FALSE(rowNames().contains("Xavier"));
    model->flipOnlyShared();
    EXPECT_TRUE(rowNames().contains("Xavier"));

    // The computer's name matches as well, whatever the case.
    model->setQuery("XAVIER'S LAP");
    EXPECT_EQ(rowNames(), QStringList{"Xavier"});
    model->setQuery("nobody at all");
    EXPECT_TRUE(model->personRows().isEmpty());

    // Short, so the wait at the end of the test takes little time.
    model->setHighlightTime(std::chrono::milliseconds(50));
    // The search for "nobody at all" is hiding every row, so highlighting has to clear it before
    // p3 can be seen. highlightedRow() is a position in personRows() as it is then.
    model->highlight("p3");
    EXPECT_TRUE(model->query().isEmpty());
    EXPECT_EQ(model->highlighted(), "p3");
    EXPECT_TRUE(row("p3").value("highlighted").toBool());
    EXPECT_EQ(model->personRows().at(model->highlightedRow()).toMap().value("id"), "p3");
    EXPECT_TRUE(waitUntil([&] { return model->highlighted().isEmpty(); }));
}

// Two conditions must hold together: a ticket that has a link, and an empty request list. Each of
// the first two checks breaks one of them.
TEST_F(ShareSheetModelTest, ReturnMeansDoneOnlyWithALiveInviteAndNoRequests)
{
    const auto reopen = [&](bool withLink, bool asking) {
        TearDown();
        document = SharingFile();
        SetUp();
        add("ann", "Ann");
        PairingTicket ticket;
        ticket.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
        ticket.secret = onesKey;
        // Counted from the real time, unlike the people's dates, which hang on kNow.
        ticket.createdAt = QDateTime::currentDateTimeUtc().addSecs(-60);
        ticket.imletID = notes.id;
        ticket.isReusable = true;
        if (withLink)
            ticket.link = InviteLink{QStringLiteral("https://example.org/i/abc"), std::nullopt, std::nullopt};
        document.tickets = {ticket};
        if (asking)
            ask("ann");
        open();
    };
    reopen(false, false);
    EXPECT_FALSE(model->doneIsDefault()) << "a ticket whose link was never made is no invite";
    reopen(true, true);
    EXPECT_FALSE(model->doneIsDefault()) << "a request is pending";
    // Ann's was the only request, so once it is declined the link alone decides.
    model->decline("ann");
    EXPECT_TRUE(model->doneIsDefault());
}

} // namespace

namespace {

// Notes as projects.json holds it now.
QJsonObject storedRecord(const QByteArray &registry, const QUuid &id)
{
    // Ids are compared as QUuid values, so braces or letter case in the file make no difference.
    // Without a match the result is an empty object.
    const QJsonArray projects = QJsonDocument::fromJson(registry).object().value("projects").toArray();
    for (const QJsonValue &value : projects)
        if (QUuid::fromString(value.toObject().value("id").toString()) == id)
            return value.toObject();
    return {};
}

} // namespace

// The boxes have a fixed order of their own: index 0 is "api-key" and index 3 is "personal-data".
// The stored list may hold them in another order, and may hold texts that have no box.
TEST_F(ShareSheetModelTest, ReachIsShownInItsFixedOrderAndEditsSaveTheRegistrysOwnRecord)
{
    const struct {
        const char *what;
        std::optional<QStringList> reach;
        bool expandable;
        QStringList details;
    } rows[] = {
        {"never named, never edited: the warning alone", std::nullopt, false, {}},
        {"an empty list is nothing named", QStringList{}, false, {}},
        {"stored order does not matter; unknown texts are not shown",
         QStringList{"personal-data", "x-later", "api-key"},
         true,
         {QStringLiteral("\u2022  Use your API key"), QStringLiteral("\u2022  Show personal data")}},
    };
    for (const auto &row : rows) {
        notes.reach = row.reach;
        writeRegistry({notes});
        // The registry has just been rewritten, so a new store has to load it.
        store = startedStore(registryPath());
        open();
        EXPECT_EQ(model->reachExpandable(), row.expandable) << row.what;
        model->flipShowsReach();
        EXPECT_EQ(model->reachDetails(), row.details) << row.what;
        EXPECT_EQ(model->reachStateText(), "Details shown") << row.what;
        // The next round replaces the store, so the model and the center that were given a pointer
        // to it go first.
        model.reset();
        closeCenter();
    }

    // The sheet opened on the last row; meanwhile the record changes
    // elsewhere, and the edit keeps that change.
    open();
    const QString updatedAt = storedRecord(readFile(registryPath()), notes.id).value("updatedAt").toString();
    // A copy, changed and saved past the model. An edit written from what the sheet read when it
    // opened would put the old summary back.
    ProjectRecord changed = *store->record(notes.id);
    changed.summary = QStringLiteral("changed elsewhere");
    ASSERT_TRUE(store->save(changed, false, false));

    // Off leaves "personal-data" and "x-later"; on appends "api-key" behind them.
    model->setReach(0, false); // "Uses your API key" off, then on again
    model->setReach(0, true);
    QJsonObject saved = storedRecord(readFile(registryPath()), notes.id);
    EXPECT_EQ(saved.value("reach").toArray(), (QJsonArray{"personal-data", "x-later", "api-key"}))
        << "switched on again, it goes to the end; the unknown text stays";
    EXPECT_TRUE(saved.value("reachEdited").toBool());
    EXPECT_EQ(saved.value("summary").toString(), "changed elsewhere");
    EXPECT_EQ(saved.value("updatedAt").toString(), updatedAt) << "an edit stamps no time";
    EXPECT_EQ(model->reachDetails(),
              (QStringList{QStringLiteral("\u2022  Use your API key"), QStringLiteral("\u2022  Show personal data")}));

    // Switches off the two known texts that were on. "x-later" has no box, so it cannot be
    // switched off here and stays in the file.
    model->setReach(3, false);
    model->setReach(0, false);
    // An empty list was not expandable in the table above; having been edited makes the
    // difference.
    EXPECT_TRUE(model->reachExpandable()) << "edited here: the details stay reachable with nothing on";
    EXPECT_TRUE(model->reachDetails().isEmpty());
    EXPECT_EQ(storedRecord(readFile(registryPath()), notes.id).value("reach").toArray(), (QJsonArray{"x-later"}));
    // One digit for each box, so a single comparison checks that there are four and that all are
    // off.
    QStringList on;
    for (const QVariant &choice : model->reachChoices())
        on << QString::number(choice.toMap().value("on").toBool());
    EXPECT_EQ(on, (QStringList{"0", "0", "0", "0"}));

    // Gone from the registry: a box switched now changes nothing.
    const QByteArray before = readFile(registryPath());
    store->remove(*store->record(notes.id));
    const QByteArray afterRemoval = readFile(registryPath());
    model->setReach(1, true);
    EXPECT_EQ(readFile(registryPath()), afterRemoval);
    // Shows that the removal did reach the file, so the comparison above was made against a
    // registry without the record.
    EXPECT_NE(before, afterRemoval);
    EXPECT_TRUE(model->reachDetails().isEmpty());
}
