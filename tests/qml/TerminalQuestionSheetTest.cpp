/*
 * Builds a store that must ask which terminal a Claude Code session resumes in, shows
 * app/TerminalQuestionSheet.qml over it and clicks its buttons. The fixture fakes the installed
 * programs, writes the registry and only then starts the store on it. The test follows a click
 * from the tile to the sheet's done() signal, the store's question, the recorded start and the
 * saved choice.
 */
#include "Defaults.h"
#include "ExternalApps.h"
#include "RegistryStore.h"
#include "Theme.h"

#include "support/FakeApps.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingLauncher.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"

#include <QDir>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

const QString kClaudeID = QStringLiteral("8e1d7c02-4a5b-4f3e-b1c9-77a0d2e6f541");

// The sheet over a store whose Claude Code resume waits for a terminal:
// three that can run scripts are installed, one of them with an icon of
// its own in the hicolor theme.
class TerminalQuestionSheetTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        apps = std::make_unique<FakeApps>(path("apps"));
        // The claude program is what gets resumed; the other three are the terminals to choose
        // between.
        for (const char *program : {"gnome-terminal", "konsole", "kitty", "claude"})
            apps->addProgram(program);
        apps->addEntry("org.kde.konsole.desktop", "Konsole", "konsole", {"Icon=utilities-terminal"});
        QImage icon(48, 48, QImage::Format_ARGB32);
        icon.fill(QColor("#3b6fd4"));
        // The icon goes where the hicolor theme keeps its 48 pixel application icons, under the
        // name given by the Icon key above, so that an icon theme lookup can find it.
        QDir().mkpath(apps->dataFolder() + "/icons/hicolor/48x48/apps");
        icon.save(apps->dataFolder() + "/icons/hicolor/48x48/apps/utilities-terminal.png");

        QDir().mkpath(path("projects/shop"));
        session.id = kClaudeID;
        session.sessionID = kClaudeID;
        session.provider = "claude";
        session.addedAt = session.updatedAt = "2025-03-14T09:26:53.589Z";
        record = commandImlet("shop", "#!/bin/bash\nexit 0\n");
        record.projectPath = path("projects/shop");
        record.sessions = QList<SessionEntry>{session};
        writeRegistry({record});
        store = startedStore(registryPath());
        host = std::make_unique<ItemHost>(QSize(420, 200));
    }
    // The sheet was given a plain pointer to the store, so the host goes before the store, and the
    // store before the fake programs it was set up on. Messages are checked after all three are
    // gone, so one raised by their destruction counts too.
    void TearDown() override
    {
        host.reset();
        store.reset();
        apps.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QQuickItem *named(const QString &name)
    {
        const QList<QQuickItem *> found = itemsNamed(host->window().contentItem(), name);
        return found.isEmpty() ? nullptr : found.first();
    }

    // The window is grabbed first so that the position is read after layout. An item of 100 by 40
    // at (10, 20) in the scene is clicked at (60, 40). A null item fails the test but ends only
    // this helper, not the test that called it.
    void click(QQuickItem *item)
    {
        ASSERT_TRUE(item);
        host->grab();
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(&host->window(), Qt::LeftButton, {}, centre.toPoint());
    }

    MessageCatcher catcher;
    std::unique_ptr<FakeApps> apps;
    SessionEntry session;
    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<ItemHost> host;
};

TEST_F(TerminalQuestionSheetTest, AClickedTileResumesInThatTerminalAndCancelOnlyCloses)
{
    RecordingLauncher launcher;
    store->resumeInTerminal(session, record);
    ASSERT_TRUE(store->terminalQuestion());

    QQuickItem *sheet = host->add(QStringLiteral("app/TerminalQuestionSheet.qml"),
                                  {{"store", QVariant::fromValue(store.get())}});
    ASSERT_TRUE(sheet) << host->errors().join('\n').toStdString();
    QSignalSpy done(sheet, SIGNAL(done()));
    host->grab();
    host->saveScreenshot("terminal-question.png");
    ASSERT_TRUE(named("terminalTile_org.gnome.Terminal.desktop"));
    ASSERT_TRUE(named("terminalTile_org.kde.konsole.desktop"));
    // 380 + 2 * 22 is 424, wider than the host's 420, so the sheet must keep its own width and not
    // shrink to the window.
    EXPECT_GE(sheet->width(), 380 + 2 * 22);

    // Cancel is clicked first because it leaves the question standing, so the same sheet can then
    // be used to pick a tile.
    click(named("terminalQuestionCancel"));
    EXPECT_EQ(done.count(), 1);
    EXPECT_TRUE(store->terminalQuestion()) << "the window's dismissal drops it, not the button";
    EXPECT_TRUE(launcher.starts.isEmpty());

    click(named("terminalTile_kitty.desktop"));
    // The spy is not cleared in between, so the tile's own done() brings the count from 1 to 2.
    EXPECT_EQ(done.count(), 2);
    EXPECT_FALSE(store->terminalQuestion());
    ASSERT_EQ(launcher.starts.size(), 1) << store->errorMessage().toStdString();
    EXPECT_EQ(launcher.starts[0].program, apps->binFolder() + "/kitty");
    // What is remembered is the name of the desktop entry, not the path of the program that was
    // started.
    EXPECT_EQ(Defaults::shared().stringValue(ExternalApps::terminalKey), "kitty.desktop");
}

}
