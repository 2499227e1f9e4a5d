/*
 * Checks how AppWindows makes, finds, shows and hides windows by name, what size the main window
 * is reset to, and which key asks for the application to be hidden. The window tests lend the
 * shared AppWindows a fresh engine and store and take them back at the end. The frame and key
 * tests call static functions and need no window, so they do without the fixture. Hiding is tested
 * in two halves: AppWindows does it, while the key filter merely emits a request that is counted
 * here.
 */
#include "AppWindows.h"

#include "AppKeyFilter.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class AppWindowsTest : public Sandbox
{
protected:
    // The store and engine must be handed over before a test asks for a window, since windows are
    // built from them.
    void SetUp() override
    {
        Sandbox::SetUp();
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
    }

    // AppWindows outlives the fixture, so it gives up both pointers before the members behind them
    // are destroyed.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        Sandbox::TearDown();
    }

    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
};

// The default is 1180 by 760. For the area below a top bar, 1920 by 1048 starting at y 32, the
// left edge is (1920 - 1180) / 2 = 370 and the top is 32 + (1048 - 760) / 2 = 176. An area of 1024
// by 640 cannot hold the default and is used whole.
TEST(AppWindowsFrame, ResetSizeIsTheDefaultCentredOrTheWholeFreeArea)
{
    struct Row {
        const char *what;
        QRect available;
        QRect expected;
    };
    const Row rows[] = {
        {"a screen larger than the default", QRect(0, 0, 1440, 875), QRect(130, 57, 1180, 760)},
        {"a screen smaller than the default", QRect(0, 0, 1024, 640), QRect(0, 0, 1024, 640)},
        {"a free area below a top bar", QRect(0, 32, 1920, 1048), QRect(370, 176, 1180, 760)},
        {"no screen at all", QRect(), QRect(0, 0, 0, 0)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QRect frame = AppWindows::resetFrame(row.available);
        EXPECT_EQ(frame.size(), row.expected.size());
        // The position is compared by its centre. An empty area has no meaningful centre, so that
        // row checks the size alone.
        if (!row.available.isEmpty()) {
            EXPECT_EQ(frame.center(), row.available.center());
        }
    }
}

// Each window is made once, when first shown, and known by its name.
TEST_F(AppWindowsTest, WindowsAreMadeOnceAndKnownByName)
{
    MessageCatcher catcher;
    // existing() looks a window up without making it, so it gives null until the first show.
    EXPECT_FALSE(AppWindows::shared().existing("settings"));
    AppWindows::shared().show("settings");
    QQuickWindow *settings = AppWindows::shared().existing("settings");
    ASSERT_TRUE(settings);
    EXPECT_TRUE(settings->isVisible());
    EXPECT_EQ(settings->objectName(), "settings");
    // Hiding keeps the window: the next show must bring back the same pointer, not build a second
    // one.
    settings->hide();
    AppWindows::shared().show("settings");
    EXPECT_EQ(AppWindows::shared().existing("settings"), settings);

    // window() makes the window if needed but leaves it hidden, unlike show().
    QQuickWindow *main = AppWindows::shared().window("main");
    ASSERT_TRUE(main);
    EXPECT_FALSE(main->isVisible()) << "made is not shown";
    EXPECT_TRUE(AppWindows::isMainWindow(main));
    QQuickWindow *shortcuts = AppWindows::shared().window("shortcuts");
    ASSERT_TRUE(shortcuts);
    EXPECT_EQ(shortcuts->title(), "Keyboard Shortcuts");
    // An unknown name gives null and, as the catcher's check below confirms, logs nothing.
    EXPECT_FALSE(AppWindows::shared().window("elsewhere"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Hiding the application hides the normal windows and leaves a popup or
// tool window (the hold's display, the tray panel) alone; the close button
// of the main window hides the application instead of closing.
TEST_F(AppWindowsTest, HidingTheApplicationLeavesToolWindowsAlone)
{
    AppWindows &windows = AppWindows::shared();
    windows.show("main");
    windows.show("settings");
    // Made directly and not through AppWindows, with the flags set before it is shown so that it
    // counts as a tool window from the start.
    QQuickWindow tool;
    tool.setFlags(Qt::Tool | Qt::FramelessWindowHint);
    tool.resize(100, 40);
    tool.show();
    QQuickWindow *main = windows.existing("main");
    QQuickWindow *settings = windows.existing("settings");

    windows.hideAll();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(settings->isVisible());
    EXPECT_TRUE(tool.isVisible());

    // Both windows are shown again so that closing the main one has a visible settings window to
    // take with it.
    windows.show("main");
    windows.show("settings");
    EXPECT_TRUE(main->isVisible());
    main->close();
    EXPECT_FALSE(main->isVisible());
    EXPECT_FALSE(settings->isVisible()) << "the close button hides the whole application";
    EXPECT_EQ(windows.existing("main"), main) << "the same window comes back";
}

TEST_F(AppWindowsTest, ResetWindowSizeCommandResizesTheMainWindow)
{
    AppWindows &windows = AppWindows::shared();
    // Connects the command to its slot for this test. Both ends are shared objects that outlive
    // it, so the connection stays, and UniqueConnection keeps a repeated run from adding a second
    // one.
    QObject::connect(&CommandBus::shared(), &CommandBus::resetWindowSize, &windows, &AppWindows::resetWindowSize,
                     Qt::UniqueConnection);
    windows.resetWindowSize(); // no main window yet: nothing happens
    windows.show("main");
    QQuickWindow *main = windows.existing("main");
    // A size other than the default, so that the command has something to change.
    main->resize(800, 600);
    CommandBus::shared().post("Imlet.resetWindowSize");
    const QRect expected = AppWindows::resetFrame(main->screen()->availableGeometry());
    // The platform may apply a new size later than the call, hence the wait.
    EXPECT_TRUE(waitUntil([&] { return main->size() == expected.size(); }));
}

// The modifiers must be exactly Ctrl; one more of any kind tested here makes it another key. The
// events are built by hand, as the function looks at nothing but the event.
TEST(AppKeyFilter, OnlyCtrlWAloneHides)
{
    struct Row {
        const char *what;
        int key;
        Qt::KeyboardModifiers modifiers;
        bool hides;
    };
    const Row rows[] = {
        {"Ctrl+W", Qt::Key_W, Qt::ControlModifier, true},
        {"Ctrl+Shift+W", Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier, false},
        {"Ctrl+Alt+W", Qt::Key_W, Qt::ControlModifier | Qt::AltModifier, false},
        {"Super+Ctrl+W", Qt::Key_W, Qt::ControlModifier | Qt::MetaModifier, false},
        {"W", Qt::Key_W, Qt::NoModifier, false},
        {"Ctrl+Q", Qt::Key_Q, Qt::ControlModifier, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QKeyEvent event(QEvent::KeyPress, row.key, row.modifiers);
        EXPECT_EQ(AppKeyFilter::isHideKey(event), row.hides);
    }
}

// Ctrl+W typed in the main window hides the application; typed in the
// settings window it is that window's own.
TEST_F(AppWindowsTest, CtrlWInTheMainWindowHidesTheApplication)
{
    AppWindows &windows = AppWindows::shared();
    // Made without a hold or hooks, which this key does not need. Nothing is connected to hide the
    // windows, so the main window stays open for the second key.
    AppKeyFilter filter;
    filter.install();
    int hides = 0;
    QObject::connect(&filter, &AppKeyFilter::hideRequested, [&] { ++hides; });

    windows.show("settings");
    QTest::keyClick(windows.existing("settings"), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hides, 0);

    windows.show("main");
    QTest::keyClick(windows.existing("main"), Qt::Key_W, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(hides, 0);
    QTest::keyClick(windows.existing("main"), Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(hides, 1);
}

} // namespace
