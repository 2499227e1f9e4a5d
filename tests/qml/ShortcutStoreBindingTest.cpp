/*
 * Runs a small QML window whose Action takes its shortcut and title from ShortcutStore, then
 * changes the store from C++ and presses real keys to see which ones still trigger the command.
 * The window counts the triggers in its stops property, so each step compares a running total. The
 * store is shared by the process, so the defaults are restored both before and after the test.
 */
#include "QmlEngineSetup.h"
#include "ShortcutStore.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A command carried the way the menus will carry it: its shortcut bound to
// the store's sequence for the action, its title to the store's title.
const char *const kMenuWindow = R"(
import QtQuick
import QtQuick.Controls
import Imlet
ApplicationWindow {
    id: window
    width: 200
    height: 100
    property int stops: 0
    Action {
        objectName: "stopAction"
        text: ShortcutStore.title("stop")
        shortcut: ShortcutStore.sequences.stop
        onTriggered: window.stops += 1
    }
}
)";

class ShortcutStoreBindingTest : public Sandbox
{
protected:
    void TearDown() override
    {
        ShortcutStore::shared().restoreDefaults();
        Sandbox::TearDown();
    }
};

// A changed shortcut works at once; a cleared one leaves the command without
// a key until it is reset.
TEST_F(ShortcutStoreBindingTest, AnActionFollowsTheStoredShortcut)
{
    ShortcutStore::shared().restoreDefaults();
    MessageCatcher catcher;
    QQmlEngine engine;
    setUpQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(kMenuWindow, QUrl());
    // create() hands the object to the caller. Being declared after the engine, the window is
    // destroyed before it.
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow *>(component.create()));
    ASSERT_TRUE(window) << component.errorString().toStdString();
    window->show();
    window->requestActivate();
    // Shortcuts are matched for the window that has focus, so keys sent earlier could be lost.
    ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window.get(); }));
    const auto stops = [&] { return window->property("stops").toInt(); };
    QObject *action = window->findChild<QObject *>("stopAction");
    ASSERT_TRUE(action);
    EXPECT_EQ(action->property("text").toString(), "Stop");

    QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(stops(), 1) << "the default, Ctrl+.";

    // The combination is Ctrl+Alt+J, as the second key press below shows. The old key is tried
    // first, to prove that the binding was replaced and not added to.
    ShortcutStore::shared().set(KeyCombo{"j", true, false, true}, ShortcutAction::stop);
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(stops(), 1) << "the old key is free again";
    QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    EXPECT_EQ(stops(), 2);

    // Clearing is not the same as resetting: the default must not come back either, so both former
    // keys are pressed and the count stays at 2.
    ShortcutStore::shared().set(std::nullopt, ShortcutAction::stop);
    QTest::keyClick(window.get(), Qt::Key_J, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(stops(), 2) << "cleared";

    // Resets this one action, after which the default key works again and the count reaches 3.
    ShortcutStore::shared().reset(ShortcutAction::stop);
    QTest::keyClick(window.get(), Qt::Key_Period, Qt::ControlModifier);
    EXPECT_EQ(stops(), 3);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
