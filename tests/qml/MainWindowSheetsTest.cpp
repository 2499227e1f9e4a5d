/*
 * Opens the main window through AppWindows over a store whose imlets are real scripts, and checks
 * the sheets that come up in front of it, along with the ports page and how the window looks in
 * light and dark. A test prepares processes and files first, fills the store with storeWith, and
 * then calls openWindow, which passes that store on. From there it waits twice: for the page state
 * to name a presentation, then for the sheet's item to become visible. Tests that run in two looks
 * hand AppWindows nulls after each round and open the window anew for the next.
 */
#include "AppWindows.h"
#include "ContentViewState.h"
#include "Defaults.h"
#include "DockGuideState.h"
#include "ImletMenu.h"
#include "ProcTable.h"
#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "ThemeController.h"
#include "UuidText.h"
#include "SidebarModel.h"
#include "Timestamp.h"
#include "support/FakeFileManager.h"
#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

using namespace std::chrono_literals;

namespace {

// The main window as the application shows it, over real processes.
class MainWindowSheetsTest : public ListenerSandbox
{
protected:
    // AppWindows lets go of the engine and the store before the base class tears down. The theme
    // is shared by the whole process, so both settings are put back for the next test.
    void TearDown() override
    {
        AppWindows::shared().setUp(nullptr, nullptr);
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        ListenerSandbox::TearDown();
    }

    // Call it after storeWith, since it passes on the store as it is then. It uses EXPECT because
    // ASSERT can't be used in a function that returns a value; callers therefore check the pointer
    // themselves.
    QQuickWindow *openWindow()
    {
        Defaults::shared().setValue("didShowFirstRun", true);
        setUpQmlEngine(engine);
        AppWindows::shared().setUp(&engine, store.get());
        AppWindows::shared().show("main");
        QQuickWindow *window = AppWindows::shared().existing("main");
        EXPECT_TRUE(window && waitUntil([&] { return window->isExposed(); }));
        return window;
    }

    // Returns the first visible match, or null if there is none, so callers can poll it while a
    // sheet is still coming up. An item inside a hidden parent counts as invisible.
    static QQuickItem *visibleItem(QQuickWindow *window, const QString &name)
    {
        for (QQuickItem *item : itemsNamed(window->contentItem(), name)) {
            if (item->isVisible())
                return item;
        }
        // Sheets live on the window's overlay, outside the content item.
        for (QQuickItem *item : itemsNamed(window->contentItem()->parentItem(), name)) {
            if (item->isVisible())
                return item;
        }
        return nullptr;
    }

    // Does nothing unless the variable names a folder. The pause runs the event loop so that
    // drawing can settle, and costs ordinary runs no time.
    static void screenshot(QQuickWindow *window, const QString &name)
    {
        if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
            QTest::qWait(300);
            window->grabWindow().save(QString::fromLocal8Bit(dir) + "/" + name + ".png");
        }
    }

    QQmlEngine engine;
};

// A port taken on start shows the sheet in the window, naming who holds it;
// a question asked meanwhile waits its turn; "Stop It and Start" ends the
// holder and starts the imlet on its port, and then the question comes.
TEST_F(MainWindowSheetsTest, APortConflictShowsItsSheetAndAQuestionWaitsItsTurn)
{
    // The listener and the imlet below are given the same port; that is what makes the start run
    // into a conflict.
    const int port = freeLoopbackPort();
    const pid_t holder = listen(port, "work/site");
    ASSERT_GT(holder, 0);
    const ProjectRecord site = bashImlet("site", kServeOnPort, port);
    storeWith({site});
    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window);
    auto *state = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(state);

    store->open(site, true);
    ASSERT_TRUE(waitUntil([&] { return state->presentation() == "portConflict"; }));
    QQuickItem *sheet = nullptr;
    // The state names the sheet before its item need be visible, hence a second wait, which also
    // stores the item for the lookups below.
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleItem(window, "portConflictSheet")) != nullptr; }));
    QQuickItem *title = itemsNamed(sheet, "holderTitle").value(0);
    ASSERT_TRUE(title);
    EXPECT_TRUE(waitUntil([&] { return title->property("text").toString().contains("python3"); }));
    screenshot(window, "main-window-port-conflict");

    // Asked while the conflict is still showing: the presentation must not change now, and the
    // question must come up later without being asked again.
    state->requestRemove(uuidText(site.id));
    EXPECT_EQ(state->presentation(), "portConflict") << "the question waits";

    // The stop button goes by one of two object names, so the second is tried when the first isn't
    // visible.
    QQuickItem *stop = visibleItem(window, "stopDefaultButton");
    if (!stop)
        stop = visibleItem(window, "stopButtonFirst");
    ASSERT_TRUE(stop);
    QMetaObject::invokeMethod(stop, "clicked");
    // This one wait covers both the end of the holder and the start of the imlet on the freed
    // port, so it is given a generous 20 seconds.
    EXPECT_TRUE(waitUntil([&] { return isLiveOn(site.id, port); }, 20s));
    EXPECT_TRUE(waitUntil([&] { return state->presentation() == "removeConfirmation"; }));
    EXPECT_TRUE(waitUntil([&] { return visibleItem(window, "removeConfirmation") != nullptr; }));
}

TEST_F(MainWindowSheetsTest, ThePortsPageListsAListenerStartedHere)
{
    const int port = freeLoopbackPort();
    ASSERT_GT(listen(port, "work/site"), 0);
    // With no imlets in the store, a row with this port can only come from looking at the
    // machine's own listeners.
    storeWith({});
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window);
        auto *state = window->findChild<ContentViewState *>("contentState");
        state->setPageText("ports");
        // The cells are looked up afresh on each try, so rows that appear or are replaced while
        // waiting are still seen.
        EXPECT_TRUE(waitUntil([&] {
            for (QQuickItem *item : itemsNamed(window->contentItem(), "portCell")) {
                if (item->property("text").toString().contains(QString::number(port)))
                    return true;
            }
            return false;
        }, 10s));
        screenshot(window, dark ? "main-window-ports-dark" : "main-window-ports-light");
        AppWindows::shared().setUp(nullptr, nullptr);
    }
}

// The window as a user sees it, light and dark: favourites above the
// others, one imlet running, the selected one's page beside them.
TEST_F(MainWindowSheetsTest, LightAndDark)
{
    // The one-line check of the name further down is skipped along with the pictures.
    if (qEnvironmentVariableIsEmpty("IMLET_SCREENSHOT_DIR"))
        GTEST_SKIP() << "pictures only";
    ProjectRecord site = bashImlet("site", "sleep 60\n");
    ProjectRecord notes = bashImlet("notes", "sleep 60\n");
    ProjectRecord api = bashImlet("Api Gateway", "sleep 60\n");
    site.isFavorite = true;
    storeWith({site, notes, api});
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return store->isRunning(site.id); }));
    // The palette belongs to the whole application, so it is kept here and restored after the last
    // round.
    const QPalette original = QGuiApplication::palette();
    for (const bool dark : {false, true}) {
        // Theme and palette are both switched before the window is opened, so that it is built in
        // the look being pictured.
        Theme::shared().setDark(dark);
        QGuiApplication::setPalette(ThemeController::palette(dark));
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window);
        auto *state = window->findChild<ContentViewState *>("contentState");
        state->show(uuidText(site.id));
        screenshot(window, dark ? "main-window-dark" : "main-window-light");
        // At exactly its text's width the name broke before its last letter.
        QQuickItem *name = itemsNamed(window->contentItem(), "projectDetailName").value(0);
        ASSERT_TRUE(name);
        EXPECT_EQ(name->property("lineCount").toInt(), 1);
        AppWindows::shared().setUp(nullptr, nullptr);
    }
    QGuiApplication::setPalette(original);
}

// Signal 0 delivers nothing and only asks whether the target exists; a negative number addresses a
// whole process group. EPERM still means that the group exists, while other errors count as gone.
// The group must be above 1: 0 would mean the caller's own group, and -1 every process it may
// signal.
bool groupPresent(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

// The kernel makes a new value at each boot, which tells apart equal process numbers from
// different boots. The line break is trimmed off, and the result is empty if the file can't be
// opened.
QString bootID()
{
    QFile file(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    return file.open(QIODevice::ReadOnly) ? QString::fromLatin1(file.readAll()).trimmed() : QString();
}

// What an earlier Imlet recorded of a run it had started: its group, and
// the boot and start ticks that make sure the number still names it.
QJsonObject recordedRun(const QString &name, pid_t group, qint64 startTicks)
{
    // The project ID is a fresh one, so the record matches no imlet in the store. The keys have to
    // be those the store looks for in Running.json.
    return {{"projectID", uuidText(QUuid::createUuid())}, {"name", name}, {"processGroup", qint64(group)},
            {"bootID", bootID()}, {"startTicks", startTicks}};
}

// An Imlet that crashed left a start script running; the next one opens
// with the leftovers sheet in front, and "Stop It" ends that script's whole
// group. A group whose number now names another process was never offered
// and is left alone.
TEST_F(MainWindowSheetsTest, LeftoversOfACrashComeFirstAndStopEndsTheirGroup)
{
    // The script writes its child's number before it creates the ready file, so whoever sees the
    // ready file can read the number. The final exec keeps the script's own process number, and
    // both sleeps last well beyond the waits below.
    const pid_t left = startScript("sleep 120 &\necho $! > \"$1/child-$N\"\ntouch \"$1/ready-$N\"\nexec sleep 120\n");
    // Read before the next script starts, while lastScript() still refers to this one.
    const pid_t child = pidIn(QStringLiteral("child-%1").arg(lastScript()));
    const pid_t stranger = startScript("touch \"$1/ready-$N\"\nexec sleep 120\n");
    ASSERT_GT(left, 0);
    ASSERT_GT(stranger, 0);
    // The result of stat() is dereferenced at once, so the process has to be running when this is
    // called.
    const auto ticks = [](pid_t pid) { return qint64(ProcTable::stat(pid)->startTicks); };
    // Written before the store starts, so that it finds the file. "web" carries its true start
    // ticks; "worker" is one tick off, as if its number had passed to another process since.
    writeFile(".local/share/Imlet/Running.json",
              QJsonDocument(QJsonArray{recordedRun("web", left, ticks(left)),
                                       recordedRun("worker", stranger, ticks(stranger) + 1)})
                  .toJson(QJsonDocument::Compact),
              0600);
    storeWith({});
    // Two runs were recorded but only one is offered, because the ticks of "worker" don't match.
    ASSERT_EQ(store->leftovers().size(), 1);
    // Made after the store has started, so it covers what is logged from the opening of the window
    // onwards.
    MessageCatcher catcher;

    QQuickWindow *window = openWindow();
    ASSERT_TRUE(window);
    auto *state = window->findChild<ContentViewState *>("contentState");
    ASSERT_TRUE(state);
    // Read without waiting: the sheet must already be the presentation by the time the window is
    // exposed.
    EXPECT_EQ(state->presentation(), "leftovers");
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] { return (sheet = visibleItem(window, "leftoversSheet")) != nullptr; }));
    QQuickItem *title = itemsNamed(sheet, "leftoversTitle").value(0);
    ASSERT_TRUE(title);
    EXPECT_EQ(title->property("text").toString(), "An app is still running from last time");
    auto *host = window->findChild<QObject *>("sheetHost");
    ASSERT_TRUE(host);
    EXPECT_EQ(host->property("width").toReal(), 400) << "the sheet's own margins are its only ones";
    screenshot(window, "main-window-leftovers");

    QQuickItem *stop = visibleItem(window, "stopLeftoversButton");
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->property("text").toString(), "Stop It");
    QMetaObject::invokeMethod(stop, "clicked");
    // The group counts as present while any member is left, so this turns true only when the
    // shell's child is gone as well as the script.
    EXPECT_TRUE(waitUntil([&] { return !groupPresent(left); }, 20s)) << "the script and its child end together";
    EXPECT_NE(::kill(child, 0), 0);
    EXPECT_TRUE(waitUntil([&] { return state->presentation().isEmpty(); }));
    EXPECT_TRUE(store->leftovers().isEmpty());
    EXPECT_TRUE(groupPresent(stranger)) << "a number that names another process is never signalled";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// "Add to App Menu…" on an imlet writes its launcher and brings up the
// guide; the guide selects that file in the file manager and stays, and
// Return closes it. Reduced motion shows the icon in its slot at once.
TEST_F(MainWindowSheetsTest, AddingToTheAppMenuShowsTheGuideOnItsLauncher)
{
    MessageCatcher catcher;
    // It has to be registered before the button is clicked, because the requests it records are
    // what the test counts later.
    FakeFileManager files;
    ASSERT_TRUE(files.registered());
    ProjectRecord clock = bashImlet("clock", "exec sleep 60\n");
    // Quotes and a line break need care in a launcher file, yet the sheet's title has to show them
    // unchanged.
    clock.name = QStringLiteral("Night \"owl\"\nclock");
    storeWith({clock});
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduced motion" : "with motion");
        // Set before the window opens, so the guide finds the setting in place when it comes up.
        Theme::shared().setReduceMotion(reduce);
        QQuickWindow *window = openWindow();
        ASSERT_TRUE(window);
        auto *state = window->findChild<ContentViewState *>("contentState");
        auto *sidebar = window->findChild<SidebarModel *>("sidebarModel");
        ASSERT_TRUE(state && sidebar);
        ASSERT_TRUE(sidebar->trigger(uuidText(clock.id), QString(ImletMenu::addToAppMenu)));
        ASSERT_TRUE(waitUntil([&] { return state->presentation() == "dockGuide"; }));
        QQuickItem *sheet = nullptr;
        ASSERT_TRUE(waitUntil([&] { return (sheet = visibleItem(window, "dockGuideSheet")) != nullptr; }));
        auto *guide = sheet->findChild<DockGuideState *>("dockGuideState");
        ASSERT_TRUE(guide);
        EXPECT_EQ(itemsNamed(sheet, "dockGuideTitle").value(0)->property("text").toString(),
                  "Night \"owl\"\nclock is ready for your app menu");
        QQuickItem *glider = itemsNamed(sheet, "dockGuideGlider").value(0);
        QQuickItem *slot = itemsNamed(sheet, "dockGuideSlotFill").value(0);
        ASSERT_TRUE(glider && slot);
        // No waits in this branch: the icon's centre, its x or y plus half its size, must already
        // lie at (211, 52), with the slot filled to a quarter.
        if (reduce) {
            EXPECT_EQ(glider->opacity(), 1);
            EXPECT_EQ(glider->x() + glider->width() / 2, 211);
            EXPECT_EQ(glider->y() + glider->height() / 2, 52);
            EXPECT_DOUBLE_EQ(slot->opacity(), 0.25);
            screenshot(window, "dock-guide-landed");
        } else {
            EXPECT_EQ(glider->opacity(), 0) << "the icon waits in the folder before it glides";
            EXPECT_EQ(slot->opacity(), 0);
            screenshot(window, "dock-guide-gliding");
            // The landing and the slot's fill are waited for one after the other, since the fill
            // may still be fading in when the glide has ended.
            EXPECT_TRUE(waitUntil([&] { return guide->landed() && guide->progress() == 1; }, 10s));
            EXPECT_TRUE(waitUntil([&] { return slot->opacity() == 0.25; }));
            screenshot(window, "dock-guide-landed-after-glide");
        }

        // The launcher passes the desktop's own check, name and all.
        const QString launcher = guide->launcher();
        // Needs desktop-file-validate on the machine; if it can't be started, the wait returns
        // false and the test fails here. Exit code 0 means the file passed, and otherwise its
        // output is shown with the failure.
        QProcess validate;
        validate.start("desktop-file-validate", {launcher});
        ASSERT_TRUE(validate.waitForFinished(30000));
        EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();

        // The fake file manager lives through both rounds, so the count is compared with its value
        // before the click: 0 to 1 in the first round, 1 to 2 in the second.
        const qsizetype before = files.shown().size();
        QQuickItem *show = visibleItem(window, "showInFilesButton");
        ASSERT_TRUE(show);
        QMetaObject::invokeMethod(show, "clicked");
        ASSERT_TRUE(waitUntil([&] { return files.shown().size() == before + 1; }));
        EXPECT_EQ(files.shown().last(), QStringList{QUrl::fromLocalFile(launcher).toString()});
        EXPECT_EQ(state->presentation(), "dockGuide") << "the guide stays open";

        QTest::keyClick(window, Qt::Key_Return);
        EXPECT_TRUE(waitUntil([&] { return state->presentation().isEmpty(); }));
        // Closing must also clear the store's own note of the guide, not just the sheet in the
        // window.
        EXPECT_FALSE(store->dockGuide());
        AppWindows::shared().setUp(nullptr, nullptr);
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
