#include "AppDelegate.h"

#include "AppWindows.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "ProcessSignals.h"
#include "QuitController.h"
#include "RegistryStore.h"
#include "SystemTray.h"
#include "TrayController.h"
#include "TrayPanelModel.h"
#include "Timestamp.h"
#include "support/ItemHost.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The application's delegate in this process, launched as the program
// launches it, on this test's own session bus.
class AppDelegateTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        qputenv(SystemTray::kTestLogVariable, QFile::encodeName(path("tray.log")));
    }

    void TearDown() override
    {
        for (pid_t group : groups)
            ::kill(-group, SIGKILL);
        delegate.reset();
        AppWindows::shared().setUp(nullptr, nullptr);
        qunsetenv(SystemTray::kTestLogVariable);
        Sandbox::TearDown();
    }

    void launch(const QStringList &arguments)
    {
        delegate = std::make_unique<AppDelegate>();
        ASSERT_FALSE(delegate->claimInstance(arguments));
        ASSERT_TRUE(delegate->didFinishLaunching(arguments));
    }

    static QQuickWindow *mainWindow() { return AppWindows::shared().existing("main"); }
    static std::optional<bool> storedInBackground()
    {
        return Defaults::shared().boolValue(QString(QuitController::inBackgroundKey));
    }

    // A second launch of the program, as the app menu starts it.
    int launchAgain(const QStringList &arguments = {})
    {
        QProcess second;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        second.setProcessEnvironment(env);
        second.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), arguments);
        EXPECT_TRUE(second.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return second.state() == QProcess::NotRunning; }, 20s));
        return second.exitCode();
    }

    ProjectRecord imlet(const QString &name)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        const QString script = writeFile(folder + "/Start " + name + ".command",
                                         "#!/bin/bash\n"
                                         "trap 'echo stopped >> \"$HOME/" + name.toUtf8() + ".ended\"; exit 0' TERM\n"
                                         "sleep 60 & wait\n",
                                         0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    }

    // What the tray was last asked: shown or hidden.
    QString trayState() const
    {
        QString state;
        for (const QByteArray &line : readFile(path("tray.log")).split('\n')) {
            if (line == "shown" || line == "hidden")
                state = QString::fromUtf8(line);
        }
        return state;
    }

    LoggingSystemTray *fakeTray() const { return qobject_cast<LoggingSystemTray *>(delegate->tray()); }

    OrphanReaper reaper;
    std::unique_ptr<AppDelegate> delegate;
    QList<pid_t> groups;
};

TEST_F(AppDelegateTest, ALoginLaunchShowsNoWindowUntilImletIsOpenedAgain)
{
    Defaults::shared().setValue("showMenuBarIcon", false);
    launch({"--autostart"});
    ASSERT_TRUE(mainWindow());
    QCoreApplication::processEvents();
    EXPECT_FALSE(mainWindow()->isVisible());
    EXPECT_EQ(storedInBackground(), true);
    EXPECT_EQ(trayState(), "shown") << "in the background the tray is the way back";

    // Opened from the app menu: the running Imlet takes it, shows its window
    // and is in the foreground again, where the user's wish hides the icon.
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    EXPECT_EQ(storedInBackground(), false);
    EXPECT_EQ(trayState(), "hidden");
}

TEST_F(AppDelegateTest, ANormalLaunchStartsInTheForegroundWhateverTheLastOneEndedIn)
{
    Defaults::shared().setValue(QString(QuitController::inBackgroundKey), true);
    launch({});
    EXPECT_TRUE(waitUntil([] { return mainWindow() && mainWindow()->isVisible(); }));
    EXPECT_EQ(storedInBackground(), false);

    // A login launch while Imlet runs brings nothing up.
    mainWindow()->hide();
    EXPECT_EQ(launchAgain({"--autostart"}), 0);
    QCoreApplication::processEvents();
    EXPECT_FALSE(mainWindow()->isVisible());
}

// A quit that stops the runs leaves the event loop only once they have
// ended, and the status file for the helper is gone with the process.
TEST_F(AppDelegateTest, QuitWithStopEndsTheRunsBeforeTheEventLoopEnds)
{
    const ProjectRecord record = imlet("site");
    writeRegistry({record});
    Defaults::shared().setValue("quitWithRunning", "stop");
    launch({});
    RegistryStore *store = delegate->store();
    store->open(record, false);
    ASSERT_TRUE(store->isRunning(record.id)) << store->errorMessage().toStdString();
    const pid_t group = store->run(record.id)->processGroup();
    groups << group;
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(store->statusFilePath()); }));

    QTimer::singleShot(0, [this] { delegate->quitController()->requestQuit(QuitController::Source::menu); });
    // The quit must come; a stuck one fails here rather than hanging.
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
    EXPECT_FALSE(ProcessSignals::groupExists(group));
    EXPECT_TRUE(QFileInfo::exists(path("site.ended"))) << "the script was asked to end, not killed";
    EXPECT_FALSE(QFileInfo::exists(store->statusFilePath()));
}

// The window's own Quit reaches the quit controller: with nothing running
// Imlet ends at once.
TEST_F(AppDelegateTest, QuitFromTheWindowWithNothingRunningEndsAtOnce)
{
    launch({});
    ASSERT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    QObject *quit = mainWindow()->findChild<QObject *>("quit");
    ASSERT_TRUE(quit);
    QTimer::singleShot(0, quit, [quit] { QMetaObject::invokeMethod(quit, "triggered"); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

// Quitting from the tray with "background" chosen: the windows go, the
// tray stays and so does the run; the process does not quit.
TEST_F(AppDelegateTest, QuitFromTheTrayIntoTheBackgroundKeepsTheRunGoing)
{
    const ProjectRecord record = imlet("site");
    writeRegistry({record});
    Defaults::shared().setValue("quitWithRunning", "background");
    launch({});
    RegistryStore *store = delegate->store();
    store->open(record, false);
    ASSERT_TRUE(store->isRunning(record.id)) << store->errorMessage().toStdString();
    groups << store->run(record.id)->processGroup();
    ASSERT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    ASSERT_TRUE(fakeTray());

    ASSERT_TRUE(fakeTray()->choose(TrayController::quitKey));
    EXPECT_FALSE(mainWindow()->isVisible());
    EXPECT_EQ(storedInBackground(), true);
    EXPECT_TRUE(fakeTray()->isShown());
    QTest::qWait(500);
    EXPECT_TRUE(store->isRunning(record.id));

    // "Open Imlet" brings the window back and ends the background.
    ASSERT_TRUE(fakeTray()->choose(TrayController::openKey));
    EXPECT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    EXPECT_EQ(storedInBackground(), false);

    // Seen from inside the event loop, which nothing asked to end: the run
    // still goes. Ending the loop here ends the runs, as any quit does.
    bool running = false;
    QTimer::singleShot(1500, [&] {
        running = store->isRunning(record.id) && ProcessSignals::groupExists(groups.first());
        QCoreApplication::exit(7);
    });
    EXPECT_EQ(QCoreApplication::exec(), 7);
    EXPECT_TRUE(running);
}

// The tray's "Show Panel" brings up the panel; a click on an imlet there
// shows the main window on that imlet and puts the panel away.
TEST_F(AppDelegateTest, TheTraysPanelOpensTheWindowOnAnImlet)
{
    ProjectRecord record = imlet("site");
    record.isFavorite = true;
    writeRegistry({record});
    launch({});
    ASSERT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    mainWindow()->hide();
    ASSERT_TRUE(fakeTray());

    ASSERT_TRUE(fakeTray()->choose(TrayController::showPanelKey));
    QQuickWindow *panel = AppWindows::shared().existing("panel");
    ASSERT_TRUE(panel);
    EXPECT_TRUE(panel->isVisible());
    EXPECT_FALSE(mainWindow()->isVisible()) << "the panel comes without the window";

    QQuickItem *row = itemsNamed(panel->contentItem(), "trayPanelRowOpen").value(0);
    ASSERT_TRUE(row);
    QMetaObject::invokeMethod(row, "clicked");
    EXPECT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    EXPECT_EQ(delegate->store()->selectedID(), record.id);
    EXPECT_FALSE(panel->isVisible());

    // A click on the icon while it is away brings the same panel back.
    fakeTray()->click();
    EXPECT_TRUE(panel->isVisible());
    EXPECT_EQ(AppWindows::shared().existing("panel"), panel);
}

// The panel's power button is a quit: with nothing running Imlet ends at once.
TEST_F(AppDelegateTest, ThePanelsPowerButtonQuits)
{
    launch({});
    ASSERT_TRUE(fakeTray());
    fakeTray()->click();
    QQuickWindow *panel = AppWindows::shared().existing("panel");
    ASSERT_TRUE(panel && panel->isVisible());
    QQuickItem *power = itemsNamed(panel->contentItem(), "trayPanelQuit").value(0);
    ASSERT_TRUE(power);
    QTimer::singleShot(0, power, [power] { QMetaObject::invokeMethod(power, "clicked"); });
    QTimer::singleShot(20000, [] { QCoreApplication::exit(3); });
    EXPECT_EQ(QCoreApplication::exec(), 0);
}

} // namespace
