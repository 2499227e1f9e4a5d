#include "AppWindows.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class SettingsWindowTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
    }

    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        Sandbox::TearDown();
    }

    QQuickWindow *open()
    {
        AppWindows::shared().show("settings");
        QQuickWindow *window = AppWindows::shared().existing("settings");
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }

    // The page on screen: the one of the four that is visible.
    static std::string shownPage(QQuickWindow *window)
    {
        QStringList shown;
        for (const char *name : {"generalPage", "profilePage", "shortcutsPage", "safetyPage"}) {
            if (visible(window, name))
                shown << name;
        }
        return shown.join(',').toStdString();
    }

    static bool visible(QQuickWindow *window, const char *name)
    {
        const QList<QQuickItem *> found = itemsNamed(window->contentItem(), name);
        return std::any_of(found.begin(), found.end(), [](QQuickItem *item) { return item->isVisible(); });
    }

    static void screenshot(QQuickWindow *window, const QString &name)
    {
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty())
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
    }

    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
};

TEST_F(SettingsWindowTest, ThePageShownIsTheStoredTab)
{
    MessageCatcher catcher;
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    EXPECT_EQ(window->size(), QSize(540, 580));
    EXPECT_EQ(window->minimumSize(), window->maximumSize());
    EXPECT_EQ(shownPage(window), "generalPage") << "nothing stored opens General";
    screenshot(window, "settings-general");

    // Written while the window is open, from anywhere.
    Defaults::shared().setValue("settingsTab", "safety");
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "safetyPage"; }));
    EXPECT_FALSE(visible(window, "doneButton")) << "the tab has no Done button";
    screenshot(window, "settings-safety");

    CommandBus::shared().post("Imlet.showSettingsTab", QString("profile"));
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "profilePage"; }));
    CommandBus::shared().post("Imlet.showSettingsTab", 3);
    QTest::qWait(50);
    EXPECT_EQ(shownPage(window), "profilePage") << "a command without a text picks nothing";

    // A click on a tab is stored, so it is there after a restart.
    QQuickItem *shortcutsTab = itemsNamed(window->contentItem(), "tab-shortcuts").value(0);
    ASSERT_TRUE(shortcutsTab);
    QTest::mouseClick(window, Qt::LeftButton, {}, shortcutsTab->mapToScene(QPointF(10, 10)).toPoint());
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "shortcutsPage"; }));
    EXPECT_EQ(Defaults::shared().stringValue("settingsTab"), "shortcuts");

    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();

    // Asked for with a page while it is open: it comes to the front on it.
    AppWindows::shared().showSettings("general");
    EXPECT_TRUE(waitUntil([&] { return shownPage(window) == "generalPage"; }));
}

// The general page shows the stored choices, also the older switch, and
// writes a change at once.
TEST_F(SettingsWindowTest, GeneralWritesEachChoiceAtOnce)
{
    Defaults::shared().setValue("skipQuitConfirmation", true);
    Defaults::shared().setValue("showMenuBarIcon", false);
    Defaults::shared().setValue("appearance", "Dark");
    QQuickWindow *window = open();
    ASSERT_TRUE(window);
    QQuickItem *quit = itemsNamed(window->contentItem(), "quitBehavior").value(0);
    QQuickItem *tray = itemsNamed(window->contentItem(), "showMenuBarIcon").value(0);
    QQuickItem *awake = itemsNamed(window->contentItem(), "keepAwakeWhileRunning").value(0);
    ASSERT_TRUE(quit && tray && awake);
    EXPECT_EQ(quit->property("currentText").toString(), "Stop them and quit");
    EXPECT_FALSE(tray->property("checked").toBool());
    EXPECT_TRUE(awake->property("checked").toBool()) << "keep awake is on until turned off";

    quit->setProperty("currentIndex", 1);
    QMetaObject::invokeMethod(quit, "activated", Q_ARG(int, 1));
    EXPECT_EQ(Defaults::shared().stringValue("quitWithRunning"), "background");
    EXPECT_EQ(Defaults::shared().boolValue("skipQuitConfirmation"), true) << "the older switch is left alone";

    // A stored text that is no appearance shows none of them.
    QQuickItem *appearance = itemsNamed(window->contentItem(), "appearance").value(0);
    ASSERT_TRUE(appearance);
    EXPECT_EQ(appearance->property("currentIndex").toInt(), -1);
    appearance->setProperty("currentIndex", 2);
    QMetaObject::invokeMethod(appearance, "activated", Q_ARG(int, 2));
    EXPECT_EQ(Defaults::shared().stringValue("appearance"), "dark");

    QTest::mouseClick(window, Qt::LeftButton, {}, awake->mapToScene(QPointF(12, awake->height() / 2)).toPoint());
    EXPECT_EQ(Defaults::shared().boolValue("keepAwakeWhileRunning"), false);

    // Changed elsewhere (the tray's own switch), shown here.
    Defaults::shared().setValue("showMenuBarIcon", true);
    EXPECT_TRUE(waitUntil([&] { return tray->property("checked").toBool(); }));
    screenshot(window, "settings-general-changed");
}

} // namespace
