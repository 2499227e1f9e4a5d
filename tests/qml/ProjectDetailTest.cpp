/*
 * Drives an imlet's whole page in the main window and checks its header, tabs and reactions to
 * commands against the page's state and the registry store. A test stores its records, opens the
 * window, selects an imlet through `state` and then takes the page from pageFor, which only waits
 * and does not select. The page's ProjectDetailState is read for what the page has decided, and
 * the items for what is on screen. Engine and store are lent to the shared AppWindows until it is
 * detached, and the theme is shared by the process too, so both are reset after each test.
 */
#include "AppWindows.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "ProjectDetailState.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickTextDocument>
#include <QQuickWindow>
#include <QTest>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

// The imlet's page inside the main window as the application shows it, over
// imlets whose start scripts are real bash scripts.
class ProjectDetailTest : public ListenerSandbox
{
protected:
    // The windows are detached while the engine and the store still exist. The theme is reset here
    // because a failed ASSERT can leave the light and dark test while it is dark.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        Theme::shared().setDark(false);
        ListenerSandbox::TearDown();
    }

    // Can be called again within a test once AppWindows has been detached, as the picture test
    // does; `state` then points into the newer window. A missing window is reported but does not
    // stop the caller, so tests assert the window and `state`.
    QQuickWindow *openWindow()
    {
        Defaults::shared().setValue("didShowFirstRun", true);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        QQuickWindow *window = AppWindows::shared().existing("main");
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        if (window)
            state = window->findChild<ContentViewState *>("contentState");
        return window;
    }

    // The page on screen and its state, once the page for `id` is there.
    QQuickItem *pageFor(QQuickWindow *window, const QUuid &id)
    {
        QQuickItem *found = nullptr;
        // Polls until a visible page carries the wanted id; a page still showing another imlet is
        // passed over. On a timeout `found` stays null for the caller to assert on.
        waitUntil([&] {
            for (QQuickItem *item : itemsNamed(window->contentItem(), "projectDetail")) {
                auto *pageState = item->property("pageState").value<ProjectDetailState *>();
                if (item->isVisible() && pageState && pageState->projectID() == id) {
                    found = item;
                    return true;
                }
            }
            return false;
        });
        return found;
    }

    static ProjectDetailState *stateOf(QQuickItem *page)
    {
        return page ? page->property("pageState").value<ProjectDetailState *>() : nullptr;
    }

    // Gives the first match or null. Each tab has an item called detailTabButton, so a lookup of
    // that name starts from the tab and not from the page.
    static QQuickItem *named(QQuickItem *within, const char *name)
    {
        return itemsNamed(within, QString::fromLatin1(name)).value(0);
    }

    // The overview's action bar at the level it shows.
    static QQuickItem *shownActionBar(QQuickItem *page)
    {
        // The levels run from 0 to 4, and bars that are not in use are skipped as invisible.
        // isVisible covers the ancestors too, so the result is null while the overview is not on
        // screen.
        for (int level = 0; level < 5; ++level) {
            QQuickItem *bar = named(page, QStringLiteral("actionBar%1").arg(level).toLatin1().constData());
            if (bar && bar->isVisible())
                return bar;
        }
        return nullptr;
    }

    // What the output pane shows, or nothing while it is not there.
    static QString outputShown(QQuickItem *page)
    {
        QQuickItem *text = named(page, "outputText");
        if (!text)
            return {};
        // The text is read from the document behind the item, whose plain text carries no colours
        // or other formatting, so tests can search it for the words a script printed.
        auto *document = text->property("textDocument").value<QQuickTextDocument *>();
        return document ? document->textDocument()->toPlainText() : QString();
    }

    static void screenshot(QQuickWindow *window, const QString &name)
    {
        // Pictures are taken only on request. The wait keeps the event loop running, so a tab that
        // was just switched to has time to be drawn.
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(400);
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
        }
    }

    QQmlEngine engine;
    // Points into the window that was opened last and is not owned here.
    ContentViewState *state = nullptr;
};

// Select, start from the overview, follow the run on the Output tab, stop;
// the page's name, tabs and dots say how things stand, and nothing warns.
TEST_F(ProjectDetailTest, TheOutputTabFollowsARunStartedFromThePage)
{
    MessageCatcher catcher;
    // exec replaces bash with sleep, so the run stays alive under the same process and stopping it
    // leaves no child behind.
    const ProjectRecord talker = bashImlet("talker", "echo \"hello from $BASH_VERSION\"\nexec sleep 60\n");
    const ProjectRecord other = bashImlet("other", "exec sleep 60\n");
    storeWith({talker, other});
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window && state);

    state->show(uuidText(talker.id));
    QQuickItem *page = pageFor(window, talker.id);
    ASSERT_TRUE(page);
    ProjectDetailState *pageState = stateOf(page);
    EXPECT_EQ(named(page, "projectDetailName")->property("text").toString(), "talker");
    EXPECT_TRUE(named(page, "projectDetailUpdated")->property("text").toString().startsWith("Updated "));
    EXPECT_FALSE(named(page, "projectDetailIconDot")->isVisible()) << "no run, no dot";

    QQuickItem *bar = shownActionBar(page);
    ASSERT_TRUE(bar);
    // The bar's signal is emitted directly, so this tests that the page acts on it, whichever
    // level of the bar is showing.
    QMetaObject::invokeMethod(bar, "launchRequested");
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(talker.id); }));
    EXPECT_TRUE(waitUntil([&] { return named(page, "projectDetailIconDot")->isVisible(); }));

    // A command for another imlet leaves this page alone.
    CommandBus::shared().postShowOutput(other.id);
    EXPECT_EQ(pageState->tab(), DetailTab::overview);
    // The state is read right after the post, so the bus has to deliver within the call. That also
    // makes the check for the other imlet above meaningful: nothing is still on its way.
    CommandBus::shared().postShowOutput(talker.id);
    EXPECT_EQ(pageState->content(), "output");
    // The script's output arrives later, so it is polled. "5." asks for the major version of bash
    // and leaves the rest open.
    EXPECT_TRUE(waitUntil([&] { return outputShown(page).contains("hello from 5."); }))
        << outputShown(page).toStdString();
    QQuickItem *outputTab = named(page, "outputTab");
    ASSERT_TRUE(outputTab);
    // While there is a run, the dot carries the run state as a number; once it has stopped, the
    // value is -1.
    EXPECT_EQ(pageState->outputDotState(), int(store->runState(talker.id)));

    store->stop(talker.id);
    EXPECT_TRUE(waitUntil([&] { return !store->isRunning(talker.id); }));
    EXPECT_EQ(pageState->outputDotState(), -1);
    EXPECT_EQ(pageState->content(), "output") << "the tab stays where it was";

    // Tab 1 is Sessions.
    CommandBus::shared().postSwitchTab(1);
    EXPECT_EQ(pageState->content(), "sessions");
    // The empty state may not exist until the tab is first shown, so it is looked up anew on every
    // poll and checked for null.
    EXPECT_TRUE(waitUntil([&] { QQuickItem *empty = named(page, "sessionsEmptyState"); return empty && empty->isVisible(); }));
    QMetaObject::invokeMethod(named(named(page, "overviewTab"), "detailTabButton"), "clicked");
    EXPECT_EQ(pageState->content(), "overview");
    EXPECT_TRUE(shownActionBar(page));

    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A link has nothing to run and, without sessions, nothing to list: both
// tabs say why when hovered, and clicking them changes nothing.
TEST_F(ProjectDetailTest, ALinksOutputAndSessionsTabsSayWhyTheyAreOff)
{
    MessageCatcher catcher;
    const ProjectRecord link(QUuid::createUuid(), "docs", QString(), "Claude Code", QString(),
                             LaunchAction{LaunchKind::url, "https://example.org/docs"}, std::nullopt, std::nullopt,
                             false, timestampNow(), timestampNow());
    storeWith({link});
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window && state);
    state->show(uuidText(link.id));
    QQuickItem *page = pageFor(window, link.id);
    ASSERT_TRUE(page);

    struct Row {
        const char *tab;
        const char *help;
    };
    for (const Row &row : {Row{"outputTab", "Nothing to run"}, Row{"sessionsTab", "No sessions yet"}}) {
        SCOPED_TRACE(row.tab);
        QQuickItem *tab = named(page, row.tab);
        ASSERT_TRUE(tab);
        EXPECT_EQ(tab->property("tooltip").toString(), row.help);
        // The button inside the tab is disabled, which is what keeps a click from changing the
        // page.
        EXPECT_FALSE(named(tab, "detailTabButton")->isEnabled());
    }
    EXPECT_EQ(named(named(page, "overviewTab"), "detailTabButton")->isEnabled(), true);
    EXPECT_EQ(stateOf(page)->primaryActionTitle(), "Open");
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Another imlet gets a page of its own with fresh state; a change of the
// shown imlet's record keeps the page and its tab.
TEST_F(ProjectDetailTest, ANewPageForAnotherImletTheSamePageForAChangedRecord)
{
    MessageCatcher catcher;
    const ProjectRecord first = bashImlet("first", "exec sleep 60\n");
    const ProjectRecord second = bashImlet("second", "exec sleep 60\n");
    storeWith({first, second});
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window && state);

    state->show(uuidText(first.id));
    // A QPointer turns null when its page is destroyed, so the check below can detect a rebuilt
    // page without touching a dangling pointer.
    QPointer<QQuickItem> page = pageFor(window, first.id);
    ASSERT_TRUE(page);
    // Leaves the default tab on purpose: a page rebuilt with fresh state would be back on the
    // overview and give itself away.
    stateOf(page)->setTab(DetailTab::sessions);

    QMetaObject::invokeMethod(named(page, "projectDetailFavorite"), "clicked");
    ASSERT_TRUE(waitUntil([&] { return store->record(first.id)->isFavorite; }));
    // Gives work queued by the record's change its turn, so a page about to be replaced would not
    // pass as kept.
    QCoreApplication::processEvents();
    ASSERT_TRUE(page) << "the page stays for its own record's change";
    EXPECT_EQ(stateOf(page)->tab(), DetailTab::sessions);
    EXPECT_EQ(stateOf(page)->favoriteHelp(), "Remove from favorites");

    state->show(uuidText(second.id));
    QQuickItem *next = pageFor(window, second.id);
    ASSERT_TRUE(next);
    EXPECT_EQ(stateOf(next)->tab(), DetailTab::overview);
    EXPECT_NE(next, page.data());
    // The whole window is searched, hidden items included, so a first page that was merely hidden
    // would fail here.
    EXPECT_EQ(itemsNamed(window->contentItem(), "projectDetail"), QList<QQuickItem *>{next}) << "the first page is gone";

    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Pictures of the page on each tab with a live run, light and dark.
TEST_F(ProjectDetailTest, EachTabLightAndDark)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    // The doubled backslashes reach printf as \033, the escape character, so the lines carry
    // terminal colours for the output pane to show. PORT is expanded by bash when it runs, and the
    // "cache is cold" line comes last, so it marks the output as complete.
    ProjectRecord site = bashImlet("Weather Board",
                                   "printf '\\033[32mready\\033[0m on port %s\\n' \"$PORT\"\n"
                                   "printf '\\033[33mwarning:\\033[0m cache is cold\\n'\n"
                                   "exec sleep 60\n");
    site.summary = QStringLiteral("A small board that shows the week's weather for the places I care about.");
    site.isFavorite = true;
    writeFile("projects/Weather Board/.git/HEAD", "ref: refs/heads/main\n");
    storeWith({site, bashImlet("notes", "exec sleep 60\n")});
    store->open(site, false);
    // One run, started before the loop, serves the pictures in both themes.
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(site.id); }));
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        // Theme and palette are set before the window opens, so it comes up in the right colours
        // from the start.
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window && state);
        state->show(uuidText(site.id));
        QQuickItem *page = pageFor(window, site.id);
        ASSERT_TRUE(page);
        const std::pair<DetailTab, const char *> tabs[] = {
            {DetailTab::overview, "overview"}, {DetailTab::output, "output"}, {DetailTab::sessions, "sessions"}};
        for (const auto &[tab, name] : tabs) {
            stateOf(page)->setTab(tab);
            // Only the output tab depends on text that arrives later. If it does not come in time,
            // the picture is taken all the same.
            if (tab == DetailTab::output)
                waitUntil([&] { return outputShown(page).contains("cache is cold"); });
            screenshot(window, QStringLiteral("project-detail-%1-%2").arg(name, dark ? "dark" : "light"));
        }
        // Detaches this round's window, so the next openWindow sets up anew on the same engine and
        // store.
        AppWindows::shared().setUp(nullptr, nullptr);
    }
    // The palette belongs to the application and would carry over into later tests; the theme's
    // dark flag is reset in TearDown.
    QGuiApplication::setPalette(original);
}

} // namespace
