/*
 * Runs the feedback sheet from my side to the peer's real server and checks what arrives there.
 * showSheet loads the sheet and picks out its model; a test then waits for the picture step to
 * finish, types and clicks, and compares the sheet, the model and the feedback recorded by the
 * peer's host. Most tests run once per theme and drop the window between passes. The last test
 * instead reaches the sheet through the window's state and the sidebar menu.
 */
#include "ContentViewState.h"
#include "FeedbackSheetModel.h"
#include "SidebarModel.h"
#include "Theme.h"

#include "support/FeedbackFixture.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

// The sheet drawn offscreen over my real center and Ann's real server, used
// with keys and clicks.
class FeedbackSheetTest : public FeedbackFixture
{
protected:
    // The window goes first, then the content state lets go of the registry, and the base fixture
    // is torn down last because it owns the objects both were given.
    void TearDown() override
    {
        host.reset();
        Theme::shared().setDark(false);
        content.setStore(nullptr);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        FeedbackFixture::TearDown();
    }

    // Replaces the window with a new one holding the sheet for the received imlet X. Item pointers
    // and model from an earlier pass are dead after this; model is set again from the new sheet.
    // Callers check both the result and model before going on.
    QQuickItem *showSheet(bool dark)
    {
        Theme::shared().setDark(dark);
        host = std::make_unique<ItemHost>(QSize(480, 520));
        QQuickItem *sheet = host->add(QStringLiteral("app/FeedbackSheet.qml"),
                                      {{"center", QVariant::fromValue<QObject *>(center.get())},
                                       {"receivedID", receivedX().id()},
                                       {"previews", QVariant::fromValue<QObject *>(previews.get())}},
                                      QPointF(10, 10));
        EXPECT_TRUE(sheet) << host->errors().join('\n').toStdString();
        if (sheet)
            model = sheet->findChild<FeedbackSheetModel *>(QStringLiteral("feedbackSheetModel"));
        EXPECT_TRUE(model);
        return sheet;
    }

    // Sends one key click per character to the window, so the text lands in whatever has the
    // focus. Characters are cut down to Latin-1, so the text has to stay within that.
    void type(const QString &text)
    {
        for (const QChar c : text)
            QTest::keyClick(&host->window(), c.toLatin1());
    }

    bool shown(QQuickItem *sheet, const char *name) { return itemNamed(sheet, QString::fromLatin1(name))->isVisible(); }

    MessageCatcher catcher;
    ContentViewState content;
    std::unique_ptr<ItemHost> host;
    // Owned by the loaded sheet, so it is valid until host is reset or replaced.
    FeedbackSheetModel *model = nullptr;
};

TEST_F(FeedbackSheetTest, WithThePicturesSwitchTheNoteGoesOnReturn)
{
    // Gives the snapshotter a picture to return, which makes the sheet offer the switch for
    // including it.
    snapshotter->picture = pagePicture({1800, 1200});
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        // Recorded feedback outlives a pass, so it is cleared for the count of 1 below to hold in
        // both themes.
        annHost.feedback.clear();
        QQuickItem *sheet = showSheet(dark);
        ASSERT_TRUE(sheet && model);
        QSignalSpy done(sheet, SIGNAL(done()));
        // Has to be checked before anything runs the event loop, as the picture may be ready soon
        // after.
        EXPECT_TRUE(shown(sheet, "pictureProgress")) << "the picture is being taken";
        EXPECT_FALSE(shown(sheet, "includePicture"));
        ASSERT_TRUE(waitUntil([&] { return model->hasPicture(); }));
        host->grab();
        EXPECT_TRUE(shown(sheet, "picture"));
        EXPECT_FALSE(shown(sheet, "pictureProgress"));
        EXPECT_TRUE(shown(sheet, "includePicture"));
        EXPECT_EQ(itemNamed(sheet, "feedbackTitle")->property("text").toString(), QStringLiteral("Feedback on X"));
        EXPECT_EQ(itemNamed(sheet, "feedbackDestination")->property("text").toString(),
                  QStringLiteral("Goes to Ann Lee's computer, nowhere else."));
        EXPECT_FALSE(itemNamed(sheet, "feedbackSend")->isEnabled());

        // The editor has the keys from the start.
        type(QStringLiteral("  Too small "));
        // The model keeps the spaces as typed. They are trimmed on sending: "  Too small " arrives
        // as "Too small".
        EXPECT_EQ(model->note(), QStringLiteral("  Too small "));
        EXPECT_TRUE(itemNamed(sheet, "feedbackSend")->isEnabled());
        host->saveScreenshot(dark ? QStringLiteral("feedback-picture-dark.png") : QStringLiteral("feedback-picture-light.png"));

        clickCentre(host->window(), itemNamed(sheet, "includePicture"));
        EXPECT_FALSE(model->includePicture());
        // Leaving the picture out dims it but keeps it in view, so the choice can be seen and
        // undone.
        EXPECT_DOUBLE_EQ(itemNamed(sheet, "picture")->opacity(), 0.35);
        // Only for the screenshot: the stock switch slides its knob.
        QTest::qWait(400);
        host->grab();
        host->saveScreenshot(dark ? QStringLiteral("feedback-dimmed-dark.png") : QStringLiteral("feedback-dimmed-light.png"));
        clickCentre(host->window(), itemNamed(sheet, "includePicture"));
        EXPECT_TRUE(model->includePicture());
        EXPECT_DOUBLE_EQ(itemNamed(sheet, "picture")->opacity(), 1.0);

        // Clicking the switch may have taken the focus. Return has to reach the note field to
        // send.
        itemNamed(sheet, "noteField")->forceActiveFocus();
        QTest::keyClick(&host->window(), Qt::Key_Return);
        ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
        ASSERT_EQ(annHost.feedback.size(), 1);
        EXPECT_EQ(annHost.feedback.first().note, QStringLiteral("Too small"));
        EXPECT_TRUE(annHost.feedback.first().image);
        // Drops the sheet before the next pass, while the spy and item pointers of this one go out
        // of scope.
        host.reset();
    }
}

TEST_F(FeedbackSheetTest, WithoutAPictureTheNoteStillGoesAndReturnWaitsForText)
{
    // Without a port for X on the peer's host there is no page to take a picture of, so the
    // capture ends with none.
    annHost.ports.remove(x);
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        annHost.feedback.clear();
        QQuickItem *sheet = showSheet(dark);
        ASSERT_TRUE(sheet && model);
        QSignalSpy done(sheet, SIGNAL(done()));
        ASSERT_TRUE(waitUntil([&] { return !model->takingPicture(); }));
        host->grab();
        EXPECT_TRUE(shown(sheet, "noPicture"));
        EXPECT_FALSE(shown(sheet, "includePicture")) << "no switch without a picture";
        EXPECT_FALSE(shown(sheet, "pictureProgress"));

        QTest::keyClick(&host->window(), Qt::Key_Return);
        // Lets anything the key press queued run first; otherwise a late done signal would be
        // missed by the check.
        QCoreApplication::processEvents();
        EXPECT_TRUE(done.isEmpty()) << "Return does nothing while Send is off";
        type(QStringLiteral("Is it down?"));
        host->grab();
        host->saveScreenshot(dark ? QStringLiteral("feedback-nopicture-dark.png")
                                  : QStringLiteral("feedback-nopicture-light.png"));
        clickCentre(host->window(), itemNamed(sheet, "feedbackSend"));
        ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
        ASSERT_EQ(annHost.feedback.size(), 1);
        // The note is delivered without an image, so a failed capture doesn't block feedback.
        EXPECT_FALSE(annHost.feedback.first().image);
        host.reset();
    }
}

TEST_F(FeedbackSheetTest, AProblemShowsUnderTheNoteAndEscapeCancels)
{
    snapshotter->picture = pagePicture({1280, 800});
    // The peer refuses feedback for X while my side can still take a picture, so the problem
    // appears after Send and not before.
    annStore->setAcceptsFeedback(false, x);
    // Waits until the peer's server has a port again before the sheet asks it for anything.
    ASSERT_TRUE(waitUntil([&] { return annServer->port().has_value(); }));
    for (const bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        QQuickItem *sheet = showSheet(dark);
        ASSERT_TRUE(sheet && model);
        QSignalSpy done(sheet, SIGNAL(done()));
        ASSERT_TRUE(waitUntil([&] { return model->hasPicture(); }));
        // Copied now, because the model may be gone once the sheet has been cancelled.
        const QString folder = model->captureFolder();
        EXPECT_TRUE(QFileInfo(folder).isDir());
        EXPECT_FALSE(shown(sheet, "feedbackProblem"));
        type(QStringLiteral("The <b>button</b> is off"));
        clickCentre(host->window(), itemNamed(sheet, "feedbackSend"));
        // The refusal comes back from the server, so it takes a moment. The tags typed in the note
        // have no part in the message shown.
        ASSERT_TRUE(waitUntil([&] { return shown(sheet, "feedbackProblem"); }));
        EXPECT_EQ(itemNamed(sheet, "feedbackProblem")->property("text").toString(),
                  QStringLiteral("Ann Lee has turned off feedback for this imlet."));
        // A refused note keeps the sheet open, so the text isn't lost.
        EXPECT_TRUE(done.isEmpty());
        host->grab();
        host->saveScreenshot(dark ? QStringLiteral("feedback-problem-dark.png") : QStringLiteral("feedback-problem-light.png"));

        QTest::keyClick(&host->window(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return done.size() == 1; }));
        EXPECT_FALSE(QFileInfo::exists(folder)) << "Cancel takes the picture's folder with it";
        host.reset();
    }
    // Checked after both passes: nothing was accepted in either theme.
    EXPECT_TRUE(annHost.feedback.isEmpty());
}

// The window asks for the sheet from a received imlet's menu and shows it
// in its dialog; Cancel closes it and the window's state lets it go.
TEST_F(FeedbackSheetTest, TheWindowShowsItForAReceivedImletAndCancelClosesIt)
{
    annHost.ports.remove(x);
    registry->setSharing(center.get());
    content.setStore(registry.get());
    host = std::make_unique<ItemHost>(QSize(700, 560));
    QQuickItem *sheets = host->add(QStringLiteral("app/SheetHost.qml"),
                                   {{"store", QVariant::fromValue<QObject *>(registry.get())},
                                    {"state", QVariant::fromValue<QObject *>(&content)},
                                    {"width", 700},
                                    {"height", 560}});
    ASSERT_TRUE(sheets) << host->errors().join('\n').toStdString();

    // A real imlet id under an unknown peer: both halves of the id have to match a received item
    // for the sheet to open.
    content.sendFeedback(QStringLiteral("nobody/") + receivedX().info.id.toString());
    EXPECT_TRUE(content.presentation().isEmpty()) << "nothing for an imlet not in my list";
    // The item's menu in the sidebar, as a right click offers it.
    SidebarModel sidebar;
    sidebar.setState(&content);
    ASSERT_TRUE(sidebar.triggerReceived(receivedX().id(), QStringLiteral("sendFeedback")));
    EXPECT_EQ(content.presentation(), QStringLiteral("feedback"));
    EXPECT_EQ(content.feedbackItemID(), receivedX().id());
    QQuickItem *sheet = nullptr;
    ASSERT_TRUE(waitUntil([&] {
        sheet = itemNamed(host->window().contentItem(), QStringLiteral("feedbackSheet"));
        // Being visible isn't enough for a click: the sheet also needs a width, which it gets once
        // the dialog has laid it out.
        return sheet && sheet->isVisible() && sheet->width() > 0;
    }));
    // Found through the window, because showSheet wasn't used and the fixture's model is still
    // null.
    auto *shownModel = sheet->findChild<FeedbackSheetModel *>(QStringLiteral("feedbackSheetModel"));
    ASSERT_TRUE(shownModel);
    ASSERT_TRUE(waitUntil([&] { return !shownModel->takingPicture(); }));
    host->grab();
    host->saveScreenshot(QStringLiteral("feedback-in-window.png"));
    EXPECT_EQ(itemNamed(sheet, "feedbackTitle")->property("text").toString(), QStringLiteral("Feedback on X"));
    clickCentre(host->window(), itemNamed(sheet, "feedbackCancel"));
    ASSERT_TRUE(waitUntil([&] { return content.presentation().isEmpty(); }));
    // The state has to forget the item as well as the presentation, or it would hold on to an
    // imlet with no sheet open.
    EXPECT_TRUE(content.feedbackItemID().isEmpty());
    EXPECT_TRUE(annHost.feedback.isEmpty());
}
