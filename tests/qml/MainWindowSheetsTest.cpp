#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"
#include "UuidText.h"
#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The main window as the application shows it, over real processes.
class MainWindowSheetsTest : public ListenerSandbox
{
protected:
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        Theme::shared().setDark(false);
        ListenerSandbox::TearDown();
    }

    QQuickWindow *openWindow()
    {
        Defaults::shared().setValue("didShowFirstRun", true);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        QQuickWindow *window = AppWindows::shared().existing("main");
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }

    static QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
    {
        for (QQuickItem *item : itemsNamed(window->contentItem(), name)) {
            if (item->isVisible())
                return item;
        }
        // Sheets live on the window's overlay, outside the content item.
        for (QQuickItem *item : itemsNamed(window->contentItem()->parentItem(), name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    static void screenshot(QQuickWindow *window, const QString &name)
    {
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
        }
    }

    QQmlEngine engine;
};

// A port taken on start shows the sheet in the window, naming who holds it;
// a question asked meanwhile waits its turn; "Stop It and Start" ends the
// holder and starts the imlet on its port, and then the question comes.
TEST_F(MainWindowSheetsTest, APortConflictShowsItsSheetAndAQuestionWaitsItsTurn)
{
    const int port = freeLoopbackPort();
    const pid_t holder = listen(port, "work/site");
    ASSERT_GT(holder, 0);
    const ProjectRecord site = bashImlet("site", kServeOnPort, port);
    storeWith({site});
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window);
    auto *state = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(state);

    store->open(site, true);
    ASSERT_TRUE(waitUntil([&] { return state->presentation() == "portConflict"; }));
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleItem(window, "portConflictSheet")) != nullptr; }));
    QQuickItem *title = itemsNamed(sheet, "holderTitle").value(0);
    ASSERT_TRUE(title);
    EXPECT_TRUE(waitUntil([&] { return title->property("text").toString().contains("python3"); }));
    screenshot(window, "main-window-port-conflict");

    state->requestRemove(uuidText(site.id));
    EXPECT_EQ(state->presentation(), "portConflict") << "the question waits";

    QQuickItem *stop = visibleItem(window, "stopDefaultButton");
    if (!stop)
        stop = visibleItem(window, "stopButtonFirst");
    ASSERT_TRUE(stop);
    QMetaObject::invokeMethod(stop, "clicked");
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(site.id, port); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return state->presentation() == "removeConfirmation"; }));
    EXPECT_TRUE(waitUntil([&] { return visibleItem(window, "removeConfirmation") != nullptr; }));
}

TEST_F(MainWindowSheetsTest, ThePortsPageListsAListenerStartedHere)
{
    const int port = freeLoopbackPort();
    ASSERT_GT(listen(port, "work/site"), 0);
    storeWith({});
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window);
        auto *state = window->findChild<ContentViewState *>("contentState");
        state->setPageText("ports");
        EXPECT_TRUE(waitUntil([&] {
            for (QQuickItem *item : itemsNamed(window->contentItem(), "portCell")) {
                if (item->property("text").toString().contains(QString::number(port)))
                    return true;
            }
            return false;
        }, 10s));
        screenshot(window, dark ? "main-window-ports-dark" : "main-window-ports-light");
        AppWindows::shared().setUp(nullptr, nullptr);
    }
}

// The window as a user sees it, light and dark: favourites above the
// others, one imlet running, the selected one's page beside them.
TEST_F(MainWindowSheetsTest, LightAndDark)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    ProjectRecord site = bashImlet("site", "sleep 60\n");
    ProjectRecord notes = bashImlet("notes", "sleep 60\n");
    ProjectRecord api = bashImlet("Api Gateway", "sleep 60\n");
    site.isFavorite = true;
    storeWith({site, notes, api});
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(site.id); }));
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window);
        auto *state = window->findChild<ContentViewState *>("contentState");
        state->show(uuidText(site.id));
        screenshot(window, dark ? "main-window-dark" : "main-window-light");
        AppWindows::shared().setUp(nullptr, nullptr);
    }
    QGuiApplication::setPalette(original);
}

} // namespace
