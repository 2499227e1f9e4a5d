#include "DesktopSystemTray.h"

#include "Defaults.h"
#include "MenuBarIcon.h"
#include "TrayController.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"

#include <QAction>
#include <QMenu>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

class DesktopSystemTrayTest : public Sandbox
{
protected:
    void TearDown() override
    {
        qunsetenv(SystemTray::kTestLogVariable);
        Sandbox::TearDown();
    }
};

TEST_F(DesktopSystemTrayTest, TheTestVariableGivesTheLoggingTray)
{
    const QString log = path("tray.log");
    qputenv(SystemTray::kTestLogVariable, QFile::encodeName(log));
    const std::unique_ptr<SystemTray> tray = makeSystemTray();
    ASSERT_TRUE(dynamic_cast<LoggingSystemTray *>(tray.get()));
    EXPECT_TRUE(tray->isAvailable());

    tray->setToolTip("3 running");
    tray->show();
    tray->hide();
    EXPECT_EQ(readFile(log), "tooltip 3 running\nshown\nhidden\n");
    EXPECT_EQ(modeOf(log), 0600u);
}

TEST_F(DesktopSystemTrayTest, WithoutADesktopTrayNothingIsOfferedAndNothingComplains)
{
    MessageCatcher catcher;
    const std::unique_ptr<SystemTray> tray = makeSystemTray();
    ASSERT_TRUE(dynamic_cast<DesktopSystemTray *>(tray.get()));
    // The tests' display and session bus have no tray.
    EXPECT_FALSE(tray->isAvailable());

    TrayController controller(nullptr, tray.get(), Defaults::shared());
    EXPECT_FALSE(controller.available());
    tray->setIcon(MenuBarIcon::icon(MenuBarIcon::Ink::dark, 3), "3");
    tray->setToolTip("3 running");
    tray->show();
    tray->hide();
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(DesktopSystemTrayTest, MenuItemsReportTheirKeys)
{
    DesktopSystemTray tray;
    QSignalSpy triggered(&tray, &SystemTray::menuItemTriggered);
    tray.setMenu({{"first", "First"}, {"second", "Second"}});
    tray.setMenu({{"showPanel", "Show Panel"}, {"open", "Open Imlet"}, {"quit", "Quit Imlet"}});

    const QList<QAction *> actions = tray.contextMenu()->actions();
    QStringList titles;
    for (QAction *action : actions)
        titles << action->text();
    EXPECT_EQ(titles, QStringList({"Show Panel", "Open Imlet", "Quit Imlet"})) << "a new menu replaces the old";

    actions[2]->trigger();
    actions[0]->trigger();
    ASSERT_EQ(triggered.size(), 2);
    EXPECT_EQ(triggered.at(0).at(0).toString(), "quit");
    EXPECT_EQ(triggered.at(1).at(0).toString(), "showPanel");
}

}
