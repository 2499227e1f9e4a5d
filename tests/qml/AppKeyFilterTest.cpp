/*
 * Sends synthetic key events to the real QML windows and checks what the application's key filter
 * makes of them: commands on the bus, beeps, the add sheet's state, or keys handed to a recorder.
 * The fixture builds store, engine, windows, hold and filter in that order, and a listener on the
 * command bus writes what is posted into a list the tests compare. AppWindows and CommandBus are
 * shared and outlive a test, so the fixture withdraws its own objects from them when it ends. Keys
 * go through the window that is sent them, so a test first settles which window and which item has
 * the focus.
 */
#include "AppKeyFilter.h"

#include "AppWindows.h"
#include "CommandBus.h"
#include "ContentViewState.h"
#include "HoldToQuit.h"
#include "QmlEngineSetup.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "support/ManualClock.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

class NoVisuals : public HoldToQuitVisuals
{
public:
    void begin(QWindow *) override {}
    void hideNotice() override {}
    void fadeBack() override {}
    void dismissNotice() override {}
    void restoreWindows() override {}
};

// The real main window over a registry of one imlet, with the application's
// filter installed as Imlet installs it. Commands posted are noted as
// "name object".
class AppKeyFilterTest : public Sandbox
{
protected:
    // A failed ASSERT leaves just this function, but googletest then skips the test body, so the
    // tests may use main and state without checking them again.
    void SetUp() override
    {
        Sandbox::SetUp();
        // Written before the store starts, so that the window comes up with one imlet already in
        // the registry.
        writeFile(QStringLiteral(".local/share/Imlet/projects.json"), R"({
  "version": 1,
  "projects": [
    {"id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "summary": "Counts things.",
     "source": "Codex", "projectPath": "~/tally", "launch": {"kind": "none", "target": ""},
     "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z"}
  ]
})");
        store = startedStore(registryPath());
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());

        // The timers come from the fixture's clock, which no test here moves, so a hold begun by a
        // key press is ended by the key's release.
        hold = std::make_unique<HoldToQuit>([] { return HoldToQuit::Outcome::quit; }, [this] { ++quits; }, visuals,
                                            clock.timers());
        AppKeyFilter::Hooks hooks;
        // Reads the flag at the moment the filter asks, so a test can change the answer after the
        // filter is installed.
        hooks.sessionsFocused = [this] { return sessionsFocused; };
        hooks.beep = [this] { ++beeps; };
        filter = std::make_unique<AppKeyFilter>(hold.get(), hooks);
        filter->install();
        // The filter is the connection's context object: once it is destroyed in TearDown, nothing
        // more is written to posted, though the bus lives on.
        QObject::connect(&CommandBus::shared(), &CommandBus::command, filter.get(),
                         [this](const QString &name, const QVariant &object) {
                             // A command without an object arrives with an invalid QVariant and is
                             // noted by its name alone; one with the number 1 becomes
                             // "Imlet.moveSelection 1".
                             posted << (object.isValid() ? name + ' ' + object.toString() : name);
                         });

        main = showWindow(QStringLiteral("main"));
        ASSERT_TRUE(main);
        state = main->findChild<ContentViewState *>();
        ASSERT_TRUE(state);
        // An open sheet would hold the focus and change what the keys do, so the test waits for
        // the window to present none.
        ASSERT_TRUE(waitUntil([&] { return state->presentation().isEmpty(); }));
        // The keys act on the window as a whole, with no field or list
        // taking them.
        main->contentItem()->forceActiveFocus();
    }

    // The filter goes first because it was given a bare pointer to hold, then AppWindows lets go
    // of the engine and store while both still exist. The messages are read after that, so a QML
    // warning logged on the way down fails the test too.
    void TearDown() override
    {
        filter.reset();
        AppWindows::shared().setUp(nullptr, nullptr);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    // Shows a window and waits until it has the keyboard focus. It returns null for a name
    // AppWindows has no window for, so callers check the result. A focus that never comes is noted
    // with EXPECT, since ASSERT cannot be used in a function that returns a value, and the window
    // is returned all the same.
    QQuickWindow *showWindow(const QString &name)
    {
        AppWindows::shared().show(name);
        QQuickWindow *window = AppWindows::shared().existing(name);
        if (!window)
            return nullptr;
        window->requestActivate();
        EXPECT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == window; }));
        return window;
    }

    // Members are destroyed from the last to the first. The order therefore matters: filter before
    // hold, hold before the visuals and clock it was made with, engine before store, and the
    // catcher after everything that may still log.
    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
    ManualClock clock;
    NoVisuals visuals;
    std::unique_ptr<HoldToQuit> hold;
    std::unique_ptr<AppKeyFilter> filter;
    // Not owned here: the window belongs to AppWindows, and state is a child found inside it.
    QQuickWindow *main = nullptr;
    ContentViewState *state = nullptr;
    bool sessionsFocused = false;
    int beeps = 0;
    int quits = 0;
    QStringList posted;
};

TEST_F(AppKeyFilterTest, MainWindowKeysPostTheirCommands)
{
    struct Row {
        const char *what;
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        bool sessions;
        // The whole of posted after one key click, so an empty list means the key posts nothing.
        QStringList expected;
    };
    const Row rows[] = {
        {"Enter opens the selection", Qt::Key_Return, Qt::NoModifier, false, {"Imlet.primaryOnSelection"}},
        {"the keypad's Enter too", Qt::Key_Enter, Qt::KeypadModifier, false, {"Imlet.primaryOnSelection"}},
        {"Ctrl+Backspace removes it", Qt::Key_Backspace, Qt::ControlModifier, false, {"Imlet.removeSelection"}},
        {"Down moves one on", Qt::Key_Down, Qt::NoModifier, false, {"Imlet.moveSelection 1"}},
        {"Up moves one back", Qt::Key_Up, Qt::NoModifier, false, {"Imlet.moveSelection -1"}},
        {"Shift counts as a modifier", Qt::Key_Down, Qt::ShiftModifier, false, {}},
        {"Ctrl+Enter is another key", Qt::Key_Return, Qt::ControlModifier, false, {}},
        {"Backspace alone removes nothing", Qt::Key_Backspace, Qt::NoModifier, false, {}},
        {"Ctrl+Shift+Backspace neither", Qt::Key_Backspace, Qt::ControlModifier | Qt::ShiftModifier, false, {}},
        {"the sessions list turns Up to sessions", Qt::Key_Up, Qt::NoModifier, true, {"Imlet.moveSessionSelection -1"}},
        {"and Enter", Qt::Key_Return, Qt::NoModifier, true, {"Imlet.primaryOnSession"}},
        {"and Ctrl+Backspace", Qt::Key_Backspace, Qt::ControlModifier, true, {"Imlet.removeSession"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Commands gather across rows, so the list is emptied before each click. A click is a
        // press and a release; comparing the full list also shows that the release posts no second
        // command.
        posted.clear();
        sessionsFocused = row.sessions;
        QTest::keyClick(main, row.key, row.modifiers);
        EXPECT_EQ(posted, row.expected);
    }
}

TEST_F(AppKeyFilterTest, FieldsListsAndOtherWindowsKeepTheirKeys)
{
    auto *field = main->findChild<QQuickItem *>(QStringLiteral("searchField"));
    ASSERT_TRUE(field);
    // The same Enter and Down post commands when the window's content item has the focus; moving
    // the focus to the field is what silences them.
    field->forceActiveFocus();
    QTest::keyClick(main, Qt::Key_Return);
    QTest::keyClick(main, Qt::Key_Down);
    EXPECT_TRUE(posted.isEmpty()) << "a field being edited takes Enter and the arrows";

    auto *rows = main->findChild<QQuickItem *>(QStringLiteral("sidebarRows"));
    ASSERT_TRUE(rows);
    // A focused list is a case between the two: it keeps the arrows for itself but leaves Enter to
    // the window.
    rows->forceActiveFocus();
    QTest::keyClick(main, Qt::Key_Down);
    EXPECT_TRUE(posted.isEmpty()) << "a list moves its own selection";
    QTest::keyClick(main, Qt::Key_Return);
    EXPECT_EQ(posted, QStringList{"Imlet.primaryOnSelection"}) << "but Enter is the window's";

    // The Enter above left its command in the list, which would hide whether the settings window
    // posts anything.
    posted.clear();
    QQuickWindow *settings = showWindow(QStringLiteral("settings"));
    ASSERT_TRUE(settings);
    QTest::keyClick(settings, Qt::Key_Backspace, Qt::ControlModifier);
    QTest::keyClick(settings, Qt::Key_Down);
    EXPECT_TRUE(posted.isEmpty()) << "only the main window's keys are routed";
}

TEST_F(AppKeyFilterTest, PastingOnTheWindowOpensTheAddSheetWithIt)
{
    // Stands in for the clipboard while this test runs; the text put into its copied list is what
    // Ctrl+V finds.
    RecordingClipboard clipboard;
    // Writing the page also creates the folder around it. The folder has to exist, because a path
    // to nothing is refused.
    writeFile(QStringLiteral("site/index.html"), "<p>hi</p>");
    const QString folder = QDir::home().filePath(QStringLiteral("site"));
    struct Row {
        const char *what;
        QString pasted;
        // An empty URL marks text that must be refused with a beep.
        QUrl expected;
    };
    // The relative path "site" is refused although a folder of that name lies in the home folder.
    // The address with its scheme in capitals is expected in lower case, as QUrl normalises
    // schemes.
    const Row rows[] = {
        {"a folder's path", folder, QUrl::fromLocalFile(folder)},
        {"a path with a line break after it", folder + "\n", QUrl::fromLocalFile(folder)},
        {"a path in the home folder's short form", QStringLiteral("~/site"), QUrl::fromLocalFile(folder)},
        {"a web address", QStringLiteral("https://example.com/app"), QUrl(QStringLiteral("https://example.com/app"))},
        {"a scheme in capitals", QStringLiteral("HTTP://example.com/"), QUrl(QStringLiteral("http://example.com/"))},
        {"a relative path", QStringLiteral("site"), QUrl()},
        {"a path to nothing", QDir::home().filePath(QStringLiteral("gone")), QUrl()},
        {"another scheme", QStringLiteral("ftp://example.com/"), QUrl()},
        {"nothing at all", QString(), QUrl()},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        clipboard.copied = QStringList{row.pasted};
        beeps = 0;
        // The sheet of the row before hands the focus back once it is gone.
        ASSERT_TRUE(waitUntil([&] {
            // Asked for again on each turn of the wait, since a popup on its way out may still
            // take the focus after the first request.
            main->contentItem()->forceActiveFocus();
            return !main->activeFocusItem()->inherits("QQuickPopupItem");
        }));
        QTest::keyClick(main, Qt::Key_V, Qt::ControlModifier);
        // On a refusal no sheet opens and one beep sounds, so there is nothing to close and the
        // loop moves on.
        if (row.expected.isEmpty()) {
            EXPECT_EQ(state->presentation(), QString());
            EXPECT_EQ(beeps, 1);
            continue;
        }
        EXPECT_EQ(state->presentation(), QStringLiteral("add"));
        EXPECT_EQ(state->droppedURL().toString(), row.expected.toString());
        EXPECT_EQ(beeps, 0);
        // Closed as its Cancel closes it.
        QObject *sheet = main->findChild<QObject *>(QStringLiteral("sheetHost"));
        ASSERT_TRUE(sheet);
        // Called by name because close belongs to the QML object. Both conditions are waited for:
        // the next row may expect an empty presentation, and a sheet still visible would keep the
        // focus.
        QMetaObject::invokeMethod(sheet, "close");
        ASSERT_TRUE(waitUntil([&] { return state->presentation().isEmpty() && !sheet->property("visible").toBool(); }));
    }
}

// The filter's order: the hold of Ctrl+Q, the main window, the recorder,
// quick open. Quick open only gets what the others leave.
TEST_F(AppKeyFilterTest, EachKeyGoesToTheFirstThatTakesIt)
{
    // The listener notes this command as well, which is why posted holds exactly this one entry
    // after the Down key.
    CommandBus::shared().post(QStringLiteral("Imlet.quickOpen"));
    auto *quickOpen = main->findChild<QuickOpenModel *>();
    ASSERT_TRUE(quickOpen);
    ASSERT_TRUE(waitUntil([&] { return quickOpen->isShown(); }));
    QTest::keyClick(main, Qt::Key_Down);
    EXPECT_EQ(posted, QStringList{"Imlet.quickOpen"}) << "the window's keys stand still while quick open is shown";

    // Serves as the grabber's identity: the same object that took the keys must be named to give
    // them back.
    QObject recorder;
    QList<int> recorded;
    AppKeyFilter::setKeyGrabber(&recorder, [&](const QKeyEvent &event) { recorded << event.key(); });
    QTest::keyClick(main, Qt::Key_Escape);
    EXPECT_EQ(recorded, QList<int>{Qt::Key_Escape});
    EXPECT_TRUE(quickOpen->isShown()) << "a key the recorder holds never reaches quick open";

    // Press and release are sent apart so that the hold can be looked at while the key is down.
    // The release then ends it.
    QTest::keyPress(main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_TRUE(hold->isHolding()) << "the hold comes before the recorder";
    EXPECT_FALSE(recorded.contains(Qt::Key_Q));
    QTest::keyRelease(main, Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(hold->isHolding());

    // The grabber is set through a static function and its lambda writes to the local list, so it
    // is released before either local goes out of scope.
    AppKeyFilter::releaseKeyGrabber(&recorder);
    QTest::keyClick(main, Qt::Key_Escape);
    EXPECT_FALSE(quickOpen->isShown()) << "with the recorder done, quick open gets its keys again";

}

} // namespace
