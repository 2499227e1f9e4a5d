/*
 * Drives the QML sheet for adding an imlet, first alone in an item host and then inside the
 * application's main window. Tests in the first fixture send clicks, keys, drops and folders to
 * the sheet, move a manual clock forward to leave the reading step, and read the outcome from
 * named items, the state object and the store. The second fixture sets up the QML engine and looks
 * for the sheet in the window's item tree; it has no manual clock, so it waits in real time. Both
 * change the process-wide Theme and put it back in their teardown.
 */
#include "AddImletSheetState.h"
#include "AppKeyFilter.h"
#include "AppWindows.h"
#include "Clipboard.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/ManualClock.h"
#include "support/RecordingClipboard.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// The sheet as the main window hosts it, over a real store and real
// project folders; detection runs on the thread pool as in the app.
class AddImletSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        store = std::make_unique<RegistryStore>(registryPath());
        store->load();
        content.setStore(store.get());
        host = std::make_unique<ItemHost>(QSize(560, 500));
    }
    void TearDown() override
    {
        // The host goes first because the sheet in it refers to the store and to content. Messages
        // logged while the items are destroyed are then still seen by the check below.
        host.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        store.reset();
        Sandbox::TearDown();
    }

    // Sets sheet and sheetState, which the other helpers use without a null check, so a test calls
    // this first. The checks are EXPECT because gtest's ASSERT macros only work in functions
    // returning void; the null result lets the caller stop with ASSERT_TRUE(openSheet()).
    QQuickItem *openSheet()
    {
        sheet = host->add(QStringLiteral("app/AddImletSheet.qml"),
                          {{"store", QVariant::fromValue(store.get())}, {"state", QVariant::fromValue(&content)}});
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        if (!sheet)
            return nullptr;
        sheetState = sheet->property("sheetState").value<AddImletSheetState *>();
        EXPECT_TRUE(sheetState);
        // Timers come from the manual clock from here on, so this has to happen before anything is
        // loaded. A later advance(10s) then costs no real waiting.
        sheetState->setTimerMaker(clock.timers());
        return sheet;
    }

    // The item of that name on the step shown now.
    QQuickItem *shown(const QString &name)
    {
        host->grab();
        // More than one item may carry the name, so the first one on show wins. Opacity is tested
        // as well because Qt Quick still reports a fully transparent item as visible.
        for (QQuickItem *item : itemsNamed(sheet, name))
            if (item->isVisible() && item->opacity() > 0)
                return item;
        return nullptr;
    }
    QString textOf(const QString &name)
    {
        QQuickItem *item = shown(name);
        // A missing item yields a text such as "<no stepTitle>", so a failed comparison names it,
        // and a check against "" passes only if the item is there and empty.
        return item ? item->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    void click(const QString &name)
    {
        QQuickItem *item = shown(name);
        // A failed ASSERT leaves only this helper; the test that called it carries on.
        ASSERT_TRUE(item) << name.toStdString();
        // The click goes to the window at the item's centre in scene coordinates, so it takes the
        // normal route through the scene and does not call the item directly.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&host->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    // Keys go to whatever has the focus, so focus the field first. toLatin1() gives 0 for
    // characters outside Latin-1, so keep the text to plain letters.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&host->window(), c.toLatin1());
    }

    // A Vite project with a README line and a git branch.
    QString nodeProject()
    {
        writeFile("work/weather-board/package.json",
                  R"({"name": "weather-board", "scripts": {"dev": "vite"}, "dependencies": {"vite": "5"}})");
        writeFile("work/weather-board/README.md", "# Weather board\n\nA wall display of the week's weather.\n");
        writeFile("work/weather-board/.git/HEAD", "ref: refs/heads/main\n");
        return path("work/weather-board");
    }

    // Needs an open sheet. It returns once the state reports the reading step; the caller then
    // advances the clock to move on.
    void readFolder(const QString &folder)
    {
        sheetState->loadURL(QUrl::fromLocalFile(folder));
        ASSERT_TRUE(waitUntil([&] { return sheetState->step() == "reading"; }));
    }

    // Declared first, so it is built before the other members and destroyed after them.
    MessageCatcher catcher;
    ManualClock clock;
    std::unique_ptr<RegistryStore> store;
    ContentViewState content;
    std::unique_ptr<ItemHost> host;
    // Plain pointers, valid only as long as the host they were loaded into. Screenshots replaces
    // the host and calls openSheet() again to renew them.
    QQuickItem *sheet = nullptr;
    AddImletSheetState *sheetState = nullptr;
};

TEST_F(AddImletSheetTest, ADroppedProjectIsReadReviewedAndAdded)
{
    ASSERT_TRUE(openSheet());
    // The string form of the signal is needed because QQuickItem, the static type here, has no
    // done signal to point to.
    QSignalSpy done(sheet, SIGNAL(done()));
    EXPECT_EQ(textOf("stepTitle"), "Add an imlet");
    // The height follows the step: 420 here, 440 once a paste error shows, 500 in review.
    EXPECT_EQ(sheet->implicitHeight(), 420);

    readFolder(nodeProject());
    EXPECT_EQ(textOf("stepTitle"), "Reading…");
    EXPECT_EQ(textOf("stepSubtitle"), "~/work/weather-board");
    clock.advance(10s);
    ASSERT_EQ(sheetState->step(), "review");
    EXPECT_EQ(sheet->implicitHeight(), 500);
    // The first line installs packages only when node_modules is absent; the second comes from the
    // "dev" script that nodeProject() writes.
    EXPECT_EQ(textOf("commandField"), "[ -d node_modules ] || npm install\nnpm run dev");
    EXPECT_EQ(textOf("scriptCaption"), "Imlet will add “Start Weather Board.command” to the project folder, so you "
                                       "can review or edit it later.")
        << "the name detection gives decides the caption";

    // Typing a name of spaces only takes "Add Imlet" away.
    QQuickItem *name = shown("nameField");
    ASSERT_TRUE(name);
    name->forceActiveFocus();
    // Select All makes the space replace the detected name. "Board" is then typed after that
    // space, giving " Board" in the state, while the store ends up with "Board".
    QTest::keySequence(&host->window(), QKeySequence::SelectAll);
    QTest::keyClick(&host->window(), Qt::Key_Space);
    EXPECT_FALSE(shown("addButton")->isEnabled());
    type("Board");
    EXPECT_EQ(sheetState->name(), " Board");
    EXPECT_TRUE(shown("addButton")->isEnabled());

    click("addButton");
    EXPECT_EQ(done.count(), 1);
    ASSERT_EQ(store->projects().size(), 1);
    EXPECT_EQ(store->projects().first().name, "Board");
    // Looks at the file on disk, so a stored path without a runnable script behind it fails.
    EXPECT_TRUE(QFileInfo(store->projects().first().launch.target).isExecutable());
}

TEST_F(AddImletSheetTest, AnUnclearProjectOffersTheWaysOn)
{
    writeFile("work/scraper/scrape.py", "print('hi')\n");
    writeFile("work/scraper/util.py", "\n");
    ASSERT_TRUE(openSheet());
    readFolder(path("work/scraper"));
    clock.advance(10s);
    ASSERT_EQ(sheetState->step(), "unclear");
    EXPECT_EQ(textOf("stepTitle"), "How does Scraper start?");
    EXPECT_EQ(textOf("stepSubtitle"), "We found Python files but no clear start command.");
    EXPECT_TRUE(shown("tellUsRow"));
    EXPECT_TRUE(shown("askRowClaude"));
    EXPECT_TRUE(shown("askRowCodex"));

    click("addWithoutStartingButton");
    EXPECT_EQ(sheetState->step(), "review");
    EXPECT_EQ(textOf("launchValue"), "") << "launch none shows no target";
}

TEST_F(AddImletSheetTest, ALinkWithoutALinkOpensTheEntryStep)
{
    ASSERT_TRUE(openSheet());
    // A well-formed URL with a scheme other than the web's: the sheet reports an error instead of
    // starting to read.
    sheetState->handleDrop({QUrl("mailto:a@example.com")}, {});
    EXPECT_EQ(textOf("pasteError"), "That isn't a web link.");
    EXPECT_EQ(sheet->implicitHeight(), 440);

    sheetState->changeLink();
    QQuickItem *field = shown("linkField");
    ASSERT_TRUE(field);
    EXPECT_FALSE(shown("continueButton")->isEnabled());
    field->forceActiveFocus();
    type("example.com/docs");
    EXPECT_TRUE(shown("continueButton")->isEnabled());
    QTest::keyClick(&host->window(), Qt::Key_Return);
    // Lets events already queued by the key press run before the polling starts.
    QTest::qWait(0);
    ASSERT_TRUE(waitUntil([&] { return sheetState->step() == "reading"; }));
    // Only the host of "example.com/docs" is shown while reading.
    EXPECT_EQ(textOf("stepSubtitle"), "example.com");
    clock.advance(10s);
    EXPECT_EQ(sheetState->step(), "review");
    EXPECT_TRUE(shown("changeLinkButton"));
}

// Pictures of the drop, reading and review steps in both appearances, for
// a person to look at; nothing is checked but that they draw.
TEST_F(AddImletSheetTest, Screenshots)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "set IMLET_SCREENSHOT_DIR to take the pictures";
    const QString folder = nodeProject();
    writeFile("work/own-script/serve.command", "#!/bin/bash\ncd \"$(dirname \"$0\")\"\npython3 -m http.server 8000\n",
              0755);
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        // A new host for each appearance, built after the theme is set, so every picture starts
        // from a fresh sheet on the drop step.
        host = std::make_unique<ItemHost>(QSize(560, 500));
        ASSERT_TRUE(openSheet());
        const QString look = dark ? "-dark" : "-light";
        host->saveScreenshot("add-drop" + look + ".png");
        readFolder(folder);
        // Half a second is short enough to stay on the reading step; the ten seconds below go past
        // it.
        clock.advance(500ms);
        host->saveScreenshot("add-reading" + look + ".png");
        clock.advance(10s);
        host->saveScreenshot("add-review" + look + ".png");
        sheetState->backFromReview();
        readFolder(path("work/own-script"));
        clock.advance(10s);
        host->saveScreenshot("add-review-adopted" + look + ".png");
        sheetState->backFromReview();
        writeFile("work/scraper/scrape.py", "print('hi')\n");
        readFolder(path("work/scraper"));
        clock.advance(10s);
        host->saveScreenshot("add-unclear" + look + ".png");
        sheetState->ask("Codex");
        host->saveScreenshot("add-unavailable" + look + ".png");
    }
}

// The main window opens the sheet for a link pasted on it and for "New
// Imlet"; Escape on the drop step closes it, and a link pasted while a
// text field has the focus is the field's.
class AddImletSheetInWindowTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        store = std::make_unique<RegistryStore>(registryPath());
        store->load();
    }
    void TearDown() override
    {
        // AppWindows outlives the test and holds pointers to the engine and the store, so both are
        // cleared before the store is reset and the engine member is destroyed.
        AppWindows::shared().setUp(nullptr, nullptr);
        Theme::shared().setReduceMotion(false);
        store.reset();
        Sandbox::TearDown();
    }

    QQuickWindow *openWindow()
    {
        Defaults::shared().setValue("didShowFirstRun", true);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        QQuickWindow *window = AppWindows::shared().existing("main");
        // A null window skips the wait and is returned as it is, for the caller's ASSERT to stop
        // on.
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }

    // Searches afresh on each call, since the sheet comes and goes with the presentation. Null
    // means no sheet is on show, which the Escape test waits for.
    static QQuickItem *sheetIn(QQuickWindow *window)
    {
        for (QQuickItem *item : itemsNamed(window->contentItem(), "addImletSheet"))
            if (item->isVisible())
                return item;
        return nullptr;
    }

    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
};

TEST_F(AddImletSheetInWindowTest, APastedLinkOpensTheSheetReadingIt)
{
    RecordingClipboard clipboard;
    // Ctrl+V on the window is the application's key filter's, as in Imlet.
    AppKeyFilter keys;
    // The filter must be in place before the first Ctrl+V is sent.
    keys.install();
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window);
    auto *content = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(content);

    clipboard.setPlainText("two words");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(content->presentation(), "") << "text that is no link opens nothing";

    clipboard.setPlainText("example.com/docs");
    QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return sheetIn(window) != nullptr; }));
    auto *state = sheetIn(window)->property("sheetState").value<AddImletSheetState *>();
    ASSERT_TRUE(state);
    // The state's own timers run here, so the reading step passes in real time.
    ASSERT_TRUE(waitUntil([&] { return state->step() == "review"; }));
    // The pasted text had no scheme; "example.com/docs" has become an https address.
    EXPECT_EQ(state->launchValue(), "https://example.com/docs");

    ASSERT_TRUE(state->add()) << store->errorMessage().toStdString();
    ASSERT_TRUE(waitUntil([&] { return content->presentation().isEmpty(); }));
    ASSERT_EQ(store->projects().size(), 1);
    EXPECT_EQ(store->selectedID(), store->projects().first().id) << "the new imlet is selected";
}

TEST_F(AddImletSheetInWindowTest, EscapeOnTheDropStepClosesTheSheet)
{
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window);
    auto *content = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(content);
    content->beginAdd();
    EXPECT_EQ(content->presentation(), "add");
    // The presentation changes at once, but the sheet item may appear later, hence the wait.
    ASSERT_TRUE(waitUntil([&] { return sheetIn(window) != nullptr; }));
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // This pause happens only when pictures are asked for; a normal run skips the block.
        QTest::qWait(300);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + "/add-in-window.png");
    }
    QTest::keyClick(window, Qt::Key_Escape);
    // Waits for both, as the state may empty before the item is gone from view.
    EXPECT_TRUE(waitUntil([&] { return content->presentation().isEmpty() && !sheetIn(window); }));
}

}
