/*
 * Drives the connection page in an offscreen window over a real sharing center and registry, then
 * checks both what the page shows and what the center stored. SetUp builds the registry file,
 * store, profile, pause and center in the order they depend on each other; a test then adds a peer
 * and any received imlets before it loads the page. Items are found by object name, used through
 * clicks or emitted signals, and the outcome is read back from the center's connections. The fixed
 * peer id "ann" ties addPerson, give and page together, so all three must agree on it.
 */
#include "ConnectionPageModel.h"
#include "ConnectionStore.h"
#include "Defaults.h"
#include "IdentityKeyStorage.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingPause.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FakeServiceDiscovery.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// The signing key addPerson gives the peer. It is constant so that the fingerprint the verify test
// compares with a literal comes out the same on each run.
const QString onesKey = QStringLiteral("AQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQEBAQE=");

// The page over a real center and registry, in an offscreen window.
class ConnectionPageTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        notes = commandImlet(QStringLiteral("Notes"), "exit 0\n");
        board = commandImlet(QStringLiteral("Board"), "exit 0\n");
        // The registry lists the most recently changed first.
        notes.updatedAt = QStringLiteral("2026-05-02T10:00:00Z");
        board.updatedAt = QStringLiteral("2026-05-01T10:00:00Z");
        // The registry file has to exist before the store starts, because the store is started on
        // that path.
        writeRegistry({notes, board});
        store = startedStore(registryPath());
        profile = std::make_unique<ProfileStore>(Defaults::shared(), path(QStringLiteral("Imlet/Profile")),
                                                 std::make_shared<MemoryIdentityKeyStorage>());
        pause = std::make_unique<SharingPause>(Defaults::shared());
        SharingCenter::Setup setup;
        setup.registry = store.get();
        // Port 0 follows the socket convention of letting the system pick a free port, so parallel
        // runs don't fight over a fixed one.
        setup.port = 0;
        setup.discovery = std::make_unique<FakeServiceDiscovery>();
        setup.pause = pause.get();
        // The setup is moved because it owns the discovery object. The registry and pause are raw
        // pointers and the profile is a reference, so the fixture has to keep all three alive
        // longer than the center.
        center = std::make_unique<SharingCenter>(*profile, path(QStringLiteral("Imlet")), std::move(setup));
        // Store and center now point at each other, which is why TearDown has to undo this link
        // before it destroys either.
        store->setSharing(center.get());
    }

    // Takes things down in the reverse of their dependencies: the window first, because the page
    // was given raw pointers to the store and center, then the link between those two, then the
    // center, then the store it was set up with.
    void TearDown() override
    {
        host.reset();
        // The theme is shared by the whole process, so a dark setting left behind would leak into
        // the next test.
        Theme::shared().setDark(false);
        store->setSharing(nullptr);
        center.reset();
        store.reset();
        Sandbox::TearDown();
    }

    // Puts one peer into the center's connections and saves them. The id stays "ann" whatever the
    // name, so a test can use markup as a name and still look the peer up.
    void addPerson(const QString &name, Connection::State state)
    {
        Connection person;
        person.id = QStringLiteral("ann");
        person.name = name;
        person.mac = name + QStringLiteral("'s computer");
        person.signingKey = onesKey;
        person.state = state;
        person.addedAt = QDateTime(QDate(2026, 5, 1), QTime(12, 0), Qt::UTC);
        center->connections()->upsert(person);
        center->connections()->save(false);
    }

    // Adds one imlet to what the peer shares with me. The list grows in the fixture and is handed
    // over whole: a second call passes both the first and the second imlet, not just the new one.
    void give(const QString &name, const QString &summary)
    {
        SharedImletInfo info;
        info.id = QUuid::createUuid();
        info.name = name;
        info.summary = summary;
        info.kind = QStringLiteral("App");
        received << info;
        center->connections()->updateReceived(QStringLiteral("ann"), received);
    }

    // Loads the page for "ann" into a new window, replacing the one from an earlier call, so item
    // pointers from before the call are dead. The peer should be added first. A load failure is
    // recorded with the QML errors and gives null, which tests check with ASSERT_TRUE.
    QQuickItem *page()
    {
        host = std::make_unique<ItemHost>(QSize(760, 900));
        QQuickItem *made = host->add(QStringLiteral("app/ConnectionPage.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"center", QVariant::fromValue(center.get())},
                                      {"connectionID", QStringLiteral("ann")},
                                      {"width", 760},
                                      {"height", 900}});
        EXPECT_TRUE(made) << host->errors().join('\n').toStdString();
        // Rendering one frame lets layout and visibility settle before a test looks at items.
        if (made)
            host->grab();
        return made;
    }

    // Finds an item by object name in the current window. EXPECT is used because gtest's ASSERT
    // can't return from a function with a result; a missing item is recorded as a failure and
    // comes back as null.
    QQuickItem *part(const char *name) const
    {
        QQuickItem *found = itemNamed(host->window().contentItem(), QString::fromLatin1(name));
        EXPECT_TRUE(found) << name;
        return found;
    }
    // Top to bottom, as the window shows them.
    QList<QQuickItem *> parts(const char *name) const
    {
        // Sorting by scene position makes the indexes mean what the user sees, since the order
        // items are found in need not match it. Scene coordinates are needed because the items may
        // have different parents.
        QList<QQuickItem *> found = itemsNamed(host->window().contentItem(), QString::fromLatin1(name));
        std::sort(found.begin(), found.end(), [](QQuickItem *a, QQuickItem *b) {
            return a->mapToScene(QPointF()).y() < b->mapToScene(QPointF()).y();
        });
        return found;
    }
    QString text(const char *name) const
    {
        QQuickItem *found = part(name);
        return found ? found->property("text").toString() : QString();
    }
    // Clicks the middle of a visible item and renders a frame, so the next check sees the result.
    // A failed ASSERT here leaves this helper but not the calling test, which carries on.
    void click(const char *name)
    {
        QQuickItem *found = part(name);
        ASSERT_TRUE(found && found->isVisible()) << name;
        clickCentre(host->window(), found);
        host->grab();
    }

    ProjectRecord notes;
    ProjectRecord board;
    // Everything given so far, kept because each update passes the full list.
    QList<SharedImletInfo> received;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ProfileStore> profile;
    std::unique_ptr<SharingPause> pause;
    std::unique_ptr<SharingCenter> center;
    // Collects messages from the moment the fixture is constructed, before any QML is loaded, so
    // the tests can end by expecting none.
    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
};

// Follows one share through its life: picked from the menu, level changed, change refused while
// paused, stopped. It then shares both imlets to reach the menu's empty state.
TEST_F(ConnectionPageTest, SharesFromTheMenuChangesTheLevelAndStops)
{
    addPerson(QStringLiteral("Ann Lee"), Connection::State::connected);
    QQuickItem *made = page();
    ASSERT_TRUE(made);
    EXPECT_EQ(text("personName"), QStringLiteral("Ann Lee"));
    EXPECT_EQ(text("statusText"), QStringLiteral("Not seen yet"));
    EXPECT_TRUE(part("sharedEmpty")->isVisible());
    EXPECT_TRUE(part("receivedEmpty")->isVisible());
    EXPECT_FALSE(part("notice")->isVisible());

    click("shareMenuButton");
    QObject *menu = made->findChild<QObject *>(QStringLiteral("shareMenu"));
    ASSERT_TRUE(menu);
    // The menu opens over time, so its items are read after it reports being opened.
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    QList<QQuickItem *> items = parts("shareMenuItem");
    ASSERT_EQ(items.size(), 2);
    EXPECT_EQ(items.at(0)->property("text").toString(), QStringLiteral("Notes"));
    // Index 1 is Board: Notes was changed on 2 May and Board on 1 May, and the newer one comes
    // first.
    clickCentre(host->window(), items.at(1));
    ASSERT_TRUE(waitUntil([&] { return parts("sharedRow").size() == 1; }));
    host->grab();
    EXPECT_EQ(text("sharedName"), QStringLiteral("Board"));
    EXPECT_EQ(part("permissionPicker")->property("currentIndex").toInt(), 0);

    // "Can open and start" chosen in the picker is what the file keeps.
    QMetaObject::invokeMethod(part("permissionPicker"), "activated", Q_ARG(int, 1));
    // The picker's signal is emitted directly, without opening its popup. The permission is read
    // with no wait, so the handler has to store it synchronously.
    EXPECT_EQ(center->connections()->permission(board.id, QStringLiteral("ann")), SharePermission::openAndStart);
    host->grab();
    EXPECT_EQ(part("permissionPicker")->property("currentIndex").toInt(), 1);

    // While paused the picker goes back to what is stored.
    pause->setMessage(QString());
    // An empty message still counts as paused; the std::nullopt below is what lifts it. The
    // refused choice, index 0, must not stay showing, so the picker is expected back at 1, the
    // stored level.
    QMetaObject::invokeMethod(part("permissionPicker"), "activated", Q_ARG(int, 0));
    host->grab();
    EXPECT_EQ(part("permissionPicker")->property("currentIndex").toInt(), 1);
    pause->setMessage(std::nullopt);

    click("stopButton");
    EXPECT_TRUE(parts("sharedRow").isEmpty());
    // Stopping leaves no permission at all, which differs from falling back to the lowest level.
    EXPECT_FALSE(center->connections()->permission(board.id, QStringLiteral("ann")));

    // Everything shared: the menu says so.
    for (const ProjectRecord &record : {notes, board})
        center->setPermission(record.id, *center->connections()->connection(QStringLiteral("ann")),
                              SharePermission::open);
    host->grab();
    click("shareMenuButton");
    ASSERT_TRUE(waitUntil([&] { return menu->property("opened").toBool(); }));
    // With both imlets shared, the list is replaced by a single disabled entry that carries the
    // explanation.
    items = parts("shareMenuItem");
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items.first()->property("text").toString(), QStringLiteral("Every app you have is already shared"));
    EXPECT_FALSE(items.first()->isEnabled());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ConnectionPageTest, TheRemoveConfirmationCancelsOrRemovesAndGoesBack)
{
    addPerson(QStringLiteral("Ann Lee"), Connection::State::connected);
    QQuickItem *made = page();
    ASSERT_TRUE(made);
    // The signal is declared in QML and the page is held as a plain QQuickItem, so there is no C++
    // member to point to and the spy needs the string form.
    QSignalSpy back(made, SIGNAL(back()));

    click("removeButton");
    // part records a failure whenever it finds nothing, so this wait is for the button to become
    // visible, not for it to be created.
    ASSERT_TRUE(waitUntil([&] { return part("removeConfirm") && part("removeConfirm")->isVisible(); }));
    EXPECT_EQ(text("removeTitle"), QStringLiteral("Remove Ann Lee from your network?"));
    click("removeCancel");
    QObject *dialog = made->findChild<QObject *>(QStringLiteral("removeDialog"));
    ASSERT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    // Cancelling must leave the peer in place and must not navigate away; both are checked after
    // the dialog has gone.
    EXPECT_TRUE(center->connections()->connection(QStringLiteral("ann")));
    EXPECT_TRUE(back.isEmpty());

    click("removeButton");
    ASSERT_TRUE(waitUntil([&] { return part("removeConfirm")->isVisible(); }));
    click("removeConfirm");
    EXPECT_FALSE(center->connections()->connection(QStringLiteral("ann")));
    // Exactly one signal: a second one could take the user back two pages.
    EXPECT_EQ(back.size(), 1);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ConnectionPageTest, TheVerifyPanelOpensOnTheFingerprint)
{
    addPerson(QStringLiteral("Ann Lee"), Connection::State::connected);
    ASSERT_TRUE(page());
    EXPECT_FALSE(part("verifyPanel")->isVisible());
    click("verifyDisclosure");
    EXPECT_TRUE(part("verifyPanel")->isVisible());
    // The expected text is a literal and depends on the constant key that addPerson sets.
    EXPECT_EQ(text("verifyCode"), QStringLiteral("72CD · 6E84 · 22C4 · 07FB"));
    EXPECT_EQ(text("verifyTitle"), QStringLiteral("Verify it's really Ann Lee"));
}

TEST_F(ConnectionPageTest, APeersMarkupShowsAsTypedAndFetchesNothing)
{
    // Stands in for the server an image tag would load from. It listens on loopback with a port
    // the system chose, and that port is written into the markup, so a fetched picture would show
    // up as a pending connection.
    QTcpServer watcher;
    ASSERT_TRUE(watcher.listen(QHostAddress::LocalHost));
    const QString markup = QStringLiteral("<img src=\"http://127.0.0.1:%1/x\">").arg(watcher.serverPort());
    addPerson(markup, Connection::State::removedByThem);
    // The same markup serves as the peer's name, the imlet's name and its summary, so each place
    // that shows peer text is put to the test.
    give(markup, markup);
    ASSERT_TRUE(page());
    // Opens the panel whose title also contains the peer's name, before the items are walked.
    click("verifyDisclosure");

    // The removed notice's button copies my invite again and says so.
    RecordingClipboard clipboard;
    EXPECT_EQ(text("noticeResendButton"), QStringLiteral("Send My Invite Again"));
    click("noticeResendButton");
    ASSERT_TRUE(waitUntil([&] { return clipboard.copied.size() == 1; }));
    host->grab();
    EXPECT_EQ(text("noticeResendButton"), QStringLiteral("Invite Copied"));

    EXPECT_EQ(text("personName"), markup);
    EXPECT_EQ(text("noticeTitle"), markup + QStringLiteral(" removed you from their connections"));
    EXPECT_EQ(text("receivedName"), markup);
    // Whatever shows a peer's text draws it as plain text.
    int shown = 0;
    // Walks the visual tree depth first, hidden items included. It is a std::function because the
    // lambda has to call itself.
    std::function<void(QQuickItem *)> look = [&](QQuickItem *item) {
        if (item->property("text").toString().contains(QStringLiteral("<img"))) {
            ++shown;
            // 0 is Qt::PlainText. Text items default to Qt::AutoText, which would detect the tag
            // and render it.
            EXPECT_EQ(item->property("textFormat").toInt(), 0) << item->objectName().toStdString();
        }
        for (QQuickItem *child : item->childItems())
            look(child);
    };
    look(host->window().contentItem());
    // Without this, a walk that met no markup would pass with nothing checked.
    EXPECT_GT(shown, 0);
    host->saveScreenshot(QStringLiteral("connection-page-markup.png"));
    // Given the time a picture's request would take, nothing asked for one.
    EXPECT_FALSE(waitUntil([&] { return watcher.hasPendingConnections(); }, std::chrono::milliseconds(1500)))
        << "the page asked the peer's address for a picture";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Fills the page with a waiting peer, two received imlets and one shared imlet, then pictures it
// in both themes. The imlets differ in having a summary or none, so both kinds of row appear.
TEST_F(ConnectionPageTest, Screenshots)
{
    addPerson(QStringLiteral("Ann Lee"), Connection::State::waiting);
    give(QStringLiteral("Sketch"), QStringLiteral("Draws diagrams together"));
    give(QStringLiteral("Ledger"), QString());
    center->setPermission(notes.id, *center->connections()->connection(QStringLiteral("ann")),
                          SharePermission::openAndStart);
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        // The page is rebuilt for each theme, so the verify panel starts closed again and the
        // click below opens it in both passes.
        ASSERT_TRUE(page());
        click("verifyDisclosure");
        EXPECT_EQ(text("noticeTitle"), QStringLiteral("Waiting for Ann Lee"));
        EXPECT_TRUE(part("tryNowButton")->isVisible());
        host->saveScreenshot(dark ? QStringLiteral("connection-page-dark.png")
                                  : QStringLiteral("connection-page-light.png"));
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
