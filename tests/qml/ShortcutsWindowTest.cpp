/*
 * Checks the window that lists the shortcuts: its fixed size, its rows and their colours, how it
 * follows a change in ShortcutStore, and the button that leads to the settings. The fixture
 * restores the default shortcuts and gives AppWindows an engine and a started store; each test
 * opens the window itself, after making the changes it wants in the first listing. Rows are read
 * from the item tree by object name, so these names tie the tests to the QML.
 */
#include "AppWindows.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "ShortcutStore.h"
#include "Theme.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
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

class ShortcutsWindowTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ShortcutStore::shared().restoreDefaults();
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
    }

    void TearDown() override
    {
        // AppWindows gets null before the engine and the store, both members of this fixture, are
        // destroyed.
        AppWindows::shared().setUp(nullptr, nullptr);
        ShortcutStore::shared().restoreDefaults();
        Sandbox::TearDown();
    }

    // The rows of a group's block as "title=keys", in order.
    static QStringList rows(QQuickItem *block)
    {
        QStringList result;
        // Only direct children named "row-" count, so a heading in the block is passed over.
        // Cutting four characters turns "row-Stop" into "Stop", and the row's own "keys" item
        // supplies the rest, giving "Stop=Ctrl+.".
        for (QQuickItem *child : block->childItems()) {
            if (!child->objectName().startsWith("row-"))
                continue;
            result << child->objectName().mid(4) + "=" + itemsNamed(child, "keys").value(0)->property("text").toString();
        }
        return result;
    }


    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
};

// The window lists what applies now, follows a change at once, and sends
// the user to the settings to change anything.
TEST_F(ShortcutsWindowTest, ShowsTheShortcutsAndOpensTheirSettings)
{
    MessageCatcher catcher;
    // Cleared before the window opens, so that the first listing already has a row without keys.
    ShortcutStore::shared().set(std::nullopt, ShortcutAction::edit);
    AppWindows::shared().show("shortcuts");
    QQuickWindow *window = AppWindows::shared().existing("shortcuts");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
    EXPECT_EQ(window->size(), QSize(380, 520));
    // Equal limits mean that the user cannot resize the window.
    EXPECT_EQ(window->minimumSize(), window->maximumSize());

    // Looks the block up anew on each call. After a change in the store, items found earlier may
    // be gone, so general and imlets are not used beyond that point.
    const auto block = [&](const QString &name) { return itemsNamed(window->contentItem(), "block-" + name).value(0); };
    QQuickItem *general = block("General");
    QQuickItem *imlets = block("Imlets");
    ASSERT_TRUE(general && imlets);
    // Only the first three rows are compared; what follows them in the group is left open.
    EXPECT_EQ(rows(general).mid(0, 3),
              (QStringList{"New Imlet=Ctrl+N", "Quick Open=Ctrl+K", "Add from Folder\u2026=Ctrl+Shift+N"}));
    QQuickItem *editKeys = itemsNamed(itemsNamed(imlets, "row-Edit Imlet").value(0), "keys").value(0);
    ASSERT_TRUE(editKeys);
    EXPECT_EQ(editKeys->property("text").toString(), "None");
    // "None" is drawn fainter than real keys: tertiary here, secondary for Stop below.
    EXPECT_TRUE(sameColour(editKeys->property("color").value<QColor>(), Theme::shared().tertiaryText()));
    QQuickItem *stopKeys = itemsNamed(itemsNamed(imlets, "row-Stop").value(0), "keys").value(0);
    EXPECT_TRUE(sameColour(stopKeys->property("color").value<QColor>(), Theme::shared().secondaryText()));

    // A change made while the window is open shows at once.
    ShortcutStore::shared().set(KeyCombo{"j", true}, ShortcutAction::stop);
    // The rows are made anew for it.
    EXPECT_TRUE(waitUntil([&] { return block("Imlets") && rows(block("Imlets")).contains("Stop=Ctrl+J"); }));

    QQuickItem *edit = itemsNamed(window->contentItem(), "editShortcuts").value(0);
    ASSERT_TRUE(edit);
    QTest::mouseClick(window, Qt::LeftButton, {}, edit->mapToScene(QPointF(edit->width() / 2, edit->height() / 2)).toPoint());
    QQuickWindow *settings = AppWindows::shared().existing("settings");
    ASSERT_TRUE(settings && waitUntil([&] { return settings->isVisible(); }));
    // The button picks the tab through the stored setting, and the page's visibility then shows
    // that the window followed it.
    EXPECT_EQ(Defaults::shared().stringValue("settingsTab"), "shortcuts");
    QQuickItem *tab = itemsNamed(settings->contentItem(), "shortcutsPage").value(0);
    ASSERT_TRUE(tab);
    EXPECT_TRUE(tab->isVisible());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Pictures to look at, light and dark, with a cleared shortcut in the list.
TEST_F(ShortcutsWindowTest, Pictures)
{
    if (qgetenv("IMLET_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "pictures only";
    // Gives the pictures a "None" among the keys.
    ShortcutStore::shared().set(std::nullopt, ShortcutAction::edit);
    AppWindows::shared().show("shortcuts");
    QQuickWindow *window = AppWindows::shared().existing("shortcuts");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
    // The window stays open across both passes, so it has to repaint when the theme changes; the
    // short wait leaves time for that before the grab.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QTest::qWait(100);
        window->grabWindow().save(QString::fromLocal8Bit(qgetenv("IMLET_SCREENSHOT_DIR")) + "/shortcuts-window" +
                                  (dark ? "-dark" : "") + ".png");
    }
    // Later tests in this process expect the light theme.
    Theme::shared().setDark(false);
}

} // namespace
