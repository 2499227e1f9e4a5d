/*
 * Drives the share sheet's QML with simulated clicks against a running SharingCenter and checks
 * what comes out: the sharing file, the registry, the clipboard, opened addresses and live
 * sockets. A test first shapes its people in memory, then startCenter() writes them to disk,
 * starts a center over that folder and hands it to the store, from which the sheet reads. So
 * people, pause message, registry and host have to be in place before show() or startCenter(). The
 * peer fixture adds a second profile in the same process, which joins over loopback, so a click on
 * my sheet can be judged by whether her connection gets through. Since much of this finishes in
 * the event loop, most results are awaited with waitUntil().
 */
#include "ConnectionStore.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "InviteBox.h"
#include "SharingCenter.h"
#include "SharingClient.h"
#include "SharingFile.h"
#include "SharingPause.h"
#include "SharingServer.h"
#include "Theme.h"
#include "UuidText.h"

#include "WebInviteShelf.h"

#include "support/FakeServiceDiscovery.h"
#include "support/FakeSharingHost.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/RecordingOpener.h"
#include "support/Sandbox.h"
#include "support/SharingDocumentFixture.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

using State = Connection::State;

// The web service's shelf, kept in memory: it stores every box and keeps
// which ones were withdrawn.
class KeepingShelf : public InviteShelf
{
public:
    // Drops the content and reports success before it returns, so making a link in these tests
    // doesn't wait on a network.
    void put(const QString &, const QString &, const QString &, std::function<void(bool)> done) override { done(true); }
    void box(const QString &, std::function<void(InviteShelfFetch)> done) override { done({}); }
    void revoke(const QString &id, const QString &) override { revoked << id; }
    // Ids in the order they were withdrawn; the count shows how many times a click on Revoke
    // reached the shelf.
    QStringList revoked;
};

// The sheet over a real center whose sharing file the test writes first.
class ShareSheetTest : public SharingViewFixture
{
protected:
    // The base fixture goes first because the registry path and the profile's folder come from it.
    // The environment variable belongs to the whole process, so it is set here, before a center
    // starts, and taken away again in TearDown().
    void SetUp() override
    {
        SharingViewFixture::SetUp();
        qputenv("IMLET_SHARING_ADDRESSES", "127.0.0.1");
        store = startedStore(registryPath());
        profile = myProfile(QStringLiteral("Me"), path(QStringLiteral("Imlet/Profile")));
    }

    void TearDown() override
    {
        // The base is torn down while the variable is still set; unsetting it afterwards keeps the
        // value from leaking into later tests of the same run.
        SharingViewFixture::TearDown();
        qunsetenv("IMLET_SHARING_ADDRESSES");
    }

    // Adds someone last seen two hours ago (-2 * 3600 = -7200 seconds) and gives them `level` for
    // Notes. The levels used here are "open" and "openAndStart"; nullptr is for a person with no
    // access. Call it before startCenter(), which writes the document out.
    void add(const QString &id, const QString &name, State state = State::connected, const char *level = nullptr)
    {
        addPerson(id, name, state).lastSeen = QDateTime::currentDateTimeUtc().addSecs(-2 * 3600);
        shareWith(id, level);
    }

    // The order matters: the file has to exist before the center starts, and the store gets the
    // center last, once it is running. The host is moved out of the fixture, so this is meant to
    // run once per test.
    void startCenter()
    {
        EXPECT_TRUE(writeSharingFile(sharingFolder(), document));
        center = centerOver(*profile, sharingFolder(), store.get(), pause.get(), shelfInUse,
                            std::move(sharingHost));
        EXPECT_TRUE(startAndWait(*center));
        store->setSharing(center.get());
    }

    // Starts the center, then loads the sheet into a window 480 wide and `height` high. If the QML
    // fails to load, the errors are reported and null comes back; ASSERT_TRUE can't be used in a
    // function that returns a value, so callers assert on the result themselves.
    QQuickItem *show(int height = 640)
    {
        startCenter();
        host = std::make_unique<ItemHost>(QSize(480, height));
        QQuickItem *sheet = host->add(QStringLiteral("app/ShareSheet.qml"),
                                      {{"store", QVariant::fromValue(store.get())},
                                       {"projectID", uuidText(notes.id)},
                                       {"pause", QVariant::fromValue(pause.get())},
                                       {"width", 480}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        return sheet;
    }

    // An item anywhere on the window, popups included.
    QQuickItem *onWindow(const char *name) const
    {
        // Popups hang from the window's overlay and not from the sheet, so a search below the
        // sheet would miss them. Climbing to the topmost ancestor first puts menus and dialogs
        // within reach.
        QQuickItem *top = host->window().contentItem();
        while (top->parentItem())
            top = top->parentItem();
        return itemNamed(top, QString::fromLatin1(name));
    }

    QString text(QQuickItem *sheet, const char *name) const
    {
        QQuickItem *item = itemNamed(sheet, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }

    // Saves the window in both themes: "share-sheet-paused" gives share-sheet-paused-light.png and
    // share-sheet-paused-dark.png. Needs `host`, so call it after show(). A new frame is grabbed
    // after the switch, or the dark picture would show the light one again.
    void shoot(const QString &name)
    {
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-light.png"));
        Theme::shared().setDark(true);
        host->grab();
        host->saveScreenshot(name + QStringLiteral("-dark.png"));
        // The theme is shared by the whole process; left dark, it would carry over into the checks
        // and tests that follow.
        Theme::shared().setDark(false);
    }

    KeepingShelf shelf;
    // Read when startCenter() runs, so a fixture that wants no shelf sets this to null before
    // then.
    InviteShelf *shelfInUse = &shelf;
    // What the center's server answers peers from; none: the registry.
    std::unique_ptr<SharingHost> sharingHost;
    // GoogleTest builds a new fixture for each test, so both recordings start out empty and the
    // first entry is the test's own.
    RecordingClipboard clipboard;
    RecordingOpener opener;
};

// Covers four kinds of row: no access, access already given, still waiting, and asking to connect.
// Bo's name holds markup on purpose.
TEST_F(ShareSheetTest, TickingAndApprovingFromTheSheetReachTheSharingFile)
{
    add("ann", "Ann");
    add("bo", "Bo <b>Bold</b>", State::connected, "openAndStart");
    add("cy", "Cy", State::waiting);
    add("di", "Di");
    ask("di");
    QQuickItem *sheet = show();
    ASSERT_TRUE(sheet);
    shoot(QStringLiteral("share-sheet-3-people"));

    clickCentre(host->window(), itemNamed(sheet, "share-ann"));
    // A plain tick stores "open", the lesser of the two levels. The file is polled because the
    // write need not be done when the click returns.
    EXPECT_TRUE(waitUntil([&] { return stored("ann") == "open"; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "level-ann") && itemNamed(sheet, "level-ann")->isVisible(); }));
    clickCentre(host->window(), itemNamed(sheet, "rowTap-ann"));
    EXPECT_TRUE(waitUntil([&] { return stored("ann").isEmpty(); })) << "a click on the row flips the box too";
    EXPECT_FALSE(itemNamed(sheet, "share-ann")->property("checked").toBool());

    // Approving does two things at once: Di gets "open" without a separate tick, and her request
    // turns into a person's row with a box.
    clickCentre(host->window(), itemNamed(sheet, "approve-di"));
    EXPECT_TRUE(waitUntil([&] { return stored("di") == "open"; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "share-di") != nullptr; }));
    EXPECT_EQ(itemNamed(sheet, "status-cy")->property("text").toString(), "Waiting for them to connect");

    // The sheet's signal is declared in QML, so there is no C++ member to point to and the spy has
    // to take it by its string signature.
    QSignalSpy done(sheet, SIGNAL(done()));
    clickCentre(host->window(), itemNamed(sheet, "shareDone"));
    EXPECT_EQ(done.size(), 1);
}

TEST_F(ShareSheetTest, NinePeopleGetTheSummaryAndTheSearchBox)
{
    // Makes p0 to p8; the first four (i < 4) hold "open" and the other five nothing. p0 is
    // therefore a person with access, whose face the summary is expected to show.
    for (int i = 0; i < 9; ++i)
        add(QStringLiteral("p%1").arg(i), QStringLiteral("Person %1").arg(i), State::connected, i < 4 ? "open" : nullptr);
    ask("p8");
    add("q1", "Quinn");
    ask("q1");
    add("q2", "Ray");
    ask("q2");
    QQuickItem *sheet = show(600);
    ASSERT_TRUE(sheet);
    EXPECT_TRUE(itemNamed(sheet, "peopleSearch")->isVisible());
    // Three people ask: p8, q1 and q2. "1 more" means that two requests are shown and the third is
    // folded away.
    EXPECT_EQ(itemNamed(sheet, "moreRequests")->property("text").toString(), "1 more");
    // A name from another computer stays text in the avatar's tooltip too.
    QQuickItem *face = itemNamed(sheet, "summaryFace-p0");
    ASSERT_TRUE(face);
    // A tooltip is a popup, which is a QObject but not an item, so it is looked up among the
    // object's children and its text is reached through contentItem.
    auto *tip = face->findChild<QObject *>("summaryTip-p0");
    ASSERT_TRUE(tip);
    auto *tipText = tip->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(tipText);
    // Qt's Text guesses the format by default and would render markup in a name; PlainText has to
    // be set explicitly.
    EXPECT_EQ(tipText->property("textFormat").toInt(), int(Qt::PlainText));
    shoot(QStringLiteral("share-sheet-9-people-3-requests"));
}

// Goes through SheetHost and ContentViewState where the other tests load the sheet directly, so
// this covers the way from share() to a visible sheet and from Done back to an empty presentation.
TEST_F(ShareSheetTest, TheWindowShowsItForTheImletAndDoneClosesIt)
{
    add("ann", "Ann");
    startCenter();
    ContentViewState content;
    content.setStore(store.get());
    host = std::make_unique<ItemHost>(QSize(700, 760));
    QQuickItem *sheets = host->add(QStringLiteral("app/SheetHost.qml"),
                                   {{"store", QVariant::fromValue<QObject *>(store.get())},
                                    {"state", QVariant::fromValue<QObject *>(&content)},
                                    {"width", 700},
                                    {"height", 760}});
    ASSERT_TRUE(sheets) << host->errors().join('\n').toStdString();
    content.share(uuidText(notes.id));
    EXPECT_EQ(content.presentation(), QStringLiteral("share"));
    QQuickItem *sheet = nullptr;
    // Waits for a width as well as visibility: a sheet that is not laid out yet has no useful
    // centre to click on.
    ASSERT_TRUE(waitUntil([&] {
        sheet = itemNamed(host->window().contentItem(), QStringLiteral("shareSheet"));
        return sheet && sheet->isVisible() && sheet->width() > 0;
    }));
    EXPECT_EQ(text(sheet, "shareTitle"), "Share Notes");
    EXPECT_TRUE(itemNamed(sheet, "shareBadge")->isVisible());
    EXPECT_TRUE(itemNamed(sheet, "shareIcon")->isVisible());
    EXPECT_TRUE(itemNamed(sheet, "share-ann")) << "the people come from the store's center";
    EXPECT_FALSE(itemNamed(sheet, "sharePause")->isVisible());
    EXPECT_TRUE(itemNamed(sheet, "reachWarning")->isVisible()) << "nothing named: the warning alone";
    EXPECT_FALSE(itemNamed(sheet, "reachDisclosure")->isVisible());
    host->grab();
    host->saveScreenshot(QStringLiteral("share-sheet-in-window.png"));
    clickCentre(host->window(), itemNamed(sheet, QStringLiteral("shareDone")));
    EXPECT_TRUE(waitUntil([&] { return content.presentation().isEmpty(); }));
    // `content` is a local that the window's QML points to, while `host` belongs to the fixture
    // and would outlive it. The window therefore has to go before this scope ends.
    host.reset();
}

// The sheet is loaded before a center exists and must take up no room. Setting the center on the
// store afterwards has to fill the same sheet, without loading it again.
TEST_F(ShareSheetTest, WithoutASharingCenterTheSheetIsEmpty)
{
    host = std::make_unique<ItemHost>(QSize(480, 300));
    QQuickItem *sheet = host->add(QStringLiteral("app/ShareSheet.qml"),
                                  {{"store", QVariant::fromValue(store.get())}, {"projectID", uuidText(notes.id)}});
    ASSERT_TRUE(sheet) << host->errors().join('\n').toStdString();
    EXPECT_EQ(sheet->implicitHeight(), 0);
    EXPECT_FALSE(itemNamed(sheet, "inviteCard")->isVisible());
    startCenter();
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "inviteCard")->isVisible(); }))
        << "the center that comes later fills it";
}

TEST_F(ShareSheetTest, WhilePausedTheBannerShowsAndATickStoresNothing)
{
    add("ann", "Ann");
    // Set before show(), so the center starts out paused.
    pause->setMessage(QStringLiteral("We're fixing something."));
    QQuickItem *sheet = show();
    ASSERT_TRUE(sheet);
    host->grab();
    EXPECT_TRUE(itemNamed(sheet, "sharePause")->isVisible());
    EXPECT_TRUE(text(sheet, "pauseBanner").contains("We're fixing something.")) << text(sheet, "pauseBanner").toStdString();
    QQuickItem *box = itemNamed(sheet, "share-ann");
    clickCentre(host->window(), box);
    // The click must not leave the box ticked on its own: its state follows what the center holds,
    // and the center refused the change.
    EXPECT_FALSE(box->property("checked").toBool()) << "the box reads back what the center kept";
    EXPECT_EQ(stored("ann"), "");
    // An empty level in the file could also mean a write that hasn't landed yet, so the center's
    // own view is checked as well.
    EXPECT_FALSE(center->connections()->permission(notes.id, "ann"));
    ASSERT_TRUE(center->lostAccess());
    EXPECT_EQ(center->lostAccess()->reason, SharingCenter::LostAccess::Reason::paused);
    EXPECT_FALSE(itemNamed(sheet, "inviteButtons")->isEnabled());
    shoot(QStringLiteral("share-sheet-paused"));
}

TEST_F(ShareSheetTest, ReachDetailsOpenAndTheEditorSavesTheRecord)
{
    // The store from SetUp() was started over a registry without this reach, so the registry is
    // rewritten and a new store started. This has to come before show(), because the center is
    // given the store's pointer.
    notes.reach = QStringList{"personal-data", "api-key"};
    writeRegistry({notes});
    store = startedStore(registryPath());
    add("ann", "Ann", State::connected, "open");
    QQuickItem *sheet = show(700);
    ASSERT_TRUE(sheet);
    host->grab();
    EXPECT_FALSE(itemNamed(sheet, "reachWarning")->isVisible());
    QQuickItem *disclosure = itemNamed(sheet, "reachDisclosure");
    ASSERT_TRUE(disclosure && disclosure->isVisible());
    EXPECT_FALSE(itemNamed(sheet, "reachDetails")->isVisible());
    clickCentre(host->window(), disclosure);
    ASSERT_TRUE(waitUntil([&] { return itemNamed(sheet, "reachDetails")->isVisible(); }));
    EXPECT_EQ(text(sheet, "reachHeading"), "What Notes can do:");
    QStringList lines;
    for (QQuickItem *line : itemsNamed(sheet, "reachLine"))
        lines << line->property("text").toString();
    // The lines come in the sheet's own order and not in that of the record, which names
    // personal-data first and api-key second.
    EXPECT_EQ(lines, (QStringList{QStringLiteral("\u2022  Use your API key"), QStringLiteral("\u2022  Show personal data")}));
    shoot(QStringLiteral("share-sheet-reach-details"));

    clickCentre(host->window(), itemNamed(sheet, "reachEdit"));
    QQuickItem *choice = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        choice = onWindow("reachChoice-1");
        return choice && choice->isVisible();
    }));
    // An item can count as visible while its popup is still opening; the short wait lets it settle
    // before the picture and the click on its centre.
    QTest::qWait(50);
    shoot(QStringLiteral("share-sheet-reach-editor"));
    clickCentre(host->window(), choice);
    // The boxes are made afresh from the saved set.
    EXPECT_TRUE(waitUntil([&] { return onWindow("reachChoice-1")->property("checked").toBool(); }));
    const QJsonArray projects = QJsonDocument::fromJson(readFile(registryPath())).object().value("projects").toArray();
    ASSERT_EQ(projects.size(), 1);
    // The newly ticked entry is added at the end and the two earlier ones keep their places, so
    // the record grows from two to three and the sheet's lines do too.
    EXPECT_EQ(projects.first().toObject().value("reach").toArray(), (QJsonArray{"personal-data", "api-key", "other-files"}));
    EXPECT_TRUE(waitUntil([&] { return itemsNamed(sheet, "reachLine").size() == 3; }));
}

// Follows one link through its life: none, made and copied by a single click, sent, copied again
// inside a message, and revoked, after which the card is back where it began.
TEST_F(ShareSheetTest, TheInviteCardCopiesSendsAndRevokesItsLink)
{
    add("ann", "Ann", State::connected, "open");
    QQuickItem *sheet = show();
    ASSERT_TRUE(sheet);
    host->grab();
    EXPECT_EQ(text(sheet, "inviteTitle"), "Invite new people");
    EXPECT_FALSE(itemNamed(sheet, "inviteLinkField")->isVisible());
    EXPECT_FALSE(itemNamed(sheet, "inviteRevoke")->isVisible());
    shoot(QStringLiteral("share-sheet-invite-no-link"));

    QQuickItem *copy = itemNamed(sheet, "inviteCopyProminent");
    ASSERT_TRUE(copy->isVisible());
    EXPECT_EQ(copy->property("text").toString(), "Copy Invite Link");
    clickCentre(host->window(), copy);
    ASSERT_TRUE(waitUntil([&] { return !clipboard.copied.isEmpty(); }));
    EXPECT_TRUE(waitUntil([&] { return text(sheet, "inviteTitle") == "Invite link ready"; }));
    EXPECT_TRUE(itemNamed(sheet, "inviteCopied")->isVisible());
    const QString link = clipboard.copied.first();
    EXPECT_TRUE(link.startsWith("https://"));
    // The card leaves out the scheme to show a shorter text, while the clipboard gets the full
    // link.
    EXPECT_EQ(text(sheet, "inviteLink"), QString(link).remove("https://"));
    EXPECT_TRUE(itemNamed(sheet, "inviteNote")->isVisible());
    EXPECT_TRUE(itemNamed(sheet, "inviteCopy")->isVisible());
    EXPECT_EQ(text(sheet, "inviteCopy"), "Copy Link");
    host->grab();
    shoot(QStringLiteral("share-sheet-invite-link"));

    // The send menu, by real clicks: Gmail opens its compose address.
    clickCentre(host->window(), itemNamed(sheet, "inviteSend"));
    QQuickItem *gmail = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        gmail = onWindow("menuEntry-gmail");
        return gmail && gmail->isVisible() && gmail->height() > 0;
    }));
    QTest::qWait(50);
    shoot(QStringLiteral("share-sheet-send-menu"));
    EXPECT_FALSE(onWindow("menuEntry-messages"));
    clickCentre(host->window(), gmail);
    // The opener records the address, so the test can look at its host without a browser starting.
    ASSERT_TRUE(waitUntil([&] { return opener.opened.size() == 1; }));
    EXPECT_EQ(opener.opened.first().host(), "mail.google.com");

    // "More…" shows the short text in a dialog of its own, to copy.
    clickCentre(host->window(), itemNamed(sheet, "inviteSend"));
    QQuickItem *more = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        more = onWindow("menuEntry-more");
        return more && more->isVisible() && more->height() > 0;
    }));
    QTest::qWait(50);
    clickCentre(host->window(), more);
    QQuickItem *moreText = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        moreText = onWindow("inviteMoreText");
        return moreText && moreText->isVisible();
    }));
    const QString shortText = moreText->property("text").toString();
    EXPECT_TRUE(shortText.startsWith("I'm sharing Notes with you.")) << shortText.toStdString();
    EXPECT_TRUE(shortText.contains(link));
    QTest::qWait(50);
    shoot(QStringLiteral("share-sheet-more-dialog"));
    clickCentre(host->window(), onWindow("inviteMoreCopy"));
    EXPECT_EQ(clipboard.copied.last(), shortText);
    // Closing may either hide the dialog's text or destroy it, so both count as closed.
    EXPECT_TRUE(waitUntil([&] {
        QQuickItem *shown = onWindow("inviteMoreText");
        return !shown || !shown->isVisible();
    })) << "Copy closes the dialog";

    clickCentre(host->window(), itemNamed(sheet, "inviteRevoke"));
    EXPECT_TRUE(waitUntil([&] { return text(sheet, "inviteTitle") == "Invite new people"; }));
    EXPECT_EQ(shelf.revoked.size(), 1);
    EXPECT_FALSE(itemNamed(sheet, "inviteLinkField")->isVisible());
}

// Ann, on a computer of her own in this process, joins with one of my
// invites and then lists and opens Notes through her forwarder. My server
// answers her from a registry stand-in in which Notes is a listener of the
// test's, so it can run or be stopped at will.
class ShareSheetPeerTest : public ShareSheetTest
{
protected:
    // The base comes first, as Ann's folders lie under the same path(). Her keys are loaded before
    // the store and the client are built from her profile.
    void SetUp() override
    {
        ShareSheetTest::SetUp();
        annProfile = myProfile(QStringLiteral("Ann Lee"), path(QStringLiteral("ann/Profile")));
        ASSERT_TRUE(annProfile->loadKeys());
        annStore = std::make_unique<ConnectionStore>(ConnectionStore::Profile::of(*annProfile), path(QStringLiteral("ann")));
        annClient = std::make_unique<SharingClient>(*annStore, *annProfile, &annDiscovery);
        // Set after Ann's profile is made, so that the shared setting holds my name whatever
        // making hers has left there.
        Defaults::shared().setValue(QStringLiteral("profile.name"), QStringLiteral("Me"));
        auto fake = std::make_unique<FakeSharingHost>();
        // A plain pointer kept for the tests; ownership goes to `sharingHost` and from there to
        // the center, so don't use it once the center is gone.
        notesHost = fake.get();
        notesHost->add(notes.id, QStringLiteral("Notes"));
        // Stands in for starting Notes: port 0 lets the system pick a free port, which is then
        // published in `ports`. If the listener is already up, nothing changes. Until this runs or
        // a test fills in the port itself, Notes counts as stopped.
        notesHost->onStart = [this](const QUuid &, const QString &) {
            if (!x.isListening() && x.listen(QHostAddress::LocalHost, 0))
                notesHost->ports[notes.id] = x.serverPort();
        };
        sharingHost = std::move(fake);
        // Ann's invite link carries the whole invite, so she needs no shelf.
        shelfInUse = nullptr;
    }

    void TearDown() override
    {
        // The client goes first, while the store and profile it was built on and the center it
        // talks to are still there.
        annClient.reset();
        ShareSheetTest::TearDown();
    }

    // The sheet is up; Ann joins with my invite (for Notes, or a general
    // one) and my side holds her as `expected`.
    QQuickItem *showAndJoin(const std::optional<QUuid> &invitedTo, State expected)
    {
        // The sheet comes first because show() starts the center that makes the invite. A null
        // result means that the sheet failed to load or that no invite was found in the link.
        QQuickItem *sheet = show(700);
        QString link;
        center->invite(invitedTo, [&](const QString &text) { link = text; });
        EXPECT_TRUE(waitUntil([&] { return !link.isEmpty(); }));
        const auto found = InviteBox::find(link, WebInviteShelf::linkHost(Defaults::shared()));
        EXPECT_TRUE(found);
        if (!found)
            return nullptr;
        // The link's payload is put behind the prefix of the text form, so Ann's store can parse
        // it directly without fetching anything from a shelf.
        const auto parsed = annStore->parseInvite(QStringLiteral("imlet-invite:1:") + found->payload);
        EXPECT_TRUE(std::holds_alternative<ProfileInvite>(parsed));
        const ProfileInvite invite = std::get<ProfileInvite>(parsed);
        // accept() enters me in Ann's store, and the id it gives is how her side finds me in later
        // refreshes. It has to come before join(), which contacts my server.
        me = annStore->accept(invite).id;
        std::optional<SharingResult<Connection::State>> joined;
        annClient->join(invite, [&](SharingResult<Connection::State> result) { joined = result; });
        // This wait ends on an error as well as on success; the check of my side's state below is
        // what proves the join worked.
        EXPECT_TRUE(waitUntil([&] { return joined.has_value(); }));
        EXPECT_TRUE(waitUntil([&] {
            const auto ann = center->connections()->connection(annProfile->id());
            return ann && ann->state == expected;
        }));
        return sheet;
    }

    // Serves both as her key in the sharing file and as the ending of her items' names, as in
    // "share-" + ann().
    QString ann() const { return annProfile->id(); }

    // Ann lists what I share and opens Notes: her forwarder's port, or why not.
    SharingResult<quint16> annOpensNotes()
    {
        // She can't reach a server that isn't listening yet, so the port is awaited before the
        // list is asked for.
        EXPECT_TRUE(waitUntil([&] { return center->server().port().has_value(); }));
        std::optional<SharingResult<QList<SharedImletInfo>>> listed;
        annClient->refresh(*annStore->connection(me), [](const QList<SharedImletInfo> &) {},
                           [&](SharingResult<QList<SharedImletInfo>> result) { listed = result; });
        EXPECT_TRUE(waitUntil([&] { return listed.has_value(); }));
        // An error while listing is passed on as the result, so a test sees the same kind of
        // answer whether listing or opening failed.
        if (listed && std::holds_alternative<SharingError>(*listed))
            return std::get<SharingError>(*listed);
        std::optional<ReceivedImlet> item;
        for (const ReceivedImlet &received : annStore->received(me))
            if (received.info.id == notes.id)
                item = received;
        // Notes missing from her list is reported as `unshared` without asking the server to open
        // it, so that refusal can come from here as well as from my side.
        if (!item)
            return SharingError{SharingError::Kind::refused, ShareRefusal::unshared};
        std::optional<SharingResult<quint16>> opened;
        annClient->open(*item, [&](SharingResult<quint16> result) { opened = result; });
        EXPECT_TRUE(waitUntil([&] { return opened.has_value(); }));
        // If the wait ran out there is no result at all; that becomes a plain failure, so callers
        // still get an answer they can test.
        return opened.value_or(SharingError{SharingError::Kind::failed});
    }

    // Ann opens Notes and her browser asks for its page through her
    // forwarder, holding its connection open as browsers do.
    void annBrowsesNotes(QTcpSocket &browser)
    {
        // An ASSERT here leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop as well. The socket is the caller's, which keeps the
        // connection open after the return and lets the test watch it being cut.
        const SharingResult<quint16> opened = annOpensNotes();
        ASSERT_TRUE(std::holds_alternative<quint16>(opened));
        browser.connectToHost(QHostAddress::LocalHost, std::get<quint16>(opened));
        ASSERT_TRUE(browser.waitForConnected(5000));
        browser.write("GET / HTTP/1.1\r\nHost: notes.localhost\r\n\r\n");
    }

    // A port gives nullopt, so comparing the result with an expected refusal fails if she got in
    // after all.
    static std::optional<ShareRefusal> refusal(const SharingResult<quint16> &result)
    {
        if (!std::holds_alternative<SharingError>(result))
            return std::nullopt;
        return std::get<SharingError>(result).reason;
    }

    // Declared before the client that is given its address, so it is destroyed after it.
    FakeServiceDiscovery annDiscovery;
    std::unique_ptr<ProfileStore> annProfile;
    std::unique_ptr<ConnectionStore> annStore;
    std::unique_ptr<SharingClient> annClient;
    FakeSharingHost *notesHost = nullptr;
    QString me;
    QTcpServer x;
};

TEST_F(ShareSheetPeerTest, TickingLetsAnnInAndUntickingCutsHerTunnelAtOnce)
{
    // Without asking, a joiner is connected at once, which is the state showAndJoin() waits for
    // below. The general invite names no imlet, so she starts with no permission.
    profile->setAsksOnFirstConnection(false);
    ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
    notesHost->ports[notes.id] = x.serverPort();
    QQuickItem *sheet = showAndJoin(std::nullopt, State::connected);
    ASSERT_TRUE(sheet);
    QQuickItem *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = itemNamed(sheet, "share-" + ann())) != nullptr; }));
    EXPECT_TRUE(std::holds_alternative<SharingError>(annOpensNotes())) << "not shared yet";

    host->grab();
    clickCentre(host->window(), box);
    ASSERT_TRUE(waitUntil([&] { return stored(ann()) == "open"; }));
    QTcpSocket browser;
    ASSERT_NO_FATAL_FAILURE(annBrowsesNotes(browser));
    ASSERT_TRUE(waitUntil([&] { return x.hasPendingConnections(); })) << "the tunnel reaches Notes";
    // The server owns its pending sockets, but deleting one early is allowed: it detaches from its
    // parent, and `x` outlives this scope.
    std::unique_ptr<QTcpSocket> atNotes(x.nextPendingConnection());

    host->grab();
    clickCentre(host->window(), itemNamed(sheet, "share-" + ann()));
    // Both ends are checked, hers and the one at Notes, so a tunnel that closes on one side and
    // lingers on the other would fail.
    EXPECT_TRUE(waitUntil([&] { return browser.state() == QAbstractSocket::UnconnectedState; }))
        << "unticking cuts the held connection";
    EXPECT_TRUE(waitUntil([&] { return atNotes->state() == QAbstractSocket::UnconnectedState; }));
    EXPECT_EQ(stored(ann()), "");
    EXPECT_EQ(refusal(annOpensNotes()), ShareRefusal::unshared);
}

// The listener is left closed, so Notes is stopped. With "open" she is told it isn't running and
// no start is asked for; with "openAndStart" the same request starts it through onStart and then
// gets through.
TEST_F(ShareSheetPeerTest, CanOpenAndStartLetsAnnStartNotesWhenItIsStopped)
{
    profile->setAsksOnFirstConnection(false);
    add("zed", "Zed"); // so Ann's row is not the only one
    QQuickItem *sheet = showAndJoin(std::nullopt, State::connected);
    ASSERT_TRUE(sheet);
    QQuickItem *box = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (box = itemNamed(sheet, "share-" + ann())) != nullptr; }));
    host->grab();
    clickCentre(host->window(), box);
    ASSERT_TRUE(waitUntil([&] { return stored(ann()) == "open"; }));
    EXPECT_EQ(refusal(annOpensNotes()), ShareRefusal::notRunning) << "she may only open it";
    EXPECT_TRUE(notesHost->starts.isEmpty());

    QQuickItem *level = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (level = itemNamed(sheet, "level-" + ann())) && level->isVisible(); }));
    host->grab();
    clickCentre(host->window(), level);
    QQuickItem *both = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        // The second entry of the level menu; the stored value below confirms that it stands for
        // "openAndStart".
        both = onWindow("menuEntry-1");
        return both && both->isVisible() && both->height() > 0;
    }));
    QTest::qWait(50);
    clickCentre(host->window(), both);
    ASSERT_TRUE(waitUntil([&] { return stored(ann()) == "openAndStart"; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "level-" + ann())->property("text") == "Can open and start"; }));

    QTcpSocket browser;
    ASSERT_NO_FATAL_FAILURE(annBrowsesNotes(browser));
    EXPECT_TRUE(waitUntil([&] { return x.hasPendingConnections(); })) << "started for her, then reached";
    // Exactly one start, made for Notes and in Ann's name; the refused attempt earlier must not
    // have added one.
    ASSERT_EQ(notesHost->starts.size(), 1);
    EXPECT_EQ(notesHost->starts.first().first, notes.id);
    EXPECT_EQ(notesHost->starts.first().second, ann());
}

TEST_F(ShareSheetPeerTest, AJoinerHoldingAPermissionIsRefusedUntilApproved)
{
    // Asking is on, so she ends up awaiting my approval, yet the invite for Notes gives her a
    // permission right away. The test keeps these two apart.
    profile->setAsksOnFirstConnection(true);
    ASSERT_TRUE(x.listen(QHostAddress::LocalHost, 0));
    // Notes is running here, so the refusal below can't be put down to a stopped imlet.
    notesHost->ports[notes.id] = x.serverPort();
    QQuickItem *sheet = showAndJoin(notes.id, State::needsMyApproval);
    ASSERT_TRUE(sheet);
    ASSERT_TRUE(center->connections()->permission(notes.id, ann())) << "her invite was for Notes";
    QQuickItem *approve = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (approve = itemNamed(sheet, "approve-" + ann())) && approve->isVisible(); }));
    EXPECT_FALSE(itemNamed(sheet, "share-" + ann())) << "a request, not a person, until answered";
    EXPECT_TRUE(std::holds_alternative<SharingError>(annOpensNotes()))
        << "a permission counts for nothing before approval";
    // No visit was recorded at the host, so she was turned away before Notes came into it.
    EXPECT_TRUE(notesHost->visits.isEmpty());

    host->grab();
    clickCentre(host->window(), approve);
    ASSERT_TRUE(waitUntil([&] { return center->connections()->connection(ann())->state == State::connected; }));
    EXPECT_TRUE(waitUntil([&] { return itemNamed(sheet, "share-" + ann()) != nullptr; }));
    // Nobody ticked her box: the permission from the invite takes effect as soon as she is
    // approved.
    EXPECT_TRUE(std::holds_alternative<quint16>(annOpensNotes()));
}

} // namespace
