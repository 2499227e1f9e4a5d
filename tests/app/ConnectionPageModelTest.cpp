/*
 * These tests drive one page model through the calls a page makes and compare its texts and rows
 * with the center's connections and the sharing.json on disk. The fixture builds the chain from
 * the bottom up: a registry file, the store started on it, a profile and a pause, the center over
 * all of these, and last the model, which gets both store and center. A test then calls addPerson,
 * which puts a person into the center's connections and points the model at them. The person is
 * one shared member, so storedLevel looks up whoever was added last. Invites arrive through
 * callbacks, so those tests wait before they check.
 */
#include "ConnectionPageModel.h"

#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"
#include "Timestamp.h"
#include "UuidText.h"

#include "support/FakeServiceDiscovery.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// 32 bytes of 0x01: the key whose code both sides know by heart.
const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");

// A registry of two command imlets with a link and a folder between them, a
// center over it with its own pause, and one page model on that center.
class ConnectionPageModelTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        notes = commandImlet(QStringLiteral("Notes"), "exit 0\n");
        board = commandImlet(QStringLiteral("Board"), "exit 0\n");
        ProjectRecord link(QUuid::createUuid(), QStringLiteral("Docs link"), QString(), QStringLiteral("Codex"),
                                 path(QStringLiteral("link")), LaunchAction{LaunchKind::url, "https://example.org/"},
                                 std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
        ProjectRecord folder(QUuid::createUuid(), QStringLiteral("Assets"), QString(), QStringLiteral("Codex"),
                                   path(QStringLiteral("assets")), LaunchAction{LaunchKind::folder, path("assets")},
                                   std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
        // The registry lists the most recently changed first.
        QList<ProjectRecord> records{notes, link, board, folder};
        // Each record gets its own day so the listing order is fixed: i = 0 gives 2026-05-09, then
        // 08, 07 and 06, which lists Notes, Docs link, Board, Assets. Times taken from the clock a
        // moment ago could be equal. The pattern has room for one digit, so it works for at most
        // nine records.
        for (int i = 0; i < records.size(); ++i)
            records[i].updatedAt = QStringLiteral("2026-05-0%1T10:00:00Z").arg(9 - i);
        // The list holds copies, so the new dates are not yet in the members. Taking them back
        // keeps notes and board equal to what is written. The indexes follow the order of the list
        // above and must change with it.
        notes = records.at(0);
        board = records.at(2);
        writeRegistry(records);
        store = startedStore(registryPath());

        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        // The center receives the pause and the store as plain pointers and the profile by
        // reference, so the fixture keeps owning all three and must keep them alive as long as the
        // center. The discovery is moved in and belongs to the setup.
        pause = std::make_unique<SharingPause>(Defaults::shared());
        SharingCenter::Setup setup;
        setup.registry = store.get();
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        setup.pause = pause.get();
        center = std::make_unique<SharingCenter>(*profile, path(QStringLiteral("Imlet")), std::move(setup));
        // The link runs both ways: the center got the store through its setup, and the store gets
        // the center here. That is why TearDown has to cut it again before the center goes.
        store->setSharing(center.get());

        model.setStore(store.get());
        model.setCenter(center.get());
    }

    void TearDown() override
    {
        // Borrowed pointers are taken back before their target is destroyed. The model is a plain
        // member and outlives the reset of the center, so it has to let go first, then the store
        // does, and only then is the center destroyed, while its store still exists.
        model.setCenter(nullptr);
        // The store can already be gone: the test without a registry destroys it itself.
        if (store)
            store->setSharing(nullptr);
        center.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Calling this again with the same id replaces the entry, which is how the table tests take
    // one person through several rows. The result refers to the fixture's single person, so a
    // second call changes what an earlier reference shows. lastSeen is not set here and keeps its
    // value from one call to the next.
    Connection &addPerson(const QString &id, const QString &name, Connection::State state,
                          const QString &signingKey = onesKey)
    {
        person.id = id;
        person.name = name;
        person.mac = name + QStringLiteral("'s computer");
        person.signingKey = signingKey;
        person.state = state;
        // A fixed date lets a test compare the added text word for word. At noon UTC it is May 1
        // in every zone from UTC-12 to just short of UTC+12.
        person.addedAt = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        center->connections()->upsert(person);
        center->connections()->save(false);
        // This comes after the upsert, so the person is already among the connections when the
        // model is pointed at the id.
        model.setConnectionID(id);
        return person;
    }

    void give(const QString &owner, QList<SharedImletInfo> items)
    {
        center->connections()->updateReceived(owner, items);
    }

    // The id is new on each call, so a test that needs it later has to keep the returned value.
    // The kind matters when the summary is empty, because the row then shows "App" as its detail.
    static SharedImletInfo shared(const char *name, const char *summary)
    {
        SharedImletInfo info;
        info.id = QUuid::createUuid();
        info.name = QLatin1String(name);
        info.summary = QLatin1String(summary);
        info.kind = QStringLiteral("App");
        return info;
    }

    // What sharing.json holds for the imlet and the person; empty when none.
    QString storedLevel(const ProjectRecord &record) const
    {
        // Reading the file and not the model shows that a change really reached the disk. The
        // shape is shares, then imlet id, then person id, then level, so a share of Board with Ann
        // ends in "ann": "openAndStart".
        const QJsonObject shares = QJsonDocument::fromJson(readFile(path(QStringLiteral("Imlet/sharing.json"))))
                                       .object()
                                       .value(QStringLiteral("shares"))
                                       .toObject();
        // Keys are compared as UUIDs and not as text, so the way the file spells an id does not
        // matter. An imlet without an entry and an entry without this person both give an empty
        // string.
        for (auto it = shares.begin(); it != shares.end(); ++it)
            if (parseUuid(it.key()) == record.id)
                return it.value().toObject().value(person.id).toString();
        return {};
    }

    // Collects one field from every row in row order, so a single comparison checks count, order
    // and content. A key that a row lacks gives an empty string and not a failure, so a misspelt
    // key shows up as a list of blanks.
    QStringList column(const QVariantList &rows, const char *key) const
    {
        QStringList values;
        for (const QVariant &row : rows)
            values << row.toMap().value(QLatin1String(key)).toString();
        return values;
    }

    ProjectRecord notes;
    ProjectRecord board;
    // Members are destroyed from the last to the first: the model, then the center, then the
    // pause, profile and store that the center refers to. Keep this order when adding a member
    // that borrows from another.
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
    Connection person;
    ConnectionPageModel model;
};

// All rows use the same id, so one person moves through the states and nothing may linger from the
// row before. An empty string stands for no notice or no dot. Only the removed state turns the
// share menu off.
TEST_F(ConnectionPageModelTest, EachStateShowsItsNoticeStatusAndMenu)
{
    struct Row {
        const char *what;
        Connection::State state;
        const char *notice;
        const char *noticeTitle;
        const char *status;
        const char *dot;
        bool menuEnabled;
    };
    const Row rows[] = {
        {"waiting shows the try-now notice", Connection::State::waiting, "waiting", "Waiting for Ann Lee", "Waiting",
         "busy", true},
        {"connected, never seen, shows no notice", Connection::State::connected, "", "", "Not seen yet", "idle", true},
        {"needing my OK shows no notice here", Connection::State::needsMyApproval, "", "", "Needs your OK", "busy",
         true},
        {"removed by them offers the invite and no sharing", Connection::State::removedByThem, "removed",
         "Ann Lee removed you from their connections", "Removed you", "", false},
    };
    for (const Row &row : rows) {
        addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), row.state);
        EXPECT_EQ(model.noticeKind(), QLatin1String(row.notice)) << row.what;
        EXPECT_EQ(model.noticeTitle(), QLatin1String(row.noticeTitle)) << row.what;
        EXPECT_EQ(model.statusText(), QLatin1String(row.status)) << row.what;
        EXPECT_EQ(model.statusDot(), QLatin1String(row.dot)) << row.what;
        EXPECT_EQ(model.shareMenuEnabled(), row.menuEnabled) << row.what;
    }
}

TEST_F(ConnectionPageModelTest, LastSeenReadsFromTheInjectedClock)
{
    Connection &ann = addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    EXPECT_EQ(model.lastSeenText(), QStringLiteral("Not yet"));
    const QDateTime now(QDate(2026, 5, 3), QTime(9, 0), Qt::UTC);
    // The clock stands at 09:00 UTC on May 3 and the person was seen 300 seconds earlier, at
    // 08:55, which has to read as 5 minutes. With the real clock the text would change from run to
    // run.
    model.setNow([now] { return now; });
    ann.lastSeen = now.addSecs(-5 * 60);
    // Changing the fixture's person alone is not enough. The upsert hands the new lastSeen to the
    // connections that the model reads.
    center->connections()->upsert(ann);
    EXPECT_EQ(model.statusText(), QStringLiteral("Last seen 5 minutes ago"));
    // Only the start is compared, which leaves the part after the date free.
    EXPECT_TRUE(model.lastSeenText().startsWith(QStringLiteral("May 3, 2026"))) << model.lastSeenText().toStdString();
    EXPECT_EQ(model.addedText(), QStringLiteral("May 1, 2026"));
}

TEST_F(ConnectionPageModelTest, TheMenuOffersCommandImletsNotYetShared)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    EXPECT_EQ(column(model.sharedRows(), "name"), QStringList());
    EXPECT_EQ(column(model.shareMenuItems(), "title"), (QStringList{"Notes", "Board"}))
        << "in registry order, never a link or a folder";

    // Chosen from the menu: shared at the profile's default level.
    profile->setDefaultPermission(SharePermission::openAndStart);
    // The default level is read when the share is made, so it has to be set before this call. Here
    // it is openAndStart, the second entry of the picker, hence index 1 below.
    model.share(uuidText(board.id));
    EXPECT_EQ(column(model.sharedRows(), "name"), QStringList{"Board"});
    EXPECT_EQ(model.sharedRows().first().toMap().value("permissionIndex").toInt(), 1);
    EXPECT_EQ(storedLevel(board), QStringLiteral("openAndStart"));
    EXPECT_EQ(column(model.shareMenuItems(), "title"), QStringList{"Notes"});

    // Notes is shared after Board and still comes first, because its registry date is May 9 and
    // Board's is May 7.
    model.share(uuidText(notes.id));
    EXPECT_EQ(column(model.sharedRows(), "name"), (QStringList{"Notes", "Board"})) << "rows keep the registry's order";
    EXPECT_TRUE(model.shareMenuItems().isEmpty());
    EXPECT_EQ(model.shareMenuEmptyText(), QStringLiteral("Every app you have is already shared"));
}

TEST_F(ConnectionPageModelTest, SomeoneWhoRemovedMeCannotBeGivenAnImlet)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::removedByThem);
    // The menu is disabled in this state, but the test calls share directly, so the refusal must
    // not depend on the menu alone.
    model.share(uuidText(notes.id));
    EXPECT_TRUE(model.sharedRows().isEmpty());
    EXPECT_EQ(storedLevel(notes), QString());
}

TEST_F(ConnectionPageModelTest, ThePickerStoresTheLevelAndTheCrossStopsTheShare)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    model.share(uuidText(notes.id));
    EXPECT_EQ(model.permissionTitles(), (QStringList{"Can open", "Can open and start"}));
    // No default was chosen in this test, so the share starts at the lowest level. Index 0 is "Can
    // open", stored as "open", and index 1 is "Can open and start", stored as "openAndStart".
    EXPECT_EQ(model.sharedRows().first().toMap().value("permissionIndex").toInt(), 0);
    EXPECT_EQ(model.sharedRows().first().toMap().value("stopHelp").toString(), QStringLiteral("Stop sharing Notes"));

    model.setPermission(uuidText(notes.id), 1);
    EXPECT_EQ(storedLevel(notes), QStringLiteral("openAndStart"));
    EXPECT_EQ(model.sharedRows().first().toMap().value("permissionIndex").toInt(), 1);

    model.stopSharing(uuidText(notes.id));
    EXPECT_TRUE(model.sharedRows().isEmpty());
    EXPECT_EQ(storedLevel(notes), QString()) << "the share is gone from the file";
    EXPECT_EQ(column(model.shareMenuItems(), "title"), (QStringList{"Notes", "Board"}));
}

TEST_F(ConnectionPageModelTest, WhilePausedNothingChangesAndThePauseIsReported)
{
    RecordingClipboard clipboard;
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    // The share has to exist before the pause begins, so that there is a stored level which the
    // later call could wrongly change.
    model.share(uuidText(notes.id));
    pause->setMessage(QString());
    ASSERT_TRUE(center->isPaused());

    // The spy starts after the share and the pause, so a signal it holds comes from setPermission.
    QSignalSpy changed(&model, &ConnectionPageModel::changed);
    model.setPermission(uuidText(notes.id), 1);
    EXPECT_EQ(storedLevel(notes), QStringLiteral("open"));
    EXPECT_EQ(model.sharedRows().first().toMap().value("permissionIndex").toInt(), 0)
        << "the picker shows the stored level";
    EXPECT_FALSE(changed.isEmpty()) << "so the picker reads the level back";
    ASSERT_TRUE(center->lostAccess());
    // This is checked before the invite is requested, so the reported reason belongs to the
    // refused level change.
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);

    model.resendInvite();
    // A copy could arrive late, so pending events run before the clipboard is expected to be
    // empty.
    QCoreApplication::processEvents();
    EXPECT_TRUE(clipboard.copied.isEmpty());
    EXPECT_EQ(model.resendTitle(), QStringLiteral("Send My Invite Again"));
}

TEST_F(ConnectionPageModelTest, ResendingPutsTheInviteAloneOnTheClipboard)
{
    RecordingClipboard clipboard;
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::removedByThem);
    EXPECT_EQ(model.resendTitle(), QStringLiteral("Send My Invite Again"));
    model.resendInvite();
    // The link comes back through a callback, so neither the clipboard nor the new title can be
    // checked right after the call.
    ASSERT_TRUE(waitUntil([&] { return model.resent(); }));
    ASSERT_EQ(clipboard.copied.size(), 1);
    EXPECT_EQ(model.resendTitle(), QStringLiteral("Invite Copied"));
    // Pasted back, the copied text is my own invite, and nothing but it.
    std::optional<std::optional<InviteProblem>> answer;
    // The outer optional tells whether the callback has run, the inner one whether it reported a
    // problem. An invite opened without a problem would therefore still end the wait, and the
    // comparison with isMine would then fail.
    center->openInvite(clipboard.copied.first(), [&](std::optional<InviteProblem> problem) { answer = problem; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    EXPECT_EQ(*answer, InviteProblem::isMine);
    EXPECT_FALSE(clipboard.copied.first().contains(QLatin1Char(' ')));

    // Another person's page starts over.
    addPerson(QStringLiteral("bo"), QStringLiteral("Bo"), Connection::State::connected);
    EXPECT_FALSE(model.resent());
    EXPECT_EQ(model.resendTitle(), QStringLiteral("Send My Invite Again"));
}

TEST_F(ConnectionPageModelTest, AnInviteThatComesAfterThePageMovedOnIsNotCopied)
{
    RecordingClipboard clipboard;
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::removedByThem);
    bool made = false;
    // The center hands out its links in the order they were asked for, so
    // once a second request has come back the first one has too.
    model.resendInvite();
    // Moving to another person while the first invite is still on its way is the case under test:
    // the late answer must neither reach the clipboard nor mark this page as resent.
    addPerson(QStringLiteral("bo"), QStringLiteral("Bo"), Connection::State::connected);
    center->invite(std::nullopt, [&](const QString &) { made = true; });
    ASSERT_TRUE(waitUntil([&] { return made; }));
    QCoreApplication::processEvents();
    EXPECT_TRUE(clipboard.copied.isEmpty());
    EXPECT_EQ(model.resendTitle(), QStringLiteral("Send My Invite Again"));
}

TEST_F(ConnectionPageModelTest, TheVerifyCodeIsTheFingerprintOfTheStoredKey)
{
    struct Row {
        const char *what;
        QString key;
        QString code;
    };
    // The 44 base64 characters of the first key decode to 32 bytes, and the code shows 16 hex
    // digits in four groups. Qt's default decoding skips illegal characters and would still get
    // bytes out of the second text, yet its code has to stay empty.
    const Row rows[] = {
        {"32 bytes of 0x01", onesKey, QStringLiteral("72CD · 6E84 · 22C4 · 07FB")},
        {"a key that is not base64", QStringLiteral("not base64!"), QString()},
    };
    for (const Row &row : rows) {
        addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected, row.key);
        EXPECT_EQ(model.verifyCode(), row.code) << row.what;
    }
    EXPECT_EQ(model.verifyTitle(), QStringLiteral("Verify it's really Ann Lee"));
}

TEST_F(ConnectionPageModelTest, ReceivedRowsSayWhatTheyStillOffer)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    const SharedImletInfo sketch = shared("Sketch", "Draws things");
    const SharedImletInfo bare = shared("Bare", "");
    const SharedImletInfo gone = shared("Gone", "Was here");
    give(QStringLiteral("ann"), {sketch, bare, gone});
    // This withdraws a single imlet. Its row stays in the list, but the detail and the button
    // change, while the other two still show their summary or, without one, their kind.
    center->connections()->ownerWithdrew(ShareRefusal::unshared, QStringLiteral("ann"), gone.id);

    const QVariantList rows = model.receivedRows();
    EXPECT_EQ(column(rows, "name"), (QStringList{"Sketch", "Bare", "Gone"}));
    EXPECT_EQ(column(rows, "detail"),
              (QStringList{"Draws things", "App", "Ann Lee stopped sharing this with you"}));
    EXPECT_EQ(column(rows, "buttonTitle"), (QStringList{"Open", "Open", "Remove from My List"}));

    // The row's own key is passed back, as a page would do. The rows were fetched earlier and are
    // a copy, so index 2 still means Gone.
    model.removeReceived(rows.at(2).toMap().value("key").toString());
    EXPECT_EQ(column(model.receivedRows(), "name"), (QStringList{"Sketch", "Bare"}));

    // Once they remove me the rows stay, each saying so.
    center->connections()->ownerWithdrew(ShareRefusal::removed, QStringLiteral("ann"), std::nullopt);
    // A withdrawal without an imlet id concerns the whole person, so the page shows the same
    // notice as for someone added in the removed state.
    EXPECT_EQ(model.noticeKind(), QStringLiteral("removed"));
    EXPECT_EQ(column(model.receivedRows(), "detail"),
              (QStringList{"No longer shared: Ann Lee removed you", "No longer shared: Ann Lee removed you"}));
    EXPECT_EQ(column(model.receivedRows(), "buttonTitle"),
              (QStringList{"Remove from My List", "Remove from My List"}));
}

TEST_F(ConnectionPageModelTest, RemovingDropsThePersonAndAsksToGoBack)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    EXPECT_EQ(model.removeTitle(), QStringLiteral("Remove Ann Lee from your network?"));
    QSignalSpy removed(&model, &ConnectionPageModel::removed);
    // The question is opened first so that the later check proves remove() closes it.
    model.setConfirmingRemove(true);
    model.remove();
    EXPECT_EQ(removed.size(), 1);
    EXPECT_FALSE(model.confirmingRemove());
    EXPECT_FALSE(center->connections()->connection(QStringLiteral("ann")));
    EXPECT_FALSE(model.exists());
}

TEST_F(ConnectionPageModelTest, WithoutTheRegistryNothingIsListedAsShared)
{
    addPerson(QStringLiteral("ann"), QStringLiteral("Ann Lee"), Connection::State::connected);
    model.share(uuidText(notes.id));
    ASSERT_EQ(model.sharedRows().size(), 1);
    // The store lets go of the center before it is destroyed, as in TearDown. The model is not
    // told, so sharedRows has to cope with a vanished store by itself, while exists() depends only
    // on the center's connections.
    store->setSharing(nullptr);
    store.reset();
    EXPECT_TRUE(model.sharedRows().isEmpty()) << "the list is empty, the page still there";
    EXPECT_TRUE(model.exists());
}

} // namespace
