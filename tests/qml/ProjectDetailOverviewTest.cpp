/*
 * Opens real QML over a sandboxed registry and reads the Overview tab through items looked up by
 * object name. Most tests store an imlet, open the main window, select the imlet and then act on
 * its overview; the action bar test hosts the overview alone to control its width. openWindow
 * fills in `state`, which overviewFor dereferences, so the window has to come first. The window
 * and the store change asynchronously, so conditions are polled with waitUntil before plain
 * expectations read the items. Each test ends by requiring that its message catcher stayed empty.
 */
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ProjectDetailState.h"
#include "PortScanner.h"
#include "ProjectPageModel.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/RecordingOpener.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The Overview tab of an imlet's page inside the main window, over imlets
// whose start scripts are real bash scripts.
class ProjectDetailOverviewTest : public ListenerSandbox
{
protected:
    // AppWindows is shared by the whole process and was given pointers to this fixture's engine
    // and store. It has to let go of them before the base class is torn down and the members are
    // destroyed.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        ListenerSandbox::TearDown();
    }

    // Returns null when there is no main window, and leaves `state` null when the window has no
    // contentState child. The EXPECT inside does not stop the caller, so tests assert both the
    // window and `state` before going on.
    QQuickWindow *openWindow(QSize size)
    {
        // Set before the window is shown, so the value is already in place when the main window
        // comes up.
        Defaults::shared().setValue("didShowFirstRun", true);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        QQuickWindow *window = AppWindows::shared().existing("main");
        // The null check comes first because the lambda dereferences the window. Waiting for
        // exposure matters as a window that is not exposed is not drawn.
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        if (window) {
            window->resize(size);
            state = window->findChild<ContentViewState *>("contentState");
        }
        return window;
    }

    // The overview on screen for `id`, once its page is there.
    QQuickItem *overviewFor(QQuickWindow *window, const QUuid &id)
    {
        // Selects the imlet through the window's state, so `state` must have been found by
        // openWindow.
        state->show(uuidText(id));
        QQuickItem *found = nullptr;
        // The result of the wait is dropped on purpose: on a timeout `found` is still null, and
        // that is what the caller asserts on. The items are looked up afresh on every poll, since
        // selecting an imlet can replace the page.
        waitUntil([&] {
            for (QQuickItem *page : itemsNamed(window->contentItem(), "projectDetail")) {
                auto *pageState = page->property("pageState").value<ProjectDetailState *>();
                // Comparing the project id as well as visibility keeps the page of a previously
                // shown imlet from being taken for this one.
                if (page->isVisible() && pageState && pageState->projectID() == id) {
                    found = named(page, "projectDetailOverview");
                    // The page can be there before its overview is, in which case the poll goes
                    // on.
                    return found != nullptr;
                }
            }
            return false;
        });
        return found;
    }

    // Null passes through, so a failed lookup ends in the caller's ASSERT and not in a crash here.
    // A property that holds another type gives null as well.
    static ProjectPageModel *modelOf(QQuickItem *overview)
    {
        return overview ? overview->property("page").value<ProjectPageModel *>() : nullptr;
    }
    static ProjectDetailState *pageStateOf(QQuickItem *overview)
    {
        return overview ? overview->property("pageState").value<ProjectDetailState *>() : nullptr;
    }

    // The first match wins, and value(0) yields null for an empty list where indexing would be out
    // of range. Names such as tileText are looked up inside their own tile, so callers narrow
    // `within` first.
    static QQuickItem *named(QQuickItem *within, const char *name)
    {
        return itemsNamed(within, QString::fromLatin1(name)).value(0);
    }
    // An item that does not exist counts as not shown, so a false result does not tell a hidden
    // item from an absent one. isVisible also takes the ancestors into account.
    static bool shown(QQuickItem *within, const char *name)
    {
        QQuickItem *item = named(within, name);
        return item && item->isVisible();
    }
    // A missing item gives an empty string, so comparing with an expected text fails with a
    // readable message.
    static QString textOf(QQuickItem *within, const char *name)
    {
        QQuickItem *item = named(within, name);
        return item ? item->property("text").toString() : QString();
    }

    // Does nothing unless IMLET_SCREENSHOT_DIR is set, so ordinary runs don't pay for the wait.
    // qWait keeps the event loop going, which gives pending updates and animations 400 ms before
    // the window is grabbed.
    static void screenshot(QQuickWindow *window, const QString &name)
    {
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(400);
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
        }
    }

    QQmlEngine engine;
    // Found inside the window by openWindow and not owned here, so it is good only as long as that
    // window lives.
    ContentViewState *state = nullptr;
};

// Both ids are random, so entries made by separate calls stay distinct. The branch, commit and
// dirty flag are fixed, and only the summary is up to the caller.
SessionEntry madeWith(const QString &summary)
{
    SessionEntry entry;
    entry.id = uuidText(QUuid::createUuid());
    entry.provider = QStringLiteral("claude");
    entry.sessionID = uuidText(QUuid::createUuid());
    entry.addedAt = timestampNow();
    entry.updatedAt = timestampNow();
    entry.summary = summary;
    entry.branch = QStringLiteral("main");
    entry.commit = QStringLiteral("4f2a9c1e0b7d3a5f6e8c9b0a1d2e3f4a5b6c7d8e");
    entry.dirty = true;
    return entry;
}

// A running start script as the window narrows and widens: the long
// summary folds behind More on a narrow page, the session moves beside the
// details on a wide one, and the bar wraps only when no row fits.
TEST_F(ProjectDetailOverviewTest, ACommandImletNarrowAndWide)
{
    // Created before the window, so messages logged while the QML loads are caught too.
    MessageCatcher catcher;
    // Picked up front and written into the record, so the expectations on the port tile and the
    // address can name it.
    const int port = freeLoopbackPort();
    ProjectRecord site = bashImlet("Weather Board", kServeOnPort, port);
    site.summary = QStringLiteral("A small board that shows the week's weather for the places I care about, "
                                  "refreshed every morning.");
    site.sessions = QList<SessionEntry>{madeWith(QStringLiteral("Added the hourly chart and a dark theme"))};
    // HEAD names the same branch as the session entry, main, which is the text expected on the
    // branch tile.
    writeFile("projects/Weather Board/.git/HEAD", "ref: refs/heads/main\n");
    storeWith({site});
    store->open(site, false);
    // The script must be serving before the window opens, because the status tile below is read
    // once, without polling.
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(site.id, port); }));

    QQuickWindow *window = openWindow(QSize(780, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, site.id);
    ASSERT_TRUE(overview);
    ProjectPageModel *model = modelOf(overview);
    ASSERT_TRUE(model);

    // The model goes by the width of the page, not of the window, so a failure prints pageWidth.
    ASSERT_TRUE(waitUntil([&] { return model->narrow(); })) << model->pageWidth();
    EXPECT_TRUE(waitUntil([&] { return textOf(named(overview, "tileBranch"), "tileText") == "main"; }));
    EXPECT_TRUE(shown(overview, "moreButton"));
    EXPECT_EQ(textOf(overview, "moreButton"), "More");
    // The summary's last word is "morning.", so its absence shows that the text was cut and its
    // return after More shows that the whole text is there.
    EXPECT_FALSE(textOf(overview, "overviewSummary").contains("morning")) << "folded to one line";
    EXPECT_TRUE(shown(overview, "overviewSessionCard"));
    EXPECT_FALSE(shown(overview, "overviewSideColumn"));
    EXPECT_EQ(textOf(overview, "portTileText"), QString::number(port));
    // Only the start is compared; what follows the dot is left open.
    EXPECT_TRUE(textOf(overview, "statusTileText").startsWith("Live · "));
    EXPECT_TRUE(shown(overview, "overviewImletPreview"));
    EXPECT_FALSE(shown(overview, "overviewLinkPreview"));
    EXPECT_TRUE(waitUntil([&] { return textOf(overview, "imletAddressText").endsWith(QStringLiteral(":%1").arg(port)); }))
        << textOf(overview, "imletAddressText").toStdString();
    screenshot(window, "overview-command-narrow");

    // Emits the button's clicked signal directly, with no mouse position involved. Within one
    // thread the handlers run before invokeMethod returns, so the next line can check the result
    // without waiting.
    QMetaObject::invokeMethod(named(overview, "moreButton"), "clicked");
    EXPECT_EQ(textOf(overview, "moreButton"), "Less");
    EXPECT_TRUE(textOf(overview, "overviewSummary").endsWith("morning."));

    // The overview and its model are kept across the resize, so this checks a page changing its
    // layout and not one freshly built wide.
    window->resize(QSize(1500, 820));
    ASSERT_TRUE(waitUntil([&] { return model->wide(); })) << model->pageWidth();
    EXPECT_FALSE(shown(overview, "moreButton"));
    EXPECT_TRUE(shown(overview, "overviewSideColumn"));
    EXPECT_TRUE(shown(overview, "overviewSideSessionCard"));
    EXPECT_FALSE(shown(overview, "overviewSessionCard"));
    // The column stops growing at 1100 even though the window is 1500 wide.
    EXPECT_LE(named(overview, "overviewColumn")->width(), 1100);
    // Level 0 is the widest form of the action bar.
    EXPECT_EQ(overview->property("barChoice").toInt(), 0) << "every title fits";
    screenshot(window, "overview-command-wide");

    // Clicking the session card lists the sessions.
    QMetaObject::invokeMethod(named(overview, "overviewSideSessionCard"), "clicked");
    EXPECT_EQ(pageStateOf(overview)->content(), "sessions");

    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The banner has to quote the script's error line, not merely its exit status, which the status
// tile shows.
TEST_F(ProjectDetailOverviewTest, AFailedRunShowsItsReasonAndTheSettingsHint)
{
    MessageCatcher catcher;
    // One harmless line goes to stdout and the error to stderr, so the banner's explanation shows
    // that the error line was picked out. The exit status 1 comes back in the text of the status
    // tile.
    ProjectRecord broken = bashImlet("Invoice Tool", "echo 'loading config'\n"
                                                     "echo 'Error: STRIPE_KEY is not set' >&2\nexit 1\n");
    broken.summary = QStringLiteral("Makes the monthly invoices.");
    // STRIPE_KEY stands both in this example file and in the script's error, and the test writes
    // no .env beside it. The settings hint is expected in that situation.
    writeFile("projects/Invoice Tool/.env.example", "STRIPE_KEY=\nDATABASE_URL=\n");
    storeWith({broken});
    store->open(broken, false);
    // Waiting for the failure here lets the banner be checked without polling as soon as the
    // overview is found.
    ASSERT_TRUE(waitUntil([&] { return store->runState(broken.id) == RunState::failed; }));

    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, broken.id);
    ASSERT_TRUE(overview);
    QQuickItem *banner = named(overview, "failureBanner");
    ASSERT_TRUE(banner && banner->isVisible());
    EXPECT_EQ(textOf(banner, "bannerTitle"), "The last run stopped with an error");
    EXPECT_EQ(textOf(banner, "bannerExplanation"), "Error: STRIPE_KEY is not set");
    EXPECT_TRUE(shown(banner, "envHint"));
    EXPECT_FALSE(textOf(banner, "envHintText").isEmpty());
    EXPECT_TRUE(shown(banner, "failureSendError"));
    EXPECT_FALSE(shown(overview, "folderMissingBanner"));
    EXPECT_FALSE(shown(overview, "outsideRunBanner"));
    EXPECT_EQ(textOf(overview, "statusTileText"), "Exited with status 1");
    screenshot(window, "overview-failed-run");
    // The dark picture is taken only when pictures are wanted. Theme and palette belong to the
    // whole process, so both are put back for the tests that follow, with the light palette saved
    // before the switch.
    if (!qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR")) {
        const QPalette light = QGuiApplication::palette();
        Theme::shared().setDark(true);
        QGuiApplication::setPalette(ThemeController::palette(true));
        screenshot(window, "overview-failed-run-dark");
        Theme::shared().setDark(false);
        QGuiApplication::setPalette(light);
    }

    QMetaObject::invokeMethod(named(banner, "showOutputButton"), "clicked");
    // The button has to move the page itself to its Output tab, so the result is read from the
    // page's state and not from the banner.
    EXPECT_EQ(pageStateOf(overview)->content(), "output");
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A link has its preview, its type and dates, and nothing to run; without
// a description it offers to write one.
TEST_F(ProjectDetailOverviewTest, ALinkImlet)
{
    MessageCatcher catcher;
    // Built directly with a URL to launch, because bashImlet makes imlets with a start script.
    const ProjectRecord link(QUuid::createUuid(), "Team Handbook", QString(), "Claude Code", QString(),
                             LaunchAction{LaunchKind::url, "https://www.example.org/handbook"}, std::nullopt,
                             std::nullopt, false, timestampNow(), timestampNow());
    storeWith({link});
    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, link.id);
    ASSERT_TRUE(overview);

    EXPECT_TRUE(shown(overview, "overviewLinkPreview"));
    EXPECT_FALSE(shown(overview, "overviewImletPreview"));
    EXPECT_EQ(textOf(overview, "linkHostText"), "example.org");
    EXPECT_EQ(textOf(overview, "linkTitle"), "Team Handbook");
    EXPECT_EQ(textOf(named(overview, "tileType"), "tileText"), "Link · example.org");
    // Nothing in this test opens the link, hence "Never".
    EXPECT_EQ(textOf(named(overview, "tileLastOpened"), "tileText"), "Never");
    EXPECT_FALSE(shown(overview, "statusTile"));
    EXPECT_FALSE(shown(overview, "portTile"));
    EXPECT_FALSE(shown(overview, "overviewSessionCard"));
    EXPECT_TRUE(shown(overview, "addDescription"));
    screenshot(window, "overview-link");

    QMetaObject::invokeMethod(named(overview, "addDescription"), "clicked");
    // editFocus is read from the window's state, so the click has to reach beyond the overview.
    EXPECT_EQ(state->editFocus(), "description");
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The activity card takes its place on the page with the first viewer, and
// offers to hand notes to the tool that made the imlet.
TEST_F(ProjectDetailOverviewTest, TheActivityCardComesWithTheFirstViewer)
{
    MessageCatcher catcher;
    // The script is never started here; a visit alone has to bring up the card.
    const ProjectRecord site = bashImlet("Weather Board", "exit 0\n");
    storeWith({site});
    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, site.id);
    ASSERT_TRUE(overview);
    // The card exists from the start and is only hidden, so the pointer taken here can be watched
    // until it becomes visible.
    QQuickItem *card = named(overview, "activityCard");
    ASSERT_TRUE(card);
    EXPECT_FALSE(card->isVisible());

    // The visit is recorded while the page is on screen, so the card has to follow the store's
    // change without the page being opened again. The viewer's name expected below is the "iPhone"
    // given here.
    store->recordVisit(site.id, "phone:P1", "iPhone", QStringLiteral("Safari on iPhone"), true,
                       QDateTime::currentDateTimeUtc());
    EXPECT_TRUE(waitUntil([&] { return card->isVisible(); }));
    EXPECT_EQ(card->property("imletName").toString(), "Weather Board");
    EXPECT_EQ(card->property("sendTitle").toString(), "Send Notes to Codex");
    EXPECT_EQ(textOf(card, "viewerName"), "iPhone");
    screenshot(window, "overview-activity-card");

    // The signal is named by text, as QQuickItem has no C++ member shareRequested to point to.
    QSignalSpy share(overview, SIGNAL(shareRequested()));
    QMetaObject::invokeMethod(card, "showAllRequested");
    // The card's own request must be passed on by the overview exactly once.
    EXPECT_EQ(share.size(), 1);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The port tile opens the port editor under itself, the page's menu can ask
// for it too, and closing the editor tells the page.
TEST_F(ProjectDetailOverviewTest, ThePortTileOpensThePortEditor)
{
    MessageCatcher catcher;
    // The imlet is not started in this test, so 4100 is only the port it is to use, and the tile
    // reads "4100 next start".
    const ProjectRecord imlet = bashImlet("api", kServeOnPort, 4100);
    storeWith({imlet});
    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, imlet.id);
    ASSERT_TRUE(overview);
    ProjectDetailState *pageState = pageStateOf(overview);
    QQuickItem *tile = named(overview, "portTile");
    ASSERT_TRUE(tile && tile->isVisible());
    EXPECT_EQ(textOf(tile, "portTileText"), "4100 next start");
    // A Qt Quick popup is a QObject but not a QQuickItem, so it is looked up with findChild and
    // not with the helper for items.
    QObject *popup = tile->findChild<QObject *>("portEditorPopup");
    ASSERT_TRUE(popup);

    // A real mouse click this time, so the tile's own input handling is covered. The point is 20
    // from the tile's left edge at half its height, mapped to scene coordinates, which are the
    // window's; in a tile 40 high that is (20, 20) before mapping.
    QTest::mouseClick(window, Qt::LeftButton, {}, tile->mapToScene(QPointF(20, tile->height() / 2)).toPoint());
    EXPECT_TRUE(waitUntil([&] { return pageState->property("showingPort").toBool(); }));
    EXPECT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));

    QMetaObject::invokeMethod(popup, "close");
    // Closing the popup must clear the flag on the page. If it stayed true, setting it to true
    // again below would be no change and could not open the editor.
    EXPECT_TRUE(waitUntil([&] { return !pageState->property("showingPort").toBool(); }));

    pageState->setProperty("showingPort", true);
    EXPECT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); })) << "the menu's way in";
    QMetaObject::invokeMethod(popup, "close");
    EXPECT_TRUE(waitUntil([&] { return !pageState->property("showingPort").toBool(); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The bar keeps the widest level whose one row fits the column, and wraps
// the most compact one only when no row does.
TEST_F(ProjectDetailOverviewTest, TheActionBarWrapsOnlyWhenNoRowFits)
{
    MessageCatcher catcher;
    const ProjectRecord imlet = bashImlet("bar", "exec sleep 60\n");
    storeWith({imlet});
    // Declared before the host, so it is destroyed after it and outlives the overview that holds a
    // pointer to it.
    ProjectDetailState pageState;
    pageState.setStore(store.get());
    pageState.setProjectID(imlet.id);
    // The overview is loaded without the main window, so its width can be set exactly and no
    // sidebar or page around it takes a share.
    ItemHost host(QSize(900, 600));
    QQuickItem *overview = host.add("app/ProjectDetailOverview.qml",
                                    {{"store", QVariant::fromValue(store.get())},
                                     {"pageState", QVariant::fromValue(&pageState)}});
    ASSERT_TRUE(overview) << host.errors().join('\n').toStdString();
    // The implicit width is what a bar asks for in one row, whatever width it is given, so levels
    // that are hidden at the moment can be measured too.
    const auto barWidth = [&](int level) {
        QQuickItem *bar = named(overview, QStringLiteral("actionBar%1").arg(level).toLatin1().constData());
        return bar ? bar->implicitWidth() : 0.0;
    };
    // The rows below rest on these differences. If level 1 were as wide as level 0, a column one
    // point short of level 0 would not be able to choose level 1.
    ASSERT_GT(barWidth(0), barWidth(1)) << "level 1 drops a title";
    ASSERT_GT(barWidth(0), barWidth(3));

    struct Row {
        const char *name;
        int measured; // the level whose one-row bar the column is measured against
        double spare; // the column's width beyond that bar
        int choice;
    };
    // Levels 0 to 3 are single rows and level 4 is the wrapped bar. A spare of 0 checks that an
    // exact fit counts as fitting, and -1 checks the step to the next level. If level 0 measured
    // 700, the first three rows would give columns of 900, 700 and 699 and expect levels 0, 0 and
    // 1.
    const Row rows[] = {
        {"RoomToSpare", 0, 200, 0},
        {"ExactlyFits", 0, 0, 0},
        {"OnePointShortOfTheWidest", 0, -1, 1},
        {"TheMostCompactExactlyFits", 3, 0, 3},
        {"OnePointShortOfTheMostCompact", 3, -1, 4},
    };
    for (const Row &r : rows) {
        SCOPED_TRACE(r.name);
        // The column is the view's width less its margins of 36 on each side.
        overview->setSize(QSizeF(barWidth(r.measured) + r.spare + 72, 600));
        EXPECT_TRUE(waitUntil([&] { return overview->property("barChoice").toInt() == r.choice; }))
            << overview->property("barChoice").toInt();
        const QString shown = QStringLiteral("actionBar%1").arg(r.choice);
        // The chosen number and the bar on screen have to agree. The local `shown` hides the
        // fixture's helper of that name inside this loop.
        EXPECT_TRUE(named(overview, shown.toLatin1().constData())->isVisible());
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A copy of the imlet serving from its folder outside Imlet, and an imlet
// whose folder has gone: each banner says so and its buttons act.
TEST_F(ProjectDetailOverviewTest, BannersForACopyOutsideAndAMissingFolder)
{
    MessageCatcher catcher;
    // In place before the Open button is clicked, so that it collects the URL.
    RecordingOpener opener;
    const int port = freeLoopbackPort();
    // The record is given no port here, so the one in the banner has to come from the listener
    // that is found.
    const ProjectRecord site = bashImlet("Outside Site", kServeOnPort);
    // The folder is named in the record but never created by the test, which is what makes it
    // missing.
    const ProjectRecord moved(QUuid::createUuid(), "Moved Away", QString(), "Codex", home() + "/projects/Moved Away",
                              LaunchAction{LaunchKind::folder, home() + "/projects/Moved Away"}, std::nullopt,
                              std::nullopt, false, timestampNow(), timestampNow());
    storeWith({site, moved});
    // The listener runs in the imlet's own folder, which marks it as a copy of this imlet and not
    // as some other program.
    const pid_t copy = listen(port, QStringLiteral("projects/Outside Site"));
    ASSERT_GT(copy, 0);
    store->scanOutsideRuns();
    // The scan delivers its result later, so the store is polled until the run is listed under the
    // imlet's id.
    ASSERT_TRUE(waitUntil([&] { return store->outsideRuns().contains(site.id); }));

    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, site.id);
    ASSERT_TRUE(overview);
    QQuickItem *outside = named(overview, "outsideRunBanner");
    ASSERT_TRUE(outside);
    EXPECT_TRUE(waitUntil([&] { return outside->isVisible(); }));
    EXPECT_EQ(textOf(outside, "bannerTitle"), "Running outside Imlet");
    const QString explanation = textOf(outside, "bannerExplanation");
    // Only the beginning and the end of the sentence are compared, because the start time between
    // them varies.
    EXPECT_TRUE(explanation.startsWith("Started ")) << explanation.toStdString();
    EXPECT_TRUE(explanation.endsWith(QStringLiteral(" on :%1. Imlet can't show its output until it runs here.").arg(port)))
        << explanation.toStdString();
    EXPECT_FALSE(shown(overview, "folderMissingBanner"));
    screenshot(window, "overview-outside-run");

    QMetaObject::invokeMethod(named(outside, "outsideOpen"), "clicked");
    EXPECT_EQ(opener.opened, QList<QUrl>{QUrl(QStringLiteral("http://localhost:%1/").arg(port))});
    QMetaObject::invokeMethod(named(outside, "outsideStop"), "clicked");
    // The port is asked directly, so this passes only once the process has let go of it and not
    // merely when the banner disappears.
    EXPECT_TRUE(waitUntil([&] { return !PortScanner::holder(port); })) << "the copy was stopped";
    EXPECT_TRUE(waitUntil([&] { return !outside->isVisible(); }));
    EXPECT_FALSE(store->isRunning(site.id)) << "Stop It starts nothing";

    // The window now turns to the other imlet's page. `outside` belongs to the first page and must
    // not be used from here on.
    overview = overviewFor(window, moved.id);
    ASSERT_TRUE(overview);
    QQuickItem *missing = named(overview, "folderMissingBanner");
    ASSERT_TRUE(missing && missing->isVisible());
    // The home directory is shortened in the text, so home() + "/projects/Moved Away" appears as
    // ~/projects/Moved Away.
    EXPECT_EQ(textOf(missing, "bannerExplanation"),
              "Nothing is at ~/projects/Moved Away anymore. If the project moved, point Imlet to its new folder.");
    screenshot(window, "overview-folder-missing");
    // The button only asks for a new folder: the store emits relinkAsked once with the imlet's id
    // as text, and the record itself is not checked for a change.
    QSignalSpy asked(store.get(), &RegistryStore::relinkAsked);
    QMetaObject::invokeMethod(named(missing, "relinkButton"), "clicked");
    ASSERT_EQ(asked.count(), 1);
    EXPECT_EQ(asked.first().first().toString(), uuidText(moved.id));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Another program on a stopped imlet's port: the line under the tiles names
// it, and Review brings up the window's port-conflict sheet.
TEST_F(ProjectDetailOverviewTest, ThePortClashLineReviewsTheConflict)
{
    MessageCatcher catcher;
    const int port = freeLoopbackPort();
    // The record claims the port, but the imlet is never started, so the listener started below is
    // the sole holder.
    const ProjectRecord imlet = bashImlet("Blocked", kServeOnPort, port);
    storeWith({imlet});
    // The listener runs in a folder other than the imlet's, so it counts as a stranger on the port
    // and not as a copy running outside. Its PID is kept for the text of the line.
    const pid_t holder = listen(port, QStringLiteral("someone-else"));
    ASSERT_GT(holder, 0);

    QQuickWindow *window = openWindow(QSize(1180, 820));
    ASSERT_TRUE(window && state);
    QQuickItem *overview = overviewFor(window, imlet.id);
    ASSERT_TRUE(overview);
    EXPECT_TRUE(waitUntil([&] { return shown(overview, "portClashLine"); })) << "the watch samples when it starts";
    EXPECT_EQ(textOf(overview, "portClashText"), QStringLiteral("Port %1 is in use by python3 (PID %2)").arg(port).arg(holder));
    screenshot(window, "overview-port-clash");

    QMetaObject::invokeMethod(named(overview, "portClashReview"), "clicked");
    // The conflict is presented by the window's state and not by the page, so the sheet is
    // searched for from the window's content item.
    EXPECT_TRUE(waitUntil([&] { return state->presentation() == "portConflict"; })) << state->presentation().toStdString();
    EXPECT_TRUE(waitUntil([&] { return !itemsNamed(window->contentItem(), "portConflictSheet").isEmpty(); }));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}
