/*
 * Loads the real main window from its QML resource over a sandboxed store and drives it through
 * menu items, key presses and command triggers. The fixture writes a registry with two imlets,
 * starts the store and only then builds the window, from which the tests fetch the page state and
 * the commands by object name. Tests act on the window or the commands, then read the result back
 * from the store, the page state, the beep count or item properties. Each test ends by requiring
 * that no messages were caught along the way.
 */
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "MenuCommands.h"
#include "QmlEngineSetup.h"
#include "QuickOpenModel.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/ViewHost.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The main window over a started store with two imlets, shown and active,
// its beeps counted.
class MainMenuBarTest : public Sandbox
{
protected:
    // The order matters: the registry file and the start page have to be in place before the store
    // and the window that read them are made. A failed ASSERT here makes googletest skip the test
    // body but still run TearDown.
    void SetUp() override
    {
        Sandbox::SetUp();
        // The lambda holds this fixture's address, so TearDown has to take it out again before the
        // fixture dies.
        MenuCommands::setBeeper([this] { ++beeps; });
        QList<ProjectRecord> records;
        for (const char *name : {"alpha", "beta"}) {
            QDir().mkpath(path(name));
            records << ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(name),
                                     LaunchAction::none(), std::nullopt, std::nullopt, false, timestampNow(),
                                     timestampNow());
        }
        writeRegistry(records);
        // Opened on the imlets' page.
        Defaults::shared().setValue(QString(ContentViewState::lastPageKey), QStringLiteral("projects"));
        store = std::make_unique<RegistryStore>(registryPath());
        store->start();
        setUpQmlEngine(engine);
        QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Imlet/app/MainWindow.qml")));
        object.reset(createWithStore(component, store.get()));
        ASSERT_TRUE(object) << component.errorString().toStdString();
        // A plain view into the object owned above, as are the state and the commands found below;
        // all three dangle once TearDown resets that object.
        window = qobject_cast<QQuickWindow *>(object.get());
        ASSERT_TRUE(window);
        state = window->findChild<ContentViewState *>(QStringLiteral("contentState"));
        commands = window->findChild<MenuCommands *>(QStringLiteral("menuCommands"));
        ASSERT_TRUE(state && commands);
    }

    // The window goes before the store it was created with, and the engine, a member, outlives
    // both. The beeper is cleared because it would otherwise point at a destroyed fixture in the
    // next test.
    void TearDown() override
    {
        object.reset();
        store.reset();
        MenuCommands::setBeeper(nullptr);
        Sandbox::TearDown();
    }

    // Key presses and focus checks need an active window, so this waits for activation instead of
    // trusting the request. The ASSERT returns from this helper alone; the calling test carries
    // on.
    void showActive()
    {
        window->show();
        window->requestActivate();
        ASSERT_TRUE(QTest::qWaitForWindowActive(window));
    }

    // Gives null when no menu has that object name, for example "menu-File" for the title File.
    QObject *menu(const char *title) const { return window->findChild<QObject *>(QStringLiteral("menu-") + title); }

    // Declared ahead of the engine and the window object, so it is destroyed after them.
    MessageCatcher catcher;
    int beeps = 0;
    std::unique_ptr<RegistryStore> store;
    QQmlEngine engine;
    std::unique_ptr<QObject> object;
    QQuickWindow *window = nullptr;
    ContentViewState *state = nullptr;
    MenuCommands *commands = nullptr;
};

TEST_F(MainMenuBarTest, TheBarDrawsTheMenusWithTheirKeys)
{
    showActive();
    QObject *bar = window->findChild<QObject *>(QStringLiteral("mainMenuBar"));
    ASSERT_TRUE(bar);
    EXPECT_EQ(bar->property("count").toInt(), 5);
    for (const char *title : {"File", "Edit", "View", "Actions", "Help"})
        EXPECT_TRUE(menu(title)) << title;

    // Items show their keys through the one display function, and follow
    // the selection.
    QObject *stop = window->findChild<QObject *>(QStringLiteral("menuItem-stop"));
    QObject *edit = window->findChild<QObject *>(QStringLiteral("menuItem-edit"));
    ASSERT_TRUE(stop && edit);
    EXPECT_EQ(stop->property("shortcutText").toString(), "Ctrl+.");
    // The item's enabled state is read straight after each change of selection, with no wait, so
    // it has to follow within the same call.
    store->setSelectedID(std::nullopt);
    EXPECT_FALSE(edit->property("enabled").toBool());
    store->setSelectedID(store->projects().first().id);
    EXPECT_TRUE(edit->property("enabled").toBool());
    // Toggle Sidebar hides and shows the sidebar as the header's button does.
    QQuickItem *sidebar = window->findChild<QQuickItem *>(QStringLiteral("sidebarColumn"));
    ASSERT_TRUE(sidebar);
    EXPECT_TRUE(sidebar->isVisible());
    EXPECT_TRUE(commands->trigger("toggleSidebar"));
    EXPECT_FALSE(sidebar->isVisible());
    EXPECT_TRUE(commands->trigger("toggleSidebar"));
    EXPECT_TRUE(sidebar->isVisible());

    // The window's own Quit is found by its name.
    EXPECT_TRUE(window->findChild<QObject *>(QStringLiteral("quit")));

    // Pictures are taken only when the variable names a folder; an ordinary run skips the whole
    // block.
    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        for (const char *title : {"File", "Edit", "View", "Actions", "Help"}) {
            QMetaObject::invokeMethod(menu(title), "open");
            // "opened" turns true once the opening transition is over, so the picture doesn't
            // catch a half-drawn menu.
            ASSERT_TRUE(waitUntil([&] { return menu(title)->property("opened").toBool(); }));
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/menu-" + title + ".png");
            QMetaObject::invokeMethod(menu(title), "close");
            // Waiting until the menu is invisible keeps it out of the next one's picture.
            ASSERT_TRUE(waitUntil([&] { return !menu(title)->property("visible").toBool(); }));
        }
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Keys typed on the window reach the commands while no menu is open; those
// that wait beep behind quick open and behind a sheet.
TEST_F(MainMenuBarTest, KeysActAndWait)
{
    // Set before the window shows, so that no first-run presentation stands in the way of the
    // keys; further down the presentation is expected to be empty.
    Defaults::shared().setValue(QString(ContentViewState::didShowFirstRunKey), true);
    showActive();
    ASSERT_EQ(state->page(), ImletPage::projects);
    // With nothing selected, Ctrl+1 has to pick an imlet itself, and the first one, alpha, is
    // expected.
    store->setSelectedID(std::nullopt);
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    EXPECT_EQ(state->page(), ImletPage::projects);
    ASSERT_TRUE(store->selectedRecord());
    EXPECT_EQ(store->selectedRecord()->name, "alpha");
    QTest::keyClick(window, Qt::Key_2, Qt::ControlModifier);
    EXPECT_EQ(state->page(), ImletPage::gallery);

    QTest::keyClick(window, Qt::Key_K, Qt::ControlModifier);
    ASSERT_TRUE(waitUntil([&] { return QuickOpenModel::anyShown(); }));
    // Ctrl+1 would leave the gallery and Ctrl+N would open the add sheet. Both are held back, each
    // with one beep: 0 + 2 = 2.
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    EXPECT_EQ(beeps, 2);
    EXPECT_EQ(state->page(), ImletPage::gallery);
    EXPECT_EQ(state->presentation(), QString());
    QTest::keyClick(window, Qt::Key_Escape);
    // Quick open must be gone before the next Ctrl+N, which would otherwise beep again instead of
    // opening the sheet.
    EXPECT_TRUE(waitUntil([&] { return !QuickOpenModel::anyShown(); }));

    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
    ASSERT_EQ(state->presentation(), "add");
    QTest::keyClick(window, Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(state->page(), ImletPage::gallery);
    EXPECT_EQ(state->presentation(), "add");
    // Two more keys held back behind the sheet: 2 + 2 = 4. The count stays at 4 for the rest of
    // the test.
    EXPECT_EQ(beeps, 4);
    QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(beeps, 4) << "the text keys are the sheet's own";

    // The shortcut reference opens whatever is in front.
    AppWindows::shared().setUp(&engine, store.get());
    QTest::keyClick(window, Qt::Key_Slash, Qt::ControlModifier);
    QQuickWindow *reference = AppWindows::shared().existing("shortcuts");
    EXPECT_TRUE(reference && reference->isVisible());
    EXPECT_EQ(beeps, 4);
    // Made on this test's engine, it goes with it.
    delete reference;
    // AppWindows is shared beyond this test, so it is handed nulls before the fixture's engine and
    // store go away.
    AppWindows::shared().setUp(nullptr, nullptr);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// A menu opened over a text field takes the focus from it; the Edit items
// still act on that field.
TEST_F(MainMenuBarTest, EditItemsActOnTheFieldInUse)
{
    showActive();
    QTest::keyClick(window, Qt::Key_F, Qt::ControlModifier);
    QQuickItem *field = nullptr;
    // Focus may reach the field some turns after the key, and the focus item can be null until
    // then. The lambda leaves the found item in the outer variable for the steps below.
    ASSERT_TRUE(waitUntil([&] {
        field = window->activeFocusItem();
        return field && field->objectName() == "searchField";
    }));
    // Iterating a QByteArray gives the four letters alone; looping over the literal itself would
    // also type its closing null character.
    for (const char key : QByteArray("beta"))
        QTest::keyClick(window, key);
    ASSERT_EQ(field->property("text").toString(), "beta");

    QObject *editMenu = menu("Edit");
    QMetaObject::invokeMethod(editMenu, "open");
    ASSERT_TRUE(waitUntil([&] { return editMenu->property("opened").toBool(); }));
    // Shows that the field really has lost the focus, without which the checks below would prove
    // nothing about the menu.
    EXPECT_NE(window->activeFocusItem(), field);
    QObject *selectAll = window->findChild<QObject *>(QStringLiteral("menuItem-selectAll"));
    QObject *copy = window->findChild<QObject *>(QStringLiteral("menuItem-copy"));
    ASSERT_TRUE(selectAll && copy);
    EXPECT_TRUE(selectAll->property("enabled").toBool());
    EXPECT_FALSE(copy->property("enabled").toBool()) << "nothing is selected yet";
    // Emits the item's signal directly, without a mouse click. The selection in the field is then
    // the evidence that the command reached it.
    QMetaObject::invokeMethod(selectAll, "triggered");
    EXPECT_EQ(field->property("selectedText").toString(), "beta");
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The content fades in the first time the window shows, and only then.
TEST_F(MainMenuBarTest, TheContentFadesInOnce)
{
    QQuickItem *content = window->findChild<QQuickItem *>(QStringLiteral("contentView"));
    ASSERT_TRUE(content);
    // Shown without showActive(), whose wait would run the event loop and let the fade begin
    // before the zero is read.
    window->show();
    EXPECT_EQ(content->opacity(), 0.0);
    ASSERT_TRUE(waitUntil([&] { return content->opacity() == 1.0; }));
    window->hide();
    window->show();
    // A fade would have begun by the next turn of the event loop.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // A second fade would start from 0 again, so any value below 1 here means that it was
    // restarted.
    EXPECT_EQ(content->opacity(), 1.0);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
