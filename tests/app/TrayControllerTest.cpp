/*
 * Drives a TrayController against a tray that writes each request it gets as a line of a log file,
 * then compares the lines that are new since the last look. In most tests a registry file is
 * written, a store started from it and the controller set over both; what goes in is a stored
 * default, a theme change, a run or a menu choice. What comes out is log lines, signals of the
 * controller and calls on the CommandBus. Defaults, Theme and CommandBus are shared objects, so
 * their state has to be set or undone around a test.
 */
#include "TrayController.h"

#include "CommandBus.h"
#include "Defaults.h"
#include "RegistryStore.h"
#include "SystemTray.h"
#include "Theme.h"
#include "UuidText.h"
#include "support/SameColour.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

class TrayControllerTest : public Sandbox
{
protected:
    void SetUp() override
    {
        // The base goes first because path() is asked for a place in the sandbox right after.
        Sandbox::SetUp();
        logPath = path("tray.log");
        tray = std::make_unique<LoggingSystemTray>(logPath);
    }

    void TearDown() override
    {
        // The controller was given plain pointers to the store and the tray, so it has to go
        // before either of them.
        controller.reset();
        // A test that never calls startWith has no store. Runs are ended while the store still
        // exists, since their scripts sleep for a minute and would otherwise outlast the test.
        if (store)
            store->terminateAllRuns();
        store.reset();
        // The theme is shared, so a test that turned it dark would change the icon ink of the next
        // one.
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }

    void startWith(const QList<ProjectRecord> &records = {})
    {
        // The registry has to be on disk before the store is started from its path. By default it
        // holds no records.
        writeRegistry(records);
        store = startedStore(registryPath());
        controller = std::make_unique<TrayController>(store.get(), tray.get(), Defaults::shared());
        controller->start();
    }

    // The tray's requests since the last call.
    QStringList newRequests()
    {
        // The log is read whole each time and never cut. After the four lines of a plain start,
        // seen is 4 and mid(4) gives just what came later. Skipping empty parts keeps the end of
        // the last line from counting as a request.
        const QStringList all = QString::fromUtf8(readFile(logPath)).split('\n', Qt::SkipEmptyParts);
        const QStringList fresh = all.mid(seen);
        seen = all.size();
        return fresh;
    }

    QString logPath;
    // Number of log lines already handed out. A test calls newRequests() once and drops the result
    // when it wants to ignore what the start logged.
    qsizetype seen = 0;
    std::unique_ptr<LoggingSystemTray> tray;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<TrayController> controller;
};

TEST_F(TrayControllerTest, StartsWithItsMenuIconAndTooltip)
{
    startWith();
    // The order is part of the check: menu, icon and tooltip are set before the tray is shown.
    EXPECT_EQ(newRequests(), QStringList({"menu Show Panel|Open Imlet|Quit Imlet", "icon 0", "tooltip Imlet", "shown"}));
    EXPECT_TRUE(controller->available());
}

TEST_F(TrayControllerTest, ShownWhileWantedOrInTheBackground)
{
    struct Row {
        const char *what;
        // An absent key differs from a stored "false": nullopt leaves the key out, so the default
        // applies.
        std::optional<QString> showMenuBarIcon;
        std::optional<QString> inBackground;
        bool shown;
    };
    // The icon shows if the wish or the background flag holds. The wish defaults to true and the
    // flag to false, so "maybe" ends up shown, while "1" is not read as true and leaves the icon
    // hidden.
    const Row rows[] = {
        {"nothing stored: shown", std::nullopt, std::nullopt, true},
        {"not wanted", "false", std::nullopt, false},
        {"not wanted, not in the background", "false", "false", false},
        {"not wanted but in the background", "false", "true", true},
        {"wanted and in the background", "true", "true", true},
        {"a wish that is no truth value counts as the default", "maybe", std::nullopt, true},
        {"a background flag that is no truth value counts as not", "false", "1", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Both keys are cleared so that a row doesn't inherit the values of the one before it.
        Defaults::shared().remove("showMenuBarIcon");
        Defaults::shared().remove("runningInBackground");
        if (row.showMenuBarIcon)
            Defaults::shared().setValue("showMenuBarIcon", *row.showMenuBarIcon);
        if (row.inBackground)
            Defaults::shared().setValue("runningInBackground", *row.inBackground);
        // This local controller hides the fixture's member, has no store and is never started:
        // shown() has to answer from the defaults alone. The tray is declared first and so
        // outlives it.
        auto fresh = std::make_unique<LoggingSystemTray>(QString());
        TrayController controller(nullptr, fresh.get(), Defaults::shared());
        EXPECT_EQ(controller.shown(), row.shown);
    }
}

TEST_F(TrayControllerTest, TheWishIsStoredButTheBackgroundKeepsTheIcon)
{
    // Both values are stored before the start, so the first state already combines a refused wish
    // with the background flag.
    Defaults::shared().setValue("showMenuBarIcon", false);
    Defaults::shared().setValue("runningInBackground", true);
    startWith();
    QSignalSpy shown(controller.get(), &TrayController::shownChanged);
    EXPECT_TRUE(controller->shown());
    EXPECT_TRUE(tray->isShown());
    EXPECT_EQ(newRequests().last(), "shown");

    // With the background flag set, both wishes give the same result, so the tray gets no request
    // although the stored value changes twice.
    controller->setShowMenuBarIcon(true);
    controller->setShowMenuBarIcon(false);
    EXPECT_EQ(Defaults::shared().boolValue("showMenuBarIcon"), false);
    EXPECT_TRUE(controller->shown());
    EXPECT_TRUE(newRequests().isEmpty()) << "nothing changes while in the background";

    // Nobody calls the controller here: it has to notice the changed default by itself, and at
    // once, since the checks follow without waiting.
    Defaults::shared().setValue("runningInBackground", false);
    EXPECT_FALSE(controller->shown());
    EXPECT_EQ(newRequests(), QStringList({"hidden"}));

    controller->setShowMenuBarIcon(true);
    EXPECT_EQ(newRequests(), QStringList({"shown"}));
    EXPECT_EQ(Defaults::shared().boolValue("runningInBackground"), false) << "the wish writes only itself";
    // One hide and one show. The two wishes made in the background emitted nothing.
    EXPECT_EQ(shown.size(), 2);
}

TEST_F(TrayControllerTest, SettingTheWishNeverTouchesTheBackgroundFlag)
{
    startWith();
    controller->setShowMenuBarIcon(false);
    // Asks whether the key exists, because boolValue could not tell an absent flag from a plain
    // false as clearly.
    EXPECT_FALSE(Defaults::shared().contains("runningInBackground"));
    EXPECT_EQ(Defaults::shared().boolValue("showMenuBarIcon"), false);
    EXPECT_EQ(newRequests().last(), "hidden");
}

TEST_F(TrayControllerTest, TheBadgeAndTooltipCountTheRunningImlets)
{
    const QList<ProjectRecord> records = {
        commandImlet("one", "sleep 60\n"),
        commandImlet("two", "sleep 60\n"),
        commandImlet("three", "sleep 60\n"),
    };
    startWith(records);
    newRequests();

    for (const ProjectRecord &record : records)
        store->open(record, false);
    ASSERT_TRUE(waitUntil([&] { return controller->runningCount() == 3; }));
    QStringList requests = newRequests();
    // Only the end is compared, as the counts 1 and 2 were logged on the way to 3.
    EXPECT_EQ(requests.mid(requests.size() - 2), QStringList({"icon 3", "tooltip 3 running"}));
    EXPECT_EQ(controller->toolTip(), "3 running");
    EXPECT_EQ(tray->toolTip(), "3 running");
    // The filter matches lines containing "icon", which tooltip lines don't, so it finds icon 1,
    // icon 2 and icon 3.
    EXPECT_EQ(requests.filter("icon").size(), 3) << "once for each run that began";

    store->stop(records[0].id);
    ASSERT_TRUE(waitUntil([&] { return controller->runningCount() == 2; }));
    // A single stop moves the count once, from 3 to 2, so here the whole list can be compared.
    EXPECT_EQ(newRequests(), QStringList({"icon 2", "tooltip 2 running"}));

    store->stop(records[1].id);
    store->stop(records[2].id);
    ASSERT_TRUE(waitUntil([&] { return controller->runningCount() == 0; }));
    requests = newRequests();
    EXPECT_EQ(requests.mid(requests.size() - 2), QStringList({"icon 0", "tooltip Imlet"}));
}

TEST_F(TrayControllerTest, TheIconTakesTheInkOfTheTheme)
{
    startWith();
    newRequests();
    // Fetches the icon anew on each call, so the second use sees the one set after the theme
    // change.
    auto squareColour = [&] { return tray->icon().pixmap(QSize(32, 32)).toImage().pixelColor(8, 18); };
    EXPECT_TRUE(sameColour(squareColour(), Theme::markInk()));

    Theme::shared().setDark(true);
    // The icon is sent again with its old count; the tooltip doesn't depend on the theme and isn't
    // repeated.
    EXPECT_EQ(newRequests(), QStringList({"icon 0"}));
    EXPECT_TRUE(sameColour(squareColour(), QColor(255, 255, 255))) << "light ink for a dark panel";
}

TEST_F(TrayControllerTest, TheMenuAndAClickAskForThePanelTheWindowOrTheQuit)
{
    startWith();
    QSignalSpy panel(controller.get(), &TrayController::showPanelRequested);
    QSignalSpy open(controller.get(), &TrayController::openRequested);
    QSignalSpy quit(controller.get(), &TrayController::quitRequested);
    QSignalSpy project(&CommandBus::shared(), &CommandBus::showProject);

    ASSERT_TRUE(tray->choose(TrayController::showPanelKey));
    EXPECT_EQ(panel.size(), 1);
    ASSERT_TRUE(tray->choose(TrayController::openKey));
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(project.size(), 0) << "the window opens on no imlet";
    ASSERT_TRUE(tray->choose(TrayController::quitKey));
    EXPECT_EQ(quit.size(), 1);

    tray->click();
    tray->click(SystemTray::Activation::doubleClick);
    // One request came from the menu, one from the plain click and one from the double click; the
    // middle click below adds none.
    EXPECT_EQ(panel.size(), 3);
    tray->click(SystemTray::Activation::middleClick);
    EXPECT_EQ(panel.size(), 3);
    EXPECT_EQ(open.size(), 1);
    EXPECT_EQ(quit.size(), 1);
}

TEST_F(TrayControllerTest, OpeningAnImletSelectsItAndShowsItsPage)
{
    const ProjectRecord first = commandImlet("first", "sleep 60\n");
    const ProjectRecord second = commandImlet("second", "sleep 60\n");
    startWith({first, second});
    // Selecting the first imlet beforehand makes the change to the second one visible.
    store->setSelectedID(first.id);
    QSignalSpy open(controller.get(), &TrayController::openRequested);
    QSignalSpy project(&CommandBus::shared(), &CommandBus::showProject);

    controller->open(second.id);
    EXPECT_EQ(store->selectedID(), second.id);
    ASSERT_EQ(project.size(), 1);
    EXPECT_EQ(CommandBus::idObject(project.at(0).at(0)), second.id);
    EXPECT_EQ(open.size(), 1);

    // The text form of an id acts like open(). An empty text still asks for the window but leaves
    // selection and page alone, and a text that is no id does nothing at all.
    controller->openProject(uuidText(first.id));
    EXPECT_EQ(store->selectedID(), first.id);
    EXPECT_EQ(project.size(), 2);
    EXPECT_EQ(open.size(), 2);

    controller->openProject(QString());
    EXPECT_EQ(store->selectedID(), first.id) << "no imlet leaves the selection alone";
    EXPECT_EQ(project.size(), 2);
    EXPECT_EQ(open.size(), 3);

    controller->openProject("not an id");
    EXPECT_EQ(project.size(), 2);
    EXPECT_EQ(open.size(), 3);
}

}
