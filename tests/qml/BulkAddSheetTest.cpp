/*
 * Loads the sheet for adding many folders at once and works it with mouse clicks, then checks the
 * store for what was added. Most tests place the sheet in a bare host window and choose the folder
 * through the sheet's state object, so no folder dialog is involved. One goes the long way, from
 * the posted command to the sheet in the main window. Rows get their places when a frame is drawn,
 * so a grab comes between choosing a folder and clicking.
 */
#include "AppWindows.h"
#include "BulkAddSheetState.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/ShowText.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <algorithm>

#include <gtest/gtest.h>

namespace {

// Layouts place their items when the window is next drawn.
class BulkAddSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // Starts from an empty registry, so the projects counted later are those the sheet added.
        writeRegistry({});
        store = startedStore(registryPath());
        state.setStore(store.get());
        host = std::make_unique<ItemHost>(QSize(520, 480));
    }
    // The host goes first, while the store and state its sheet points to still exist, and before
    // the messages are read so that warnings from its end count. The theme is shared between tests
    // and is put back to light.
    void TearDown() override
    {
        host.reset();
        Theme::shared().setDark(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    // Gives a sheet bound to the fixture's store and state, or null after noting the loading
    // errors. With asksForFolder false it does not ask for a folder on its own, and a test calls
    // choose() instead.
    QQuickItem *sheet()
    {
        QQuickItem *item = host->add(QStringLiteral("app/BulkAddSheet.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"state", QVariant::fromValue(&state)},
                                      {"asksForFolder", false}});
        EXPECT_TRUE(item) << host->errors().join('\n').toStdString();
        if (item)
            item->setWidth(item->implicitWidth());
        // No layout surrounds the sheet here, so it was given its own implicit width.
        return item;
    }

    // Four projects the way a code folder holds them.
    void codeFolder()
    {
        // Three folders hold something that marks a project: blog its .git and package.json,
        // scraper its requirements and script, tool a start command. The fourth, scratch, is
        // empty. That is why the sheet lists four rows but ticks three at first.
        writeFile("code/blog/.git/HEAD", "ref: refs/heads/main\n");
        writeFile("code/blog/package.json", "{}");
        writeFile("code/blog/index.html", "<html></html>");
        writeFile("code/scraper/requirements.txt", "requests\n");
        writeFile("code/scraper/main.py", "print('hi')\n");
        writeFile("code/tool/Start tool.command", "#!/bin/bash\necho hi\n");
        QDir().mkpath(path("code/scratch"));
    }

    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    ContentViewState state;
    std::unique_ptr<ItemHost> host;
};

TEST_F(BulkAddSheetTest, TicksAndAddsTheChosenFolders)
{
    codeFolder();
    QQuickItem *view = sheet();
    ASSERT_TRUE(view);
    auto *bulk = view->findChild<BulkAddSheetState *>("bulkAddState");
    ASSERT_TRUE(bulk);
    EXPECT_TRUE(itemNamed(view, "choosePrompt")->isVisible()) << "nothing is listed before a folder is chosen";
    // The signal is declared in QML and has no C++ member to point to, so the spy takes it by its
    // text.
    QSignalSpy done(view, SIGNAL(done()));

    bulk->choose(path("code"));
    // Draws a frame so that the rows exist and have the places the sort and the clicks rely on.
    host->grab();
    EXPECT_FALSE(itemNamed(view, "choosePrompt")->isVisible());
    EXPECT_EQ(itemNamed(view, "intro")->property("text").toString(), "Projects inside ~/code. Tick the ones to add.");
    // A list makes its rows in an order of its own; the screen's is by y.
    QList<QQuickItem *> rows = itemsNamed(view, "candidateRow");
    std::sort(rows.begin(), rows.end(), [](QQuickItem *a, QQuickItem *b) { return a->y() < b->y(); });
    ASSERT_EQ(rows.size(), 4);
    QQuickItem *add = itemNamed(view, "addButton");
    EXPECT_EQ(show(add->property("text").toString()), "Add 3") << "scratch holds nothing a project has";

    // A click anywhere on scratch's row ticks it.
    EXPECT_EQ(show(itemNamed(rows.at(2), "candidateName")->property("text").toString()), "scratch");
    clickCentre(host->window(), rows.at(2));
    EXPECT_EQ(show(add->property("text").toString()), "Add 4");
    // The count runs 3 at first, 4 with scratch, none, then 4 again by selecting all, and 3 once
    // the box of the last row, tool, is cleared. With none ticked the number disappears and the
    // button is disabled.
    clickCentre(host->window(), itemNamed(view, "selectNone"));
    EXPECT_EQ(show(add->property("text").toString()), "Add");
    EXPECT_FALSE(add->isEnabled());
    clickCentre(host->window(), itemNamed(view, "selectAll"));
    clickCentre(host->window(), itemNamed(rows.at(3), "candidateBox"));
    EXPECT_EQ(show(add->property("text").toString()), "Add 3");

    clickCentre(host->window(), add);
    EXPECT_EQ(done.count(), 1);
    // Blog, scraper and scratch are stored: a folder ticked by hand is added even though it holds
    // nothing.
    EXPECT_EQ(store->projects().size(), 3);
    EXPECT_EQ(store->notice(), "Added 3 imlets");
    EXPECT_FALSE(store->imlet(path("code/tool"))) << "the unticked folder stays out";
}

TEST_F(BulkAddSheetTest, AFolderWithNothingNewSaysSo)
{
    // A file directly inside the chosen folder is no candidate, as the list is made of folders.
    writeFile("code/notes.txt", "only a file");
    QQuickItem *view = sheet();
    ASSERT_TRUE(view);
    QSignalSpy done(view, SIGNAL(done()));
    view->findChild<BulkAddSheetState *>("bulkAddState")->choose(path("code"));
    host->grab();
    EXPECT_TRUE(itemNamed(view, "noCandidates")->isVisible());
    EXPECT_FALSE(itemNamed(view, "selectAll")->isVisible());
    EXPECT_FALSE(itemNamed(view, "addButton")->isEnabled());
    // Cancel ends the sheet through the same done signal as adding does, so the empty store is
    // what tells the two apart.
    clickCentre(host->window(), itemNamed(view, "cancelButton"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(store->projects().isEmpty());
}

// The sidebar's add menu posts the command; the main window shows the
// sheet for it, which asks for the folder at once.
TEST_F(BulkAddSheetTest, TheCommandShowsTheSheetInTheMainWindow)
{
    Defaults::shared().setValue("didShowFirstRun", true);
    QQmlEngine engine;
    setUpQmlEngine(engine);
    AppWindows::shared().setUp(&engine, store.get());
    AppWindows::shared().show("main");
    QQuickWindow *window = AppWindows::shared().existing("main");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
    auto *windowState = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(windowState);

    CommandBus::shared().post("Imlet.addFromFolder");
    EXPECT_EQ(windowState->presentation(), "bulkAdd");
    QQuickItem *shown = nullptr;
    EXPECT_TRUE(waitUntil([&] {
        // Searched anew on each turn, because the sheet may be made or become visible some time
        // after the command was posted. Its asked property turns true once it has asked for the
        // folder.
        for (QQuickItem *item : itemsNamed(window->contentItem(), "bulkAddSheet")) {
            if (item->isVisible())
                shown = item;
        }
        return shown && shown->property("asked").toBool();
    }));
    // The picture is an extra for looking at; the wait gives the sheet time to settle before it is
    // taken.
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(300);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + "/bulk-add-main-window.png");
    }
    // The engine is local to this test, so AppWindows must give it up before the function ends.
    AppWindows::shared().setUp(nullptr, nullptr);
}

// Compares nothing and only writes pictures, so it is skipped unless a folder for them is named.
TEST_F(BulkAddSheetTest, LightAndDark)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    codeFolder();
    // The palette belongs to the whole application and is restored after the loop; TearDown
    // restores the theme.
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        QQuickItem *view = sheet();
        ASSERT_TRUE(view);
        view->findChild<BulkAddSheetState *>("bulkAddState")->choose(path("code"));
        host->grab();
        // The implicit height depends on the rows, so the sheet and window are fitted after the
        // folder is chosen and a frame drawn.
        view->setSize(QSizeF(view->implicitWidth(), view->implicitHeight()));
        host->window().resize(int(view->implicitWidth()), int(view->implicitHeight()));
        QTest::qWait(200);

        host->saveScreenshot(dark ? "bulk-add-dark.png" : "bulk-add-light.png");
        // Both rounds use the same host window, so the light sheet is removed before the dark one
        // is added.
        delete view;
    }
    QGuiApplication::setPalette(original);
}

} // namespace
