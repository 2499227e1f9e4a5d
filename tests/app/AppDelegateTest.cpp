#include "AppDelegate.h"

#include "AppWindows.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "ProcessSignals.h"
#include "QuitController.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QQuickWindow>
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
    void TearDown() override
    {
        for (pid_t group : groups)
            ::kill(-group, SIGKILL);
        delegate.reset();
        AppWindows::shared().setUp(nullptr, nullptr);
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

    // Opened from the app menu: the running Imlet takes it, shows its window
    // and is in the foreground again.
    EXPECT_EQ(launchAgain(), 0);
    EXPECT_TRUE(waitUntil([] { return mainWindow()->isVisible(); }));
    EXPECT_EQ(storedInBackground(), false);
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

} // namespace
