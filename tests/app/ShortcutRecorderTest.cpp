#include "AppKeyFilter.h"
#include "CommandBus.h"
#include "Defaults.h"
#include "ShortcutRecorder.h"
#include "ShortcutStore.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

KeyCombo ctrl(const QString &key, bool shift = false)
{
    return KeyCombo{key, true, shift, false, false};
}

// A recorder in a window of the application, with the application's key
// filter installed, so every key press below goes the way a typed one does:
// through the desktop's key handling, Qt's shortcut lookup and the filter.
// The window also has a Ctrl+Q shortcut of its own, as a menu's Quit would,
// to see what gets past.
class ShortcutRecorderTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        shortcuts = std::make_unique<ShortcutStore>(Defaults::shared());
        filter.install();
        QQmlComponent component(&engine);
        component.setData("import QtQuick\n"
                          "Window { id: window; width: 200; height: 100; property int quits: 0\n"
                          "  Shortcut { sequence: \"Ctrl+Q\"; onActivated: window.quits += 1 } }",
                          QUrl());
        window.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(window) << component.errorString().toStdString();
        activate(window.get());
    }

    void TearDown() override
    {
        window.reset();
        Sandbox::TearDown();
    }

    static void activate(QWindow *each)
    {
        each->show();
        each->requestActivate();
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == each; }));
    }

    std::unique_ptr<ShortcutRecorder> recorderFor(const char *action)
    {
        auto recorder = std::make_unique<ShortcutRecorder>(*shortcuts);
        recorder->setActionName(action);
        return recorder;
    }

    void type(int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(window.get(), Qt::Key(key), modifiers);
    }

    int quits() const { return window->property("quits").toInt(); }

    std::unique_ptr<ShortcutStore> shortcuts;
    AppKeyFilter filter;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> window;
};

// A key without Ctrl or Super is refused and the recording goes on; the
// next one that forms a combination is stored and ends it.
TEST_F(ShortcutRecorderTest, KeepsRecordingUntilACombinationComes)
{
    auto recorder = recorderFor("stop");
    QSignalSpy started(&CommandBus::shared(), &CommandBus::recorderStarted);
    recorder->toggleRecording();
    EXPECT_TRUE(recorder->isRecording());
    EXPECT_EQ(recorder->label(), "Type shortcut\u2026");
    ASSERT_EQ(started.count(), 1);
    EXPECT_EQ(started.first().first(), QVariant(QString("stop")));

    type(Qt::Key_K);
    EXPECT_EQ(recorder->refusal(), "Include Ctrl or Super");
    EXPECT_TRUE(recorder->isRecording());
    type(Qt::Key_Left, Qt::ControlModifier);
    EXPECT_EQ(recorder->refusal(), "Include Ctrl or Super") << "arrows never form a combination";
    EXPECT_TRUE(recorder->isRecording());

    // Ctrl goes down before J: alone it is no attempt.
    QTest::keyPress(window.get(), Qt::Key_Control, Qt::ControlModifier);
    EXPECT_TRUE(recorder->isRecording());
    type(Qt::Key_J, Qt::ControlModifier);
    QTest::keyRelease(window.get(), Qt::Key_Control);
    EXPECT_FALSE(recorder->isRecording());
    EXPECT_EQ(recorder->refusal(), "");
    EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), ctrl("j"));
    EXPECT_EQ(recorder->label(), "Ctrl+J");
    EXPECT_FALSE(recorder->isDefault());
    EXPECT_EQ(recorder->resetToolTip(), "Reset to Ctrl+.");

    // Once it has stopped, keys are the window's again.
    type(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits(), 1);
}

// Keys that end a recording without a new combination, and what each
// leaves behind. A standard shortcut never reaches the window, so Ctrl+Q
// does not quit.
TEST_F(ShortcutRecorderTest, RefusesOrClearsOrCancels)
{
    struct Row
    {
        const char *name;
        int key;
        Qt::KeyboardModifiers modifiers;
        const char *refusal;
        std::optional<KeyCombo> stored;
        bool isDefault;
    };
    const Row rows[] = {
        {"Ctrl+Q is standard", Qt::Key_Q, Qt::ControlModifier, "Ctrl+Q is a standard Linux shortcut", ctrl("."),
         true},
        {"Ctrl+Backspace is standard", Qt::Key_Backspace, Qt::ControlModifier,
         "Ctrl+Backspace is a standard Linux shortcut", ctrl("."), true},
        {"Ctrl+Shift+3 arrives as a hash and is standard", Qt::Key_NumberSign,
         Qt::ControlModifier | Qt::ShiftModifier, "Ctrl+Shift+3 is a standard Linux shortcut", ctrl("."), true},
        {"Super+Space is standard", Qt::Key_Space, Qt::MetaModifier, "Super+Space is a standard Linux shortcut",
         ctrl("."), true},
        {"Backspace alone clears", Qt::Key_Backspace, Qt::NoModifier, "Include Ctrl or Super", std::nullopt, false},
        {"Esc cancels and keeps the refusal", Qt::Key_Escape, Qt::NoModifier, "Include Ctrl or Super", ctrl("."),
         true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        shortcuts->restoreDefaults();
        auto recorder = recorderFor("stop");
        recorder->toggleRecording();
        type(Qt::Key_A);
        type(row.key, row.modifiers);
        EXPECT_FALSE(recorder->isRecording());
        EXPECT_EQ(recorder->refusal(), row.refusal);
        EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), row.stored);
        EXPECT_EQ(recorder->isDefault(), row.isDefault);
        EXPECT_EQ(quits(), 0) << "no key got past the recorder";
    }
    EXPECT_EQ(recorderFor("stop")->label(), "Ctrl+.");
    shortcuts->set(std::nullopt, ShortcutAction::stop);
    EXPECT_EQ(recorderFor("stop")->label(), "None");
    EXPECT_FALSE(recorderFor("stop")->hasCombo());
}

// A combination another command has waits for an answer: Replace moves it,
// Cancel changes nothing.
TEST_F(ShortcutRecorderTest, AConflictWaitsForReplace)
{
    auto recorder = recorderFor("stop");
    recorder->toggleRecording();
    type(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(recorder->isRecording());
    ASSERT_TRUE(recorder->hasPending());
    EXPECT_EQ(recorder->pendingTitle(), "Use Ctrl+K for Stop?");
    EXPECT_EQ(recorder->pendingMessage(), "It's already used by Quick Open. Replacing clears that one.");
    EXPECT_TRUE(shortcuts->isDefault(ShortcutAction::stop)) << "nothing is stored before the answer";

    recorder->cancelPending();
    EXPECT_FALSE(recorder->hasPending());
    EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), ctrl("."));
    EXPECT_EQ(shortcuts->combo(ShortcutAction::quickOpen), ctrl("k"));

    // Shift+[ arrives as a brace and still finds Previous Tab.
    recorder->toggleRecording();
    type(Qt::Key_BraceLeft, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(recorder->hasPending());
    EXPECT_EQ(recorder->pendingTitle(), "Use Ctrl+Shift+[ for Stop?");
    recorder->replace();
    EXPECT_FALSE(recorder->hasPending());
    EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), ctrl("[", true));
    EXPECT_FALSE(shortcuts->combo(ShortcutAction::previousTab));
    EXPECT_FALSE(shortcuts->isDefault(ShortcutAction::previousTab));

    // Its own default again is an override all the same.
    auto quickOpen = recorderFor("quickOpen");
    quickOpen->toggleRecording();
    type(Qt::Key_K, Qt::ControlModifier);
    EXPECT_FALSE(quickOpen->hasPending());
    EXPECT_FALSE(quickOpen->isDefault());
    EXPECT_EQ(shortcuts->combo(ShortcutAction::quickOpen), ctrl("k"));
}

// One recorder at a time, and none once the focus goes to another window or
// the recorder is gone.
TEST_F(ShortcutRecorderTest, StopsWhenAnotherStartsOrTheFocusMoves)
{
    auto stop = recorderFor("stop");
    auto edit = recorderFor("edit");
    stop->toggleRecording();
    edit->toggleRecording();
    EXPECT_FALSE(stop->isRecording());
    EXPECT_TRUE(edit->isRecording());
    type(Qt::Key_U, Qt::ControlModifier);
    EXPECT_EQ(shortcuts->combo(ShortcutAction::edit), ctrl("u"));
    EXPECT_EQ(shortcuts->combo(ShortcutAction::stop), ctrl(".")) << "only the one recording took the key";

    // A start announced without a name stops a recording too.
    stop->toggleRecording();
    CommandBus::shared().post("Imlet.recorderStarted", 7);
    EXPECT_FALSE(stop->isRecording());
    stop->toggleRecording();
    CommandBus::shared().post("Imlet.recorderStarted", QString("stop"));
    EXPECT_TRUE(stop->isRecording()) << "its own start is ignored";
    stop->toggleRecording();
    EXPECT_FALSE(stop->isRecording()) << "a second press ends it";

    stop->toggleRecording();
    QWindow other;
    other.resize(100, 100);
    activate(&other);
    EXPECT_FALSE(stop->isRecording());
    activate(window.get());

    stop->toggleRecording();
    stop.reset();
    type(Qt::Key_Q, Qt::ControlModifier);
    EXPECT_EQ(quits(), 1) << "a recorder that is gone grabs nothing";
    EXPECT_FALSE(AppKeyFilter::isGrabbing());
}

} // namespace
