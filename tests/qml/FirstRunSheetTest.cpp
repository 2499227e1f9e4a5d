/*
 * Loads the first-run sheet in real windows and checks what its Continue button leaves on disk and
 * in the window's state. The tests prepare a sandboxed tools folder first, since the sheet's rows
 * depend on which tool folders exist there, and then call sheet(), which makes the shared window
 * at its first use. One test goes through AppWindows instead, to follow the step from the welcome
 * to the add sheet, and the last one only takes pictures. The store and state are shared by the
 * fixture and its window, so the window has to be closed before they go.
 */
#include "AITools.h"
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "FirstRunSheetState.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// Built from a path fixed at compile time, so the skill comes from the source tree and not from an
// installed copy.
const QString kSkillCopies = QStringLiteral(IMLET_SOURCE_DIR "/share/imlet/Skills");

// isVisible() on a Qt Quick item also takes its parents into account, so an item under a hidden
// parent is left out even if its own flag is set.
QList<QQuickItem *> visibleNamed(QQuickItem *root, const QString &name)
{
    QList<QQuickItem *> found;
    for (QQuickItem *item : itemsNamed(root, name)) {
        if (item->isVisible())
            found << item;
    }
    return found;
}

// The tools are looked for where IMLET_TOOLS_HOME points, with Imlet's own
// copy of the skill, as a user's launch environment would say.
class FirstRunSheetTest : public Sandbox
{
protected:
    // The variables can only be set once the sandbox exists, because toolsHome() is a path inside
    // it, and they are in place before the store starts or a sheet loads. The registry is written
    // empty, which is what makes this a first run.
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv("IMLET_TOOLS_HOME", QFile::encodeName(toolsHome()));
        qputenv("IMLET_SKILLS_DIR", QFile::encodeName(kSkillCopies));
        QDir().mkpath(toolsHome());
        writeRegistry({});
        store = startedStore(registryPath());
        state.setStore(store.get());
    }
    // The window closes first because its items hold raw pointers to the store and state. Messages
    // are read after that, so warnings printed while the items are destroyed count too. The theme
    // and the environment outlive a test and are put back for the next one.
    void TearDown() override
    {
        host.reset();
        Theme::shared().setDark(false);
        qunsetenv("IMLET_TOOLS_HOME");
        qunsetenv("IMLET_SKILLS_DIR");
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QString toolsHome() const { return path("tools"); }

    // May be called repeatedly in one test, as later calls reuse the window. It returns null after
    // recording a failure, so callers assert on the result before using it.
    QQuickItem *sheet()
    {
        if (!host)
            host = std::make_unique<ItemHost>(QSize(460, 620));
        QQuickItem *item = host->add(QStringLiteral("app/FirstRunSheet.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"state", QVariant::fromValue(&state)}});
        EXPECT_TRUE(item) << host->errors().join('\n').toStdString();
        if (item) {
            // The order matters: the width is set, a grab lets the layout settle at that width,
            // and only then is the implicit height read, since wrapped text changes it.
            item->setWidth(item->implicitWidth());
            host->grab();
            item->setHeight(item->implicitHeight());
        }
        return item;
    }

    // Fits the item and the window to the content as it is now, which may have changed since
    // sheet() measured it, then gives the resize time to take effect before saving.
    void screenshot(QQuickItem *view, const QString &name)
    {
        host->grab();
        view->setHeight(view->implicitHeight());
        host->window().resize(int(view->implicitWidth()), int(view->implicitHeight()));
        QTest::qWait(200);
        host->saveScreenshot(name);
    }

    // Members are destroyed from the last to the first, so the window goes before the state and
    // store, and the catcher outlasts them all.
    MessageCatcher catcher;
    std::unique_ptr<RegistryStore> store;
    ContentViewState state;
    // Null until sheet() is first called; a test that never calls it leaves nothing for TearDown()
    // to close.
    std::unique_ptr<ItemHost> host;
};

TEST_F(FirstRunSheetTest, ContinuePutsTheSkillIntoTheToolsLeftOn)
{
    QDir().mkpath(toolsHome() + "/.claude");
    QDir().mkpath(toolsHome() + "/.codex");
    QQuickItem *view = sheet();
    ASSERT_TRUE(view);
    QSignalSpy done(view, SIGNAL(done()));
    EXPECT_TRUE(itemNamed(view, "toolsHeader")->isVisible());
    // The rows are told apart by their height in the scene, not by their place in this list: with
    // tops at 140 and 200, the switch at 200 is Codex's.
    const QList<QQuickItem *> switches = visibleNamed(view, "toolSwitch");
    ASSERT_EQ(switches.size(), 2);

    // Codex's row is the second; its switch leaves it out.
    QQuickItem *codex = switches.at(0)->mapToScene({}).y() > switches.at(1)->mapToScene({}).y() ? switches.at(0)
                                                                                                : switches.at(1);
    clickCentre(host->window(), codex);
    clickCentre(host->window(), itemNamed(view, "continueButton"));

    EXPECT_EQ(done.count(), 1);
    // A separate AITools, made after the click, judges the result apart from the objects the sheet
    // used.
    const AITools tools(toolsHome(), kSkillCopies);
    EXPECT_EQ(tools.skillState(AITools::Tool::claudeCode), AITools::SkillState::current);
    EXPECT_FALSE(QFile::exists(toolsHome() + "/.codex/skills/imlet"));
}

// With neither tool folder present the two rows carry no switch and no connected mark, and
// Continue must not create a folder for a tool that is not there.
TEST_F(FirstRunSheetTest, WithNoTerminalToolTheChatAppsShowAndContinueCloses)
{
    QQuickItem *view = sheet();
    ASSERT_TRUE(view);
    QSignalSpy done(view, SIGNAL(done()));
    EXPECT_FALSE(itemNamed(view, "toolsHeader")->isVisible());
    EXPECT_EQ(visibleNamed(view, "toolRow").size(), 2);
    EXPECT_TRUE(visibleNamed(view, "toolSwitch").isEmpty());
    EXPECT_TRUE(visibleNamed(view, "toolConnected").isEmpty());
    clickCentre(host->window(), itemNamed(view, "continueButton"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_FALSE(QFile::exists(toolsHome() + "/.claude"));
}

// A first launch with no imlets: New Imlet shows the welcome once, and
// Continue goes on to the add sheet.
TEST_F(FirstRunSheetTest, ContinueGoesOnToTheAddSheet)
{
    QQmlEngine engine;
    setUpQmlEngine(engine);
    AppWindows::shared().setUp(&engine, store.get());
    AppWindows::shared().show("main");
    QQuickWindow *window = AppWindows::shared().existing("main");
    ASSERT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
    auto *windowState = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(windowState);

    windowState->beginAdd();
    EXPECT_EQ(windowState->presentation(), "firstRun");
    QQuickItem *welcome = nullptr;
    // The lambda assigns welcome while it polls. value(0) gives null for an empty list, so the
    // wait goes on until a visible sheet is found.
    ASSERT_TRUE(waitUntil([&] { return (welcome = visibleNamed(window->contentItem(), "firstRunSheet").value(0)); }));
    QQuickItem *proceed = itemNamed(welcome, "continueButton");
    ASSERT_TRUE(waitUntil([&] { return proceed->isVisible() && proceed->width() > 0; }));
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        QTest::qWait(400);
        window->grabWindow().save(QString::fromLocal8Bit(dir) + "/first-run-main-window.png");
    }
    // Sends the button's signal directly, so this step does not depend on where the button lies in
    // the window.
    QMetaObject::invokeMethod(proceed, "clicked");

    EXPECT_TRUE(waitUntil([&] { return windowState->presentation() == "add"; }));
    EXPECT_TRUE(waitUntil([&] { return !visibleNamed(window->contentItem(), "addImletSheet").isEmpty(); }));
    // The shared AppWindows outlives this test, while the engine is a local and the store belongs
    // to the fixture, so it must let go of both here.
    AppWindows::shared().setUp(nullptr, nullptr);
}

TEST_F(FirstRunSheetTest, LightAndDark)
{
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    // The palette belongs to the whole application, so it is kept here and put back after both
    // passes.
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        const QString look = dark ? "dark" : "light";

        // The light pass leaves a Codex folder and an installed skill behind; without this the
        // dark picture of no tools would show them.
        QDir(toolsHome()).removeRecursively();
        QQuickItem *none = sheet();
        ASSERT_TRUE(none);
        screenshot(none, "first-run-none-" + look + ".png");
        // Both sheets of a pass share one window, so the first is removed before the next is
        // added.
        delete none;

        // Claude Code connected, Codex still without the skill, and neither
        // the programs nor an installer to ask for them.
        QDir().mkpath(toolsHome() + "/.codex");
        QString error;
        ASSERT_TRUE(AITools(toolsHome(), kSkillCopies).installSkill(AITools::Tool::claudeCode, &error));
        QQuickItem *present = sheet();
        ASSERT_TRUE(present);
        auto *welcome = present->findChild<FirstRunSheetState *>("firstRunState");
        welcome->setChecker([](std::function<void(bool)> answer) { answer(false); });
        welcome->setInstaller([](QString *) { return false; });
        welcome->checkCommandLineTools();
        welcome->installCommandLineTools();
        screenshot(present, "first-run-tools-" + look + ".png");
        delete present;
    }
    QGuiApplication::setPalette(original);
}

} // namespace
