/*
 * Drives the shortcuts tab of the settings window with mouse and key events and checks both what
 * the tab shows and what ShortcutStore holds. SetUp hands a started store and a QML engine to
 * AppWindows, installs the key filter and opens the window; the tests then find items by object
 * name, click them and type into the window. ShortcutStore, Defaults, Theme and AppWindows are
 * shared by the whole process, so TearDown restores the shortcuts and detaches the windows again.
 * Results that may arrive a few turns later are polled with waitUntil.
 */
#include "AppKeyFilter.h"
#include "AppWindows.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "ShortcutStore.h"
#include "Theme.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QCoreApplication>
#include <QTest>

#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Only the first flag is set, and the key is given in lower case: ctrl("k") equals what the store
// holds once Ctrl+K has been recorded.
KeyCombo ctrl(const QString &key)
{
    return KeyCombo{key, true, false, false, false};
}

// The settings window opened on its shortcuts tab, with the application's
// key filter installed; keys are typed into the window.
class ShortcutsSettingsTabTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        ShortcutStore::shared().restoreDefaults();
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        filter.install();
        // The tab is chosen through the stored setting before the window is shown, so the tests
        // need no click to reach it.
        Defaults::shared().setValue("settingsTab", "shortcuts");
        AppWindows::shared().show("settings");
        window = AppWindows::shared().existing("settings");
        // A fatal failure here keeps the test body from running, so the tests may use window
        // without checking it for null.
        ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        window->requestActivate();
        // The result is not asserted: a platform that never makes the window the focus window
        // costs only the wait.
        waitUntil([&] { return QGuiApplication::focusWindow() == window; });
    }

    void TearDown() override
    {
        // The engine and the store belong to this fixture and are destroyed after TearDown, so
        // null replaces both pointers while the objects still exist.
        AppWindows::shared().setUp(nullptr, nullptr);
        ShortcutStore::shared().restoreDefaults();
        Sandbox::TearDown();
    }

    QQuickItem *item(const QString &name) const
    {
        // Gives null when nothing has the name, and the first match when several items do.
        return itemsNamed(window->contentItem(), name).value(0);
    }

    // Clicks the middle of the item, scrolling the list to it first, as the
    // user would.
    void click(const QString &name)
    {
        QQuickItem *target = item(name);
        ASSERT_TRUE(target) << name.toStdString();
        scrollTo(target);
        // The point is worked out after the scrolling, because scrolling moves the target within
        // the scene.
        QTest::mouseClick(window, Qt::LeftButton, {},
                          target->mapToScene(QPointF(target->width() / 2, target->height() / 2)).toPoint());
    }

    // Does nothing when the page is absent or the target lies outside its flickable, so click
    // works for items that do not scroll as well.
    void scrollTo(QQuickItem *target)
    {
        QQuickItem *page = item("shortcutsPage");
        auto *flickable = page ? page->property("contentItem").value<QQuickItem *>() : nullptr;
        if (!flickable || !flickable->isAncestorOf(target))
            return;
        auto *content = flickable->property("contentItem").value<QQuickItem *>();
        // Measured against the content, the position does not depend on how far the list is
        // scrolled already.
        const qreal y = target->mapToItem(content, QPointF(0, 0)).y();
        // Keeps the offset within the content: with 1000 of content in a view of 400 the most is
        // 600, so a target at 900 asks for 700 and gets 600, and one at 100 asks for -100 and gets
        // 0. The max keeps the upper bound from going below zero, which std::clamp needs, when the
        // content is shorter than the view.
        const qreal most = std::max(0.0, flickable->property("contentHeight").toReal() - flickable->height());
        flickable->setProperty("contentY", std::clamp(y - flickable->height() / 2, 0.0, most));
        QCoreApplication::processEvents();
    }

    // What a record button says.
    QString label(const QString &action) const
    {
        QQuickItem *button = item("record-" + action);
        // A missing button gives a text to compare, so the expectation fails readably instead of
        // following a null pointer.
        if (!button)
            return "(no button)";
        return button->property("contentItem").value<QQuickItem *>()->property("text").toString();
    }

    bool shown(const QString &name) const
    {
        QQuickItem *found = item(name);
        // An item hidden through one of its parents counts as not shown, and so does one that does
        // not exist.
        return found && found->isVisible();
    }

    // The question a recorder asks; a popup is no item, it belongs to the
    // item that declares it.
    QObject *conflict(const QString &action) const
    {
        const QString name = "conflict-" + action;
        // Walks the visual tree depth first and asks each item for its direct QObject children
        // only, because childItems never lists a popup. It is a std::function so that the lambda
        // can call itself.
        std::function<QObject *(QQuickItem *)> search = [&](QQuickItem *under) -> QObject * {
            if (QObject *found = under->findChild<QObject *>(name, Qt::FindDirectChildrenOnly))
                return found;
            for (QQuickItem *child : under->childItems()) {
                if (QObject *found = search(child))
                    return found;
            }
            return nullptr;
        };
        return search(window->contentItem());
    }

    void screenshot(const QString &name)
    {
        // The directory comes from the environment and has to be set; Pictures skips itself before
        // it gets here otherwise.
        window->grabWindow().save(QString::fromLocal8Bit(qgetenv("IMLET_SCREENSHOT_DIR")) + "/" + name + ".png");
    }

    // Members are destroyed in reverse order, so the filter and the engine go before the store
    // that the engine's windows were given.
    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
    AppKeyFilter filter;
    // Borrowed from AppWindows, not owned here.
    QQuickWindow *window = nullptr;
};

// Recording Ctrl+K for Stop while Quick Open has it asks first; Replace
// leaves Quick Open with none and a way back; Restore Defaults takes every
// change away.
TEST_F(ShortcutsSettingsTabTest, RecordsReplacesAndRestores)
{
    MessageCatcher catcher;
    ASSERT_TRUE(shown("shortcutsPage"));
    EXPECT_EQ(label("stop"), "Ctrl+.");
    EXPECT_FALSE(shown("reset-stop"));

    click("record-stop");
    EXPECT_EQ(label("stop"), "Type shortcut\u2026");
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    // The pointer is kept past the answer, to see the same dialog close.
    QObject *dialog = conflict("stop");
    ASSERT_TRUE(dialog);
    EXPECT_TRUE(waitUntil([&] { return dialog->property("opened").toBool(); }));
    EXPECT_EQ(dialog->property("title").toString(), "Use Ctrl+K for Stop?");
    EXPECT_EQ(label("stop"), "Ctrl+.") << "nothing is stored before the answer";

    click("replace");
    EXPECT_TRUE(waitUntil([&] { return !dialog->property("visible").toBool(); }));
    EXPECT_EQ(label("stop"), "Ctrl+K");
    EXPECT_EQ(label("quickOpen"), "None");
    EXPECT_TRUE(shown("reset-quickOpen"));
    EXPECT_TRUE(shown("reset-stop"));
    // A cleared shortcut is an empty optional in the store. It differs from the default Ctrl+K,
    // which is why Quick Open has a reset button too.
    EXPECT_FALSE(ShortcutStore::shared().combo(ShortcutAction::quickOpen));

    // Cancel stores nothing.
    click("record-quickOpen");
    // Stop holds Ctrl+K by now, so even Quick Open's own default raises the question.
    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    EXPECT_TRUE(waitUntil([&] { return conflict("quickOpen")->property("opened").toBool(); }));
    click("cancel");
    EXPECT_TRUE(waitUntil([&] { return !conflict("quickOpen")->property("visible").toBool(); }));
    EXPECT_EQ(label("quickOpen"), "None");
    EXPECT_EQ(ShortcutStore::shared().combo(ShortcutAction::stop), ctrl("k"));

    // A refusal shows beside the button until the next recording starts.
    click("record-edit");
    QTest::keyClick(window, Qt::Key_K);
    EXPECT_TRUE(waitUntil([&] { return shown("refusal-edit"); }));
    QTest::keyClick(window, Qt::Key_Escape);
    EXPECT_EQ(label("edit"), "Ctrl+I");

    click("restoreDefaults");
    EXPECT_EQ(label("stop"), "Ctrl+.");
    EXPECT_EQ(label("quickOpen"), "Ctrl+K");
    EXPECT_FALSE(shown("reset-stop"));
    EXPECT_FALSE(shown("reset-quickOpen"));
    // Any message caught since the start of the test, a QML warning for example, fails it.
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Off screen, a recorder stops: another tab, and then the keys are the
// window's own again.
TEST_F(ShortcutsSettingsTabTest, AnotherTabStopsTheRecording)
{
    click("record-restart");
    EXPECT_EQ(label("restart"), "Type shortcut\u2026");
    // The tab changes through the setting alone, so no click takes part in stopping the recorder.
    Defaults::shared().setValue("settingsTab", "general");
    EXPECT_TRUE(waitUntil([&] { return !shown("shortcutsPage"); }));
    EXPECT_FALSE(AppKeyFilter::isGrabbing());
    // If the recorder were still grabbing keys, this would make Restart Ctrl+J; it has to stay
    // Ctrl+R.
    QTest::keyClick(window, Qt::Key_J, Qt::ControlModifier);
    EXPECT_EQ(ShortcutStore::shared().combo(ShortcutAction::restart), ctrl("r"));
}

// Pictures to look at: a changed and a cleared shortcut with their reset
// buttons, a refusal, and the conflict question, light and dark.
TEST_F(ShortcutsSettingsTabTest, Pictures)
{
    if (qgetenv("IMLET_SCREENSHOT_DIR").isEmpty())
        GTEST_SKIP() << "pictures only";
    ShortcutStore::shared().set(KeyCombo{"j", true, false, true, false}, ShortcutAction::showGallery);
    ShortcutStore::shared().set(std::nullopt, ShortcutAction::previousTab);
    // Each pass leaves by Escape and Cancel, so nothing is stored and the dark pictures show the
    // same shortcuts as the light ones.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        const QString suffix = dark ? "-dark" : "";
        click("record-quickOpen");
        QTest::keyClick(window, Qt::Key_K);
        ASSERT_TRUE(waitUntil([&] { return shown("refusal-quickOpen"); }));
        QTest::qWait(100);
        screenshot("settings-shortcuts" + suffix);
        QTest::keyClick(window, Qt::Key_Escape);

        click("record-stop");
        QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
        ASSERT_TRUE(waitUntil([&] { return conflict("stop")->property("opened").toBool(); }));
        QTest::qWait(100);
        screenshot("settings-shortcuts-conflict" + suffix);
        click("cancel");
        ASSERT_TRUE(waitUntil([&] { return !conflict("stop")->property("visible").toBool(); }));

        // The end of the list, with its hint and Restore Defaults.
        scrollTo(item("restoreDefaults"));
        QTest::qWait(100);
        screenshot("settings-shortcuts-end" + suffix);
        scrollTo(item("record-quickOpen"));
    }
    // The theme is shared by the process, so a later test would otherwise start dark.
    Theme::shared().setDark(false);
}

} // namespace
