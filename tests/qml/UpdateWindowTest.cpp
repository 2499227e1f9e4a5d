/*
 * Checks the update interface at three levels: UpdateView with a model set to a given screen, the
 * whole update window, and UpdatesSection with its switches. The tests put the model, the driver
 * or the Updates object into a state directly, then compare visible texts, window geometry, saved
 * defaults or the number of callbacks. Tests that load QML build the fixture's host themselves, in
 * the size they need. A test can replace the Updates instance that QML sees, so TearDown sets it
 * back to null after each one.
 */
#include "Crypto.h"
#include "Defaults.h"
#include "ImletUserDriver.h"
#include "SharingPause.h"
#include "Theme.h"
#include "UpdateModel.h"
#include "Updates.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/ShowText.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {

// The length is 1024 * 1024 bytes, which the view shows as 1.0 MB. The notes hold a heading, a
// list, an escaped character and a line long enough to wrap, so the screenshots show how each is
// drawn.
UpdateItem update()
{
    UpdateItem item;
    item.version = "2.4";
    item.build = 58;
    item.downloadLength = 1048576;
    item.releaseNotesHTML = "<h2>New</h2><ul><li>Faster start</li><li>Fix &amp; polish, with a longer line that "
                            "wraps under its own text and not under the bullet</li></ul>";
    return item;
}

class UpdateWindowTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The QML goes before the messages are read, so a message raised while it is torn down is
        // counted as well.
        host.reset();
        Theme::shared().setDark(false);
        // The offscreen platform cannot raise a window; every other message
        // is a fault.
        QStringList messages = catcher.messages();
        messages.removeAll("This plugin does not support raise()");
        EXPECT_TRUE(messages.isEmpty()) << messages.join('\n').toStdString();
        Updates::setQmlInstance(nullptr);
        Sandbox::TearDown();
    }

    // A missing item and a hidden one both give an empty string, as does a visible item without
    // text. An empty expectation therefore says that nothing is shown, but not why.
    QString visibleText(QQuickItem *root, const QString &name)
    {
        QQuickItem *item = itemNamed(root, name);
        return item && item->isVisible() ? item->property("text").toString() : QString();
    }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
};

// The found, downloading and ready screens, light and dark, as the window
// draws them.
TEST_F(UpdateWindowTest, ScreensShowTheirTextsAndButtons)
{
    struct Row {
        const char *name;
        UpdateModel::Screen screen;
        // An empty string here means that the screen must show nothing in that place. The found
        // screen has no progress text, for example, and the downloading screen has no primary
        // button.
        QString title, subtitle, progress, primary, secondary;
    };
    const Row rows[] = {
        {"found", UpdateModel::Screen::found, "Imlet 2.4 is ready", "You have 2.3 · 1.0 MB", "", "Update", "Later"},
        {"downloading", UpdateModel::Screen::downloading, "Downloading Imlet 2.4", "",
         "50%  ·  0.5 MB of 1.0 MB", "", "Cancel"},
        {"readyToInstall", UpdateModel::Screen::readyToInstall, "Ready to install", "Imlet will restart to finish.",
         "", "Install & Restart", "Later"},
    };
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        for (const Row &row : rows) {
            host = std::make_unique<ItemHost>(QSize(460, 480));
            UpdateModel model("2.3", "57");
            model.setHasUpdater(true);
            // Each round starts at the found screen because that call gives the model its update.
            // The ready screen is then shown without an item and relies on this earlier step.
            model.show(UpdateModel::Screen::found, update());
            if (row.screen == UpdateModel::Screen::downloading) {
                model.show(row.screen, update());
                // The expected size is set before bytes arrive, since the share is measured
                // against it: 524288 of 1048576 gives 50% and 0.5 MB of 1.0 MB.
                model.setExpected(1048576);
                model.addReceived(524288);
            } else if (row.screen != UpdateModel::Screen::found) {
                model.show(row.screen);
            }
            QQuickItem *view = host->add("app/UpdateView.qml", {{"model", QVariant::fromValue(&model)}});
            ASSERT_TRUE(view) << host->errors().join('\n').toStdString();
            // The width comes first because text wraps to it; the implicit height fits only once
            // the 460 are in place.
            view->setWidth(460);
            view->setHeight(view->implicitHeight());
            host->grab();
            EXPECT_EQ(visibleText(view, "updateTitle"), row.title) << row.name;
            EXPECT_EQ(visibleText(view, "updateSubtitle"), row.subtitle) << row.name;
            EXPECT_EQ(visibleText(view, "updateProgressText"), row.progress) << row.name;
            EXPECT_EQ(visibleText(view, "primaryButton"), row.primary) << row.name;
            EXPECT_EQ(visibleText(view, "secondaryButton"), row.secondary) << row.name;
            // Skip belongs to the found screen alone, so the text must be present there and empty
            // on the other two.
            EXPECT_EQ(visibleText(view, "skipButton").isEmpty(), row.screen != UpdateModel::Screen::found) << row.name;
            host->saveScreenshot(QString("update-%1-%2.png").arg(row.name, dark ? "dark" : "light"));
            // The view points to the model, which is a local of this round, so the host has to go
            // before the round ends.
            host.reset();
        }
    }
}

TEST_F(UpdateWindowTest, WindowKeepsItsTopEdgeAsItsHeightFollowsTheScreen)
{
    host = std::make_unique<ItemHost>();
    UpdateModel model("2.3", "57");
    model.setHasUpdater(true);
    model.show(UpdateModel::Screen::found, update());
    // The component is a window of its own, so it is created from the engine directly and not
    // placed inside the host's window.
    QQmlComponent component(&host->engine(), QUrl("qrc:/Imlet/app/UpdateWindow.qml"));
    // Declared after the model and the component, so the window is destroyed before both of them.
    std::unique_ptr<QObject> made(component.createWithInitialProperties({{"model", QVariant::fromValue(&model)}}));
    ASSERT_TRUE(made) << component.errorString().toStdString();
    auto *window = qobject_cast<QQuickWindow *>(made.get());
    ASSERT_TRUE(window);
    window->show();
    // The height settles some time after show(), so the top edge and the height are noted only
    // once it has passed 250.
    ASSERT_TRUE(waitUntil([&] { return window->height() > 250; }));
    const int top = window->y();
    const int tall = window->height();
    model.show(UpdateModel::Screen::readyToInstall);
    // An unmoved top edge proves nothing until the height has changed, so the test waits for the
    // shrinking before it reads y.
    ASSERT_TRUE(waitUntil([&] { return window->height() < tall; }));
    EXPECT_EQ(window->y(), top);
    EXPECT_EQ(window->width(), 460);
}

TEST_F(UpdateWindowTest, SectionWithoutAFeedOnlySaysSo)
{
    host = std::make_unique<ItemHost>(QSize(500, 200));
    // No instance is set with setQmlInstance here, unlike in the next test, so the section shows
    // the state of the build itself.
    QQuickItem *section = host->add("app/UpdatesSection.qml");
    ASSERT_TRUE(section) << host->errors().join('\n').toStdString();
    section->setWidth(500);
    host->grab();
    EXPECT_EQ(visibleText(section, "notSetUpLabel"), "Updates aren't set up in this build");
    EXPECT_TRUE(visibleText(section, "checkNowButton").isEmpty());
    EXPECT_TRUE(visibleText(section, "automaticChecksSwitch").isEmpty());
    EXPECT_TRUE(visibleText(section, "versionLabel").startsWith("Imlet "));
    EXPECT_EQ(Updates::shared().existingUpdater(), nullptr) << "showing the section made an updater";
    host->saveScreenshot("updates-section-not-set-up.png");
}

TEST_F(UpdateWindowTest, DownloadSwitchFollowsChecksAndKeepsItsValue)
{
    // Updates is given this object, so it is declared first and outlives it.
    SharingPause pause(Defaults::shared());
    // A key made for this test alone; nothing is ever fetched.
    const auto key = Crypto::newSigningKey();
    ASSERT_TRUE(key);
    // With a feed and a public key the section counts as set up: the switches appear and the label
    // that says otherwise stays hidden.
    Updates updates({"https://imlet.example/feed.json", key->publicKey.toBase64(), "2.3", "57", "Imlet's makers"},
                    Defaults::shared(), pause);
    // Comes before the section is loaded, so that its QML finds this instance from the start.
    Updates::setQmlInstance(&updates);
    host = std::make_unique<ItemHost>(QSize(500, 240));
    QQuickItem *section = host->add("app/UpdatesSection.qml");
    ASSERT_TRUE(section) << host->errors().join('\n').toStdString();
    section->setWidth(500);
    QQuickItem *checks = itemNamed(section, "automaticChecksSwitch");
    QQuickItem *downloads = itemNamed(section, "automaticDownloadsSwitch");
    ASSERT_TRUE(checks && downloads);
    EXPECT_EQ(visibleText(section, "versionLabel"), "Imlet 2.3 (57)");
    EXPECT_TRUE(visibleText(section, "notSetUpLabel").isEmpty());

    // Three clicks in an order that matters: checks on, which makes the download switch usable,
    // then downloads on, then checks off. The last one must disable the download switch but leave
    // its value true, both on screen and in the saved defaults.
    clickCentre(host->window(), checks);
    EXPECT_EQ(Defaults::shared().boolValue("updates/automaticallyChecks"), true);
    EXPECT_TRUE(downloads->isEnabled());
    clickCentre(host->window(), downloads);
    EXPECT_EQ(Defaults::shared().boolValue("updates/automaticallyDownloads"), true);
    clickCentre(host->window(), checks);
    EXPECT_EQ(Defaults::shared().boolValue("updates/automaticallyChecks"), false);
    EXPECT_FALSE(downloads->isEnabled());
    EXPECT_TRUE(downloads->property("checked").toBool()) << "the value is kept while disabled";
    EXPECT_EQ(Defaults::shared().boolValue("updates/automaticallyDownloads"), true);
    host->saveScreenshot("updates-section.png");
}

}

namespace {

// The real window: closing it with its close button answers the check's
// cancellation once, and a later Cancel finds nothing to answer.
TEST_F(UpdateWindowTest, ClosingTheRealWindowCancelsTheCheckOnce)
{
    // The driver owns the window host and opens a window of its own, so the fixture's host stays
    // empty in this test.
    ImletUserDriver driver("2.3", "57", std::make_unique<QmlUpdateWindowHost>());
    int cancels = 0;
    driver.showUserInitiatedUpdateCheck([&] { ++cancels; });
    ASSERT_TRUE(driver.host().isOpen());
    QQuickWindow *window = nullptr;
    // The window is reached through the application's list of top level windows. The title picks
    // it out, and the visibility check passes over a hidden window with the same title.
    for (QWindow *each : QGuiApplication::topLevelWindows())
        if (each->title() == "Software Update" && each->isVisible())
            window = qobject_cast<QQuickWindow *>(each);
    ASSERT_TRUE(window);
    window->close();
    EXPECT_FALSE(driver.host().isOpen());
    // The window is closed by now, so the action is called on the model itself. A second answer
    // would raise the count to 2.
    driver.model().secondary();
    EXPECT_EQ(cancels, 1);
}

}
