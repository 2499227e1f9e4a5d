/*
 * Plays both the update engine and the user against ImletUserDriver, and checks that a request is
 * answered at most once however its screen ends. The engine's side is the driver's show calls,
 * given callbacks from Answers that count. The user's side is the buttons of driver->model() and
 * RecordingHost::closeByUser(). The driver owns the host, while the fixture keeps a plain pointer
 * to it for looking at the window.
 */
#include "ImletUserDriver.h"

#include <gtest/gtest.h>

namespace {

// Stands in for the window and notes what the driver asks of it. Nothing is displayed, and an
// alert stays unanswered until the test runs alertDone.
class RecordingHost : public UpdateWindowHost
{
public:
    bool open = false;
    int shows = 0;
    bool lastActivated = false;
    QStringList alerts;
    // Holds the callback of the latest alert only; the next alert replaces it.
    std::function<void()> alertDone;

    void show(UpdateModel &, bool activate) override
    {
        open = true;
        ++shows;
        lastActivated = activate;
    }
    // The driver's own way of closing. It does not run userClosed(), which is what sets it apart
    // from closeByUser().
    void close() override { open = false; }
    bool isOpen() const override { return open; }
    void alert(const QString &title, const QString &text, std::function<void()> done) override
    {
        // The check sits here so that it covers each alert of each test, at the moment the driver
        // raises it.
        EXPECT_FALSE(open) << "an alert closes the window first";
        alerts << title + ": " + text;
        alertDone = std::move(done);
    }
    // The user closes the window with its close button.
    void closeByUser()
    {
        // The flag drops first, so whatever userClosed() sets off already finds the window closed.
        open = false;
        userClosed();
    }
};

// Counts every answer the driver gives the engine.
struct Answers {
    // The callbacks capture this object's address, so it has to stay where it is while the driver
    // may hold one. Assigning {} only resets the counts: a callback given out earlier still works,
    // and a late answer shows up in the new counts.
    int cancels = 0;
    QList<UpdateUserDriver::Choice> choices;
    int acknowledgements = 0;
    std::function<void()> cancel() { return [this] { ++cancels; }; }
    std::function<void(UpdateUserDriver::Choice)> reply()
    {
        return [this](UpdateUserDriver::Choice c) { choices << c; };
    }
    std::function<void()> acknowledge() { return [this] { ++acknowledgements; }; }
    int total() const { return cancels + int(choices.size()) + acknowledgements; }
};

class ImletUserDriverTest : public ::testing::Test
{
protected:
    ImletUserDriverTest()
    {
        auto made = std::make_unique<RecordingHost>();
        // The pointer is taken before the move, which leaves made empty. It is good for as long as
        // the driver keeps the host.
        host = made.get();
        driver = std::make_unique<ImletUserDriver>("2.3", "57", std::move(made));
    }

    // One version and one build above the 2.3 and 57 the driver is made with.
    UpdateItem update(bool informationOnly = false)
    {
        UpdateItem item;
        item.version = "2.4";
        item.build = 58;
        item.informationOnly = informationOnly;
        return item;
    }

    // Brings the driver to a screen through the calls an engine would make, so that the callbacks
    // are armed as in a real update.
    void reach(UpdateModel::Screen screen)
    {
        using S = UpdateModel::Screen;
        switch (screen) {
        case S::checking:
            driver->showUserInitiatedUpdateCheck(answers.cancel());
            return;
        case S::found:
            driver->showUpdateFound(update(), {true, UpdateUserDriver::Stage::notDownloaded}, answers.reply());
            return;
        case S::downloading:
            driver->showDownloadInitiated(answers.cancel());
            return;
        case S::extracting:
            // Extraction follows a download, whose cancel callback was armed. The row for this
            // screen expects 0 cancels, so that callback must no longer fire once extraction has
            // begun.
            driver->showDownloadInitiated(answers.cancel());
            driver->showDownloadDidStartExtractingUpdate();
            return;
        case S::readyToInstall:
            driver->showReadyToInstallAndRelaunch(answers.reply());
            return;
        case S::installing:
            // Installing comes after the user's press on the ready screen. What that press replied
            // is cleared, so that only answers given from the installing screen are counted.
            driver->showReadyToInstallAndRelaunch(answers.reply());
            driver->model().primary();
            answers = {};
            driver->showInstallingUpdate();
            return;
        }
    }

    RecordingHost *host = nullptr;
    std::unique_ptr<ImletUserDriver> driver;
    Answers answers;
};

TEST_F(ImletUserDriverTest, ClosingTheWindowAnswersOnceAsEachScreenSays)
{
    using S = UpdateModel::Screen;
    using C = UpdateUserDriver::Choice;
    // What closing the window must send to the engine: a number of cancels and a list of choices.
    // Both stay empty on the screens where the engine expects no answer.
    struct Row {
        const char *name;
        S screen;
        int cancels;
        QList<C> choices;
    };
    const Row rows[] = {
        {"checking cancels the check", S::checking, 1, {}},
        {"found dismisses", S::found, 0, {C::dismiss}},
        {"downloading cancels the download", S::downloading, 1, {}},
        {"extracting answers nothing", S::extracting, 0, {}},
        {"ready dismisses", S::readyToInstall, 0, {C::dismiss}},
        {"installing answers nothing", S::installing, 0, {}},
    };
    // One driver serves all rows, so each screen is also reached from a driver whose previous
    // window was closed by the user.
    for (const Row &row : rows) {
        answers = {};
        reach(row.screen);
        ASSERT_EQ(driver->model().screen(), row.screen) << row.name;
        ASSERT_TRUE(host->open) << row.name;
        host->closeByUser();
        // A button pressed after the close, and a second close, find the
        // driver disarmed.
        driver->model().primary();
        driver->model().secondary();
        driver->model().skip();
        driver->fireOnClose();
        // The counts are read after the close and all the late presses. A driver that stayed armed
        // would give 2 or more cancels for checking, or dismiss twice for found.
        EXPECT_EQ(answers.cancels, row.cancels) << row.name;
        EXPECT_EQ(answers.choices, row.choices) << row.name;
        EXPECT_FALSE(host->open) << row.name;
    }
}

TEST_F(ImletUserDriverTest, FoundScreenButtonsReplyOnceAndCloseAsTheySay)
{
    using C = UpdateUserDriver::Choice;
    // The button is a pointer to a model method, so one loop can press different buttons, each
    // twice.
    struct Row {
        const char *name;
        bool informationOnly;
        void (UpdateModel::*button)();
        C choice;
        bool staysOpen;
    };
    // The primary button means install for a normal item, but dismiss for an information-only one,
    // which offers nothing to install.
    const Row rows[] = {
        {"Update installs and waits for the download screen", false, &UpdateModel::primary, C::install, true},
        {"Later dismisses and closes", false, &UpdateModel::secondary, C::dismiss, false},
        {"Skip This Version skips and closes", false, &UpdateModel::skip, C::skip, false},
        {"Close of an information-only item dismisses", true, &UpdateModel::primary, C::dismiss, false},
    };
    for (const Row &row : rows) {
        answers = {};
        driver->showUpdateFound(update(row.informationOnly), {true, UpdateUserDriver::Stage::notDownloaded},
                                answers.reply());
        (driver->model().*row.button)();
        EXPECT_EQ(host->open, row.staysOpen) << row.name;
        (driver->model().*row.button)();
        // Only the Update row still has its window here. Closing it must not add a dismiss after
        // the install already sent, so the list stays at exactly one choice.
        if (host->open)
            host->closeByUser();
        EXPECT_EQ(answers.choices, QList<C>{row.choice}) << row.name;
        EXPECT_EQ(answers.cancels, 0) << row.name;
    }
}

TEST_F(ImletUserDriverTest, CancelAnswersOnceAndClosesTheWindow)
{
    driver->showUserInitiatedUpdateCheck(answers.cancel());
    driver->model().secondary();
    driver->model().secondary();
    // Opened by hand so that a close can arrive after the cancel was already answered. If the
    // callback were still armed, cancels would be 2.
    host->open = true;
    host->closeByUser();
    EXPECT_EQ(answers.cancels, 1);
    EXPECT_FALSE(host->open);
}

TEST_F(ImletUserDriverTest, ACheckTheEngineEndedAnswersNothingOnClose)
{
    driver->showUserInitiatedUpdateCheck(answers.cancel());
    // The engine ended the check itself, so the cancel callback it gave has to be dropped although
    // the window is still up.
    driver->dismissUserInitiatedUpdateCheck();
    EXPECT_TRUE(host->open) << "the window stays until the next request";
    host->closeByUser();
    EXPECT_EQ(answers.total(), 0);
}

TEST_F(ImletUserDriverTest, DownloadCarriesTheFoundItemOnlyFromTheFoundScreen)
{
    // Started with no found screen before it, so there is no item and the title carries no
    // version.
    driver->showDownloadInitiated(answers.cancel());
    EXPECT_FALSE(driver->model().item().has_value());
    EXPECT_EQ(driver->model().title(), "Downloading Imlet");
    driver->showUpdateFound(update(), {false, UpdateUserDriver::Stage::notDownloaded}, answers.reply());
    EXPECT_FALSE(host->lastActivated) << "a check of its own does not take the focus";
    // The press has to come from the found screen: this is the path on which the item, and with it
    // "2.4" in the title, is carried over to the download.
    driver->model().primary();
    driver->showDownloadInitiated(answers.cancel());
    // 1048576 bytes are 1024 × 1024, shown as 1.0 MB. Receiving the same number makes the progress
    // 100%.
    driver->showDownloadDidReceiveExpectedContentLength(1048576);
    driver->showDownloadDidReceiveData(1048576);
    EXPECT_EQ(driver->model().title(), "Downloading Imlet 2.4");
    EXPECT_EQ(driver->model().progressText(), "100%  ·  1.0 MB of 1.0 MB");
    driver->closeWindow();
    EXPECT_EQ(driver->model().received(), 0u) << "a closed window forgets the counts";
}

TEST_F(ImletUserDriverTest, AlertsCloseTheWindowAndAcknowledgeOnceEach)
{
    driver->showUserInitiatedUpdateCheck(answers.cancel());
    driver->showUpdateNotFound(answers.acknowledge());
    EXPECT_FALSE(host->open);
    // Asserted, because alertDone is empty until an alert has come, and calling an empty
    // std::function throws.
    ASSERT_EQ(host->alerts, QStringList{"You're up to date: Imlet 2.3 is the newest version."});
    host->alertDone();
    driver->showUpdaterError("The update feed's signature doesn't check out.", answers.acknowledge());
    host->alertDone();
    EXPECT_EQ(host->alerts.last(), "Couldn't update Imlet: The update feed's signature doesn't check out.");
    EXPECT_EQ(answers.acknowledgements, 2);
    EXPECT_EQ(answers.cancels, 0) << "the alert's close is no cancellation of the check";
}

TEST_F(ImletUserDriverTest, PermissionIsAnsweredAtOnceWithoutAProfile)
{
    // Empty until the callback runs. It is tested directly after the call, so an answer given
    // later would fail.
    std::optional<std::pair<bool, bool>> answer;
    driver->showUpdatePermissionRequest([&](bool checks, bool profile) { answer = {checks, profile}; });
    ASSERT_TRUE(answer);
    EXPECT_TRUE(answer->first);
    EXPECT_FALSE(answer->second);
    EXPECT_EQ(host->shows, 0);
}

}
