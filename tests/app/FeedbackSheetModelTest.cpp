/*
 * Takes the feedback sheet's model through its whole life: begin() asks for a picture of the page,
 * polls on a manual clock pick it up, send() delivers the note, and closing removes the capture
 * folder. Captures are held by the fake snapshotter and time moves when a test says so, while
 * sending runs over real connections and is waited for. A test therefore sets the picture it wants
 * first, then calls show(), then tick(), and after that looks at the picture or sends.
 */
#include "FeedbackSheetModel.h"

#include "FeedbackSheetFolder.h"

#include "support/FeedbackFixture.h"
#include "support/ManualClock.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Reads the dimensions through the image reader without decoding the whole picture. Bytes it
// cannot read give an invalid size, which fails the comparison in the test.
QSize jpegSize(const QByteArray &bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    QImageReader reader(&buffer, "jpeg");
    return reader.size();
}

} // namespace

// The sheet as the window shows it, without a window: my real center sends
// to Ann's real server, and time passes on a clock of the test's own.
class FeedbackSheetModelTest : public FeedbackFixture
{
protected:
    // Makes a sheet that has not begun yet. The timers are set here, before any begin(), so that
    // its polls run on the test's clock and not in real time.
    std::unique_ptr<FeedbackSheetModel> sheet()
    {
        auto model = std::make_unique<FeedbackSheetModel>();
        model->setCenter(center.get());
        model->setReceivedID(receivedX().id());
        model->setPreviews(previews.get());
        model->setTimers(clock.timers());
        return model;
    }

    // Shows the sheet and waits until the page's picture is being taken.
    void show(FeedbackSheetModel &model)
    {
        // Captures from earlier sheets may still be in the held list, so the wait is for the list
        // to grow, not for it to be non-empty. It also ends if the model stops taking a picture,
        // which is what happens when the page cannot be opened.
        const qsizetype asked = snapshotter->held.size();
        model.begin();
        ASSERT_TRUE(waitUntil([&] { return snapshotter->held.size() > asked || !model.takingPicture(); }));
    }

    // Lets one poll pass once the capture has had its turn.
    void tick()
    {
        // Pending events run first so that a finished capture can be delivered before the poll
        // looks for it. Advancing the clock first could spend the poll on a picture that is not
        // there yet.
        QCoreApplication::processEvents();
        clock.advance(FeedbackSheetModel::pollInterval);
    }

    // True means that sending has ended, not that the note arrived: a failed send gives true as
    // well, and so does a send() that never started. Callers check problem() or Ann's received
    // feedback for the outcome.
    bool sendAndWait(FeedbackSheetModel &model)
    {
        model.send();
        return waitUntil([&] { return !model.sending(); });
    }

    QString runtimeFolder() const { return qEnvironmentVariable("XDG_RUNTIME_DIR") + QStringLiteral("/ImletFeedback"); }

    ManualClock clock;
};

TEST_F(FeedbackSheetModelTest, APictureOfThePageGoesNineHundredWideWithTheTrimmedNoteAndTheFolderGoes)
{
    snapshotter->picture = pagePicture({1800, 1200});
    auto model = sheet();
    QSignalSpy done(model.get(), &FeedbackSheetModel::done);
    EXPECT_EQ(model->title(), QStringLiteral("Feedback on X"));
    EXPECT_EQ(model->destination(), QStringLiteral("Goes to Ann Lee's computer, nowhere else."));
    EXPECT_TRUE(model->takingPicture()) << "the progress shows from the start";

    ASSERT_NO_FATAL_FAILURE(show(*model));
    ASSERT_EQ(snapshotter->held.size(), 1);
    EXPECT_TRUE(snapshotter->held.first().shot.url.host().endsWith(QStringLiteral(".localhost")))
        << "the page comes through my forwarder";
    EXPECT_EQ(model->captureFolder(), runtimeFolder());
    EXPECT_EQ(modeOf(runtimeFolder()) & 0777, 0700u);
    tick();
    ASSERT_TRUE(model->hasPicture());
    EXPECT_FALSE(model->takingPicture());
    // The model keeps the picture at full size. Scaling happens for the sending: 1800 by 1200
    // becomes 900 by 600 below, half of each side.
    EXPECT_EQ(model->picture().size(), QSize(1800, 1200));
    EXPECT_TRUE(QDir(runtimeFolder()).isEmpty()) << "the picture's file is read once and deleted";

    model->setNote(QStringLiteral("  Too small \n"));
    ASSERT_TRUE(model->canSend());
    ASSERT_TRUE(sendAndWait(*model));
    ASSERT_EQ(annHost.feedback.size(), 1);
    EXPECT_EQ(annHost.feedback.first().note, QStringLiteral("Too small"));
    EXPECT_EQ(annHost.feedback.first().imlet, x);
    ASSERT_TRUE(annHost.feedback.first().image);
    const QByteArray &jpeg = *annHost.feedback.first().image;
    EXPECT_TRUE(jpeg.startsWith("\xFF\xD8\xFF"));
    EXPECT_LT(jpeg.size(), 150000);
    EXPECT_EQ(jpegSize(jpeg), QSize(900, 600));
    EXPECT_EQ(done.size(), 1);
    EXPECT_TRUE(model->problem().isEmpty());
    EXPECT_FALSE(QFileInfo::exists(runtimeFolder())) << "the folder goes with the sheet";
}

TEST_F(FeedbackSheetModelTest, ANoteGoesWithoutPictureWhenLeftOutOrWhenThePageCannotBeOpened)
{
    {
        SCOPED_TRACE("left out");
        snapshotter->picture = pagePicture({600, 400});
        auto model = sheet();
        ASSERT_NO_FATAL_FAILURE(show(*model));
        tick();
        ASSERT_TRUE(model->hasPicture());
        EXPECT_EQ(model->picture().size(), QSize(600, 400));
        model->setIncludePicture(false);
        model->setNote(QStringLiteral("Nice"));
        ASSERT_TRUE(sendAndWait(*model));
        ASSERT_EQ(annHost.feedback.size(), 1);
        EXPECT_FALSE(annHost.feedback.last().image);
    }
    {
        SCOPED_TRACE("X not running");
        // Without a port for X its page cannot be opened, so begin() ends the picture-taking
        // without asking for a capture. The held list is cleared below because the first block
        // left its own capture there.
        annHost.ports.remove(x);
        auto model = sheet();
        snapshotter->held.clear();
        model->begin();
        ASSERT_TRUE(waitUntil([&] { return !model->takingPicture(); }));
        EXPECT_FALSE(model->hasPicture());
        EXPECT_TRUE(snapshotter->held.isEmpty()) << "nothing to picture";
        EXPECT_TRUE(model->captureFolder().isEmpty()) << "no folder is made for nothing";
        model->setNote(QStringLiteral("Is it down?"));
        ASSERT_TRUE(sendAndWait(*model));
        // The count includes the note from the first block, as both blocks send to the same host.
        ASSERT_EQ(annHost.feedback.size(), 2);
        EXPECT_EQ(annHost.feedback.last().note, QStringLiteral("Is it down?"));
        EXPECT_FALSE(annHost.feedback.last().image);
    }
}

TEST_F(FeedbackSheetModelTest, ANoteOfBlanksCannotBeSent)
{
    auto model = sheet();
    for (const QString &blank : {QString(), QStringLiteral("   "), QStringLiteral(" \n\t\n ")}) {
        model->setNote(blank);
        EXPECT_FALSE(model->canSend()) << blank.toStdString();
        // send() is called although canSend() is false, to show that the model itself refuses and
        // does not rely on a disabled button.
        model->send();
        EXPECT_FALSE(model->sending());
    }
    // Gives a delivery that was started by mistake the chance to show up before the list is
    // checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(annHost.feedback.isEmpty());
}

// What the sheet shows when a send fails, with the note kept for another
// try and the problem gone the moment it is tried.
TEST_F(FeedbackSheetModelTest, AFailedSendTellsWhyAndKeepsTheNote)
{
    // The order of the rows matters: stopping the server is not undone, so it comes last. The
    // refusal set by the first row is still in force during the second, but an unreachable
    // computer is what gets reported there.
    const struct {
        const char *name;
        std::function<void()> failure;
        QString problem;
    } rows[] = {
        {"Ann takes no feedback on X", [&] { annStore->setAcceptsFeedback(false, x); },
         QStringLiteral("Ann Lee has turned off feedback for this imlet.")},
        {"Ann's computer is away", [&] { annServer->stop(); },
         QStringLiteral("Ann Lee's computer can't be reached right now. Try again when they're online.")},
    };
    snapshotter->picture = pagePicture({800, 500});
    for (const auto &row : rows) {
        SCOPED_TRACE(row.name);
        auto model = sheet();
        QSignalSpy done(model.get(), &FeedbackSheetModel::done);
        ASSERT_NO_FATAL_FAILURE(show(*model));
        tick();
        ASSERT_TRUE(model->hasPicture());
        // The failure is brought about after the picture is in, because taking it needs Ann's
        // server to be reachable. This also shows that a failed send leaves the picture in place.
        row.failure();
        model->setNote(QStringLiteral("The button is too small"));
        ASSERT_TRUE(sendAndWait(*model));
        EXPECT_EQ(model->problem(), row.problem);
        EXPECT_TRUE(done.isEmpty()) << "the sheet stays open";
        EXPECT_EQ(model->note(), QStringLiteral("The button is too small"));
        EXPECT_TRUE(model->hasPicture());
        EXPECT_TRUE(model->canSend());

        // Called directly and not through sendAndWait(), since the checks that follow look at the
        // state between the start of the try and its end.
        model->send();
        EXPECT_TRUE(model->sending());
        EXPECT_TRUE(model->problem().isEmpty()) << "the red text goes as the next try starts";
        ASSERT_TRUE(waitUntil([&] { return !model->sending(); }));
        EXPECT_EQ(model->problem(), row.problem);
    }
    EXPECT_TRUE(annHost.feedback.isEmpty());
}

TEST_F(FeedbackSheetModelTest, WithoutAConnectionForTheOwnerTheTextsNameTheOwner)
{
    // A refusal names the person passed in, while an error without a text of its own falls back to
    // a general sentence that leaves the name out.
    EXPECT_EQ(FeedbackSheetModel::problemText(SharingError::refused(ShareRefusal::unshared), QStringLiteral("the owner")),
              QStringLiteral("the owner has turned off feedback for this imlet."));
    EXPECT_EQ(FeedbackSheetModel::problemText(SharingError::notPaired(), QStringLiteral("Ann")),
              QStringLiteral("That didn't go through. Try again."));

    auto model = sheet();
    // The connection is removed after the sheet was made, so a name stored at the start would
    // still say Ann Lee here.
    center->remove(*center->connections()->connection(annPeer()));
    EXPECT_EQ(model->destination(), QStringLiteral("Goes to the owner's computer, nowhere else."))
        << "the name is looked up each time it is shown";
}

// The capture is slow or never comes: the sheet gives up after 30 polls, and
// a picture that comes once the sheet has gone is never written, so nothing
// is left behind in the folder.
TEST_F(FeedbackSheetModelTest, APictureThatNeverComesEndsTheWaitAndALateOneLeavesNoFile)
{
    auto model = sheet();
    ASSERT_NO_FATAL_FAILURE(show(*model));
    ASSERT_EQ(snapshotter->held.size(), 1);
    // Starts at 1 to stop one poll short of the limit: with a limit of 30 it ticks 29 times, and
    // the tick after the loop is the one that gives up.
    for (int i = 1; i < FeedbackSheetModel::pollsBeforeGivingUp; ++i)
        tick();
    EXPECT_TRUE(model->takingPicture()) << "29 polls: still waiting";
    tick();
    EXPECT_FALSE(model->takingPicture());
    EXPECT_FALSE(model->hasPicture());

    model->close();
    EXPECT_FALSE(QFileInfo::exists(runtimeFolder()));
    // Answers the capture held since show(), now that the sheet is closed. Writing its file would
    // need the folder made again, which is what the last check rules out.
    snapshotter->answer(0, pagePicture({1280, 800}));
    EXPECT_FALSE(QFileInfo::exists(runtimeFolder())) << "a late picture makes no folder again";
}
