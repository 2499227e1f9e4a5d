#include "DockGuideState.h"

#include "DesktopEntry.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "support/FakeFileManager.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A store that has just made a real app-menu launcher for a command imlet
// whose start script is written as Imlet writes it.
class DockGuideStateTest : public Sandbox
{
protected:
    void TearDown() override
    {
        store.reset();
        Sandbox::TearDown();
    }

    void addToAppMenu(const QString &name)
    {
        QDir().mkpath(path("projects/site"));
        const QString script = writeFile("projects/site/Start.command", "#!/bin/bash\nexec sleep 60\n", 0700);
        record = ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path("projects/site"),
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               timestampNow(), timestampNow());
        writeRegistry({record});
        store = startedStore(registryPath());
        ASSERT_TRUE(store->addToDock(record, true));
        ASSERT_TRUE(store->dockGuide());
    }

    ProjectRecord record;
    std::unique_ptr<RegistryStore> store;
};

TEST_F(DockGuideStateTest, TheTextsNameTheImletAsItIsWritten)
{
    addToAppMenu(QStringLiteral("Tally \"beta\"\nnight"));
    DockGuideState guide;
    guide.setStore(store.get());
    const QString name = QStringLiteral("Tally \"beta\"\nnight");
    EXPECT_EQ(guide.title(), name + " is ready for your app menu");
    EXPECT_EQ(guide.explanation(),
              "Drag it from Applications into the app menu. Clicking it starts " + name + " through Imlet.");
    EXPECT_EQ(guide.accessibleLabel(), "Drag " + name + " from your Applications folder into the app menu");
    EXPECT_EQ(guide.iconInitial(), record.initial());

    // The file the guide points at is the launcher that was written, and it
    // is a valid desktop entry that names the imlet.
    const QString launcher = guide.launcher();
    EXPECT_TRUE(QFileInfo(launcher).isFile()) << launcher.toStdString();
    EXPECT_TRUE(launcher.endsWith(".desktop"));
    QProcess validate;
    validate.start("desktop-file-validate", {launcher});
    ASSERT_TRUE(validate.waitForFinished(30000));
    EXPECT_EQ(validate.exitCode(), 0) << validate.readAllStandardOutput().toStdString();
    const std::optional<DesktopEntry> entry = DesktopEntry::parse(readFile(launcher));
    ASSERT_TRUE(entry);
    EXPECT_EQ(entry->value("Name"), name);

    // Closing the sheet clears the request; the sheet still shows its imlet
    // while it goes.
    store->setDockGuide(std::nullopt);
    EXPECT_EQ(guide.name(), name);
}

TEST_F(DockGuideStateTest, TheIconFollowsTheCurveFromTheFolderIntoTheSlot)
{
    struct Case {
        const char *what;
        double t;
        QPointF centre;
    };
    const Case cases[] = {
        {"in the Applications window", 0, {60, 54}},
        {"over the top, halfway", 0.5, {147.5, 13.25}},
        {"in the landing slot", 1, {211, 52}},
        {"never before the start", -0.5, {60, 54}},
        {"never past the slot", 2, {211, 52}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const QPointF at = DockGuideState::glidePoint(c.t);
        EXPECT_NEAR(at.x(), c.centre.x(), 1e-9);
        EXPECT_NEAR(at.y(), c.centre.y(), 1e-9);
    }
}

TEST_F(DockGuideStateTest, ReducedMotionLandsAtOnceOtherwiseTheSlotLightsAfterTheGlide)
{
    addToAppMenu(QStringLiteral("site"));
    {
        DockGuideState guide;
        guide.setStore(store.get());
        guide.setReduceMotion(true);
        EXPECT_FALSE(guide.begin()) << "nothing to animate";
        EXPECT_EQ(guide.progress(), 1);
        EXPECT_TRUE(guide.landed());
        EXPECT_EQ(guide.glideCentre(), QPointF(211, 52));
    }
    DockGuideState guide;
    guide.setStore(store.get());
    QSignalSpy landed(&guide, &DockGuideState::landedChanged);
    EXPECT_TRUE(guide.begin());
    EXPECT_EQ(guide.progress(), 0);
    EXPECT_FALSE(guide.landed()) << "the slot waits for the icon";
    guide.setProgress(1);
    EXPECT_TRUE(waitUntil([&] { return guide.landed(); }));
    EXPECT_EQ(landed.count(), 1);
}

// "Show in Files" asks the desktop's file manager, over the session bus, to
// select the launcher file.
TEST_F(DockGuideStateTest, ShowInFilesSelectsTheLauncherInTheFileManager)
{
    addToAppMenu(QStringLiteral("site"));
    FakeFileManager files;
    ASSERT_TRUE(files.registered());
    DockGuideState guide;
    guide.setStore(store.get());
    guide.showInFiles();
    ASSERT_TRUE(waitUntil([&] { return !files.shown().isEmpty(); }));
    EXPECT_EQ(files.shown().first(), QStringList{QUrl::fromLocalFile(guide.launcher()).toString()});
    EXPECT_TRUE(store->dockGuide()) << "the sheet stays open";
}

} // namespace
