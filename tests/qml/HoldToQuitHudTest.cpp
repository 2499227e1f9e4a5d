/*
 * Holds the hold-to-quit notice against a real front window and follows both through a hold.
 * Starting a hold shows the notice and fades the window's content to nothing; cancelling brings
 * the content back, and the notice is dismissed separately. Two further calls hide the notice and
 * restore the windows without a fade. Fades are waited for, while changes that must be immediate
 * are read right after the call.
 */
#include "HoldToQuitHud.h"

#include "QmlEngineSetup.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <memory>

namespace {

class HoldToQuitHudTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setUpQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(R"(
import QtQuick
Window {
    width: 640; height: 420; color: "#f4f4f4"
    Rectangle { x: 40; y: 40; width: 240; height: 120; radius: 8; color: "#3a7bd5" }
})", QUrl());
        front.reset(qobject_cast<QQuickWindow *>(component.create()));
        ASSERT_TRUE(front) << component.errorString().toStdString();
        front->setPosition(100, 80);
        front->show();
        front->requestActivate();
        // Focus arrives asynchronously. It has to be on the front window before a hold starts, or
        // the later check that the notice left it there would mean nothing.
        ASSERT_TRUE(waitUntil([&] { return QGuiApplication::focusWindow() == front.get(); }));
        hud = std::make_unique<HoldToQuitHud>(engine);
    }

    void TearDown() override
    {
        // The notice goes before the window it was shown over, and both before the engine, which
        // is a member and outlives this call.
        hud.reset();
        front.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    MessageCatcher catcher;
    QQmlEngine engine;
    std::unique_ptr<QQuickWindow> front;
    std::unique_ptr<HoldToQuitHud> hud;
};

TEST_F(HoldToQuitHudTest, NoticeFloatsOverTheFrontWindowWhileItFades)
{
    hud->begin(front.get());
    QQuickWindow *notice = hud->notice();
    ASSERT_TRUE(notice);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(notice->flags().testFlag(Qt::WindowTransparentForInput));
    // A distance of 2 allows one pixel of rounding on each axis.
    EXPECT_LE((notice->geometry().center() - front->frameGeometry().center()).manhattanLength(), 2)
        << "centred on the front window";
    EXPECT_EQ(QGuiApplication::focusWindow(), front.get()) << "the notice never takes the keys";

    QQuickItem *content = front->contentItem();
    EXPECT_TRUE(waitUntil([&] { return content->opacity() == 0; })) << "the window fades out under the notice";

    if (const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR"); !dir.isEmpty()) {
        // A window has to be exposed before grabbing it gives a picture.
        ASSERT_TRUE(waitUntil([&] { return notice->isExposed(); }));
        notice->grabWindow().save(QString::fromLocal8Bit(dir) + QStringLiteral("/hold-to-quit-hud.png"));
    }

    hud->fadeBack();
    EXPECT_TRUE(waitUntil([&] { return content->opacity() == 1; }));
    EXPECT_TRUE(notice->isVisible()) << "the notice stays after a cancel";
    hud->dismissNotice();
    EXPECT_TRUE(waitUntil([&] { return !notice->isVisible(); }));
}

// A hold that begins while the notice fades out keeps it on screen.
TEST_F(HoldToQuitHudTest, NewHoldKeepsAFadingNotice)
{
    hud->begin(front.get());
    hud->fadeBack();
    hud->dismissNotice();
    hud->begin(front.get());
    QQuickItem *plate = hud->notice()->contentItem();
    // Read without waiting: the new hold must undo the started fade at once.
    EXPECT_EQ(plate->opacity(), 1);
    bool stayed = true;
    // Succeeds early only if the notice disappears, so the result is ignored and a full 600 ms
    // wait is the good case. The last visibility seen stays in the flag.
    waitUntil([&] { return !(stayed = hud->notice()->isVisible()); }, std::chrono::milliseconds(600));
    EXPECT_TRUE(stayed);

    // An armed hold hides the notice at once; a completed one brings the
    // windows back at once.
    hud->hideNotice();
    EXPECT_FALSE(hud->notice()->isVisible());
    hud->restoreWindows();
    EXPECT_EQ(front->contentItem()->opacity(), 1);
}

} // namespace
