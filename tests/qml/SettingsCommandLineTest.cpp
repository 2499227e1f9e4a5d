/*
 * Installs and removes the command-line link through the settings section, with the folders, the
 * helper and the login shell replaced by ones in the sandbox. `show` writes a shell script that
 * ends in the test's own profile, hands that setup to `CommandLineSectionState` and only then
 * creates the section, whose state object the tests read or drive directly. What a user would see
 * is read by item name, and the outcome is checked on disk at `link`. The setup is shared state,
 * so it has to be cleared after each test.
 */
#include "CommandLineSectionState.h"
#include "HelperLink.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QQuickItem>

#include <gtest/gtest.h>

#include <memory>
#include <unistd.h>

using namespace std::chrono_literals;

namespace {

// The command-line section over two bin folders in the test's home, a
// helper installed as Imlet installs it, and a stub login shell whose
// profile the test writes.
class SettingsCommandLineTest : public Sandbox
{
protected:
    // Both bin folders exist before the section does, which lets the first test show that the
    // first of them is chosen.
    void SetUp() override
    {
        Sandbox::SetUp();
        helper = writeFile("prefix/libexec/imlet/imlet", "#!/bin/bash\necho imlet\n", 0755);
        QDir().mkpath(firstBin());
        QDir().mkpath(secondBin());
    }
    void TearDown() override
    {
        // The section goes first, so nothing on screen is still using the setup when it is
        // cleared.
        host.reset();
        CommandLineSectionState::setSetup(std::nullopt);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        Sandbox::TearDown();
    }

    QString firstBin() const { return path("bin"); }
    QString secondBin() const { return path(".local/bin"); }

    // Shows the section with a login shell whose profile runs `profile`.
    void show(const QByteArray &profile)
    {
        // Has to be called before anything that uses `host`, `section` or `state`. The script
        // given as the shell ignores its arguments, so whatever the profile prints is the answer
        // to the question about PATH.
        HelperLink::Setup setup;
        setup.helperPath = helper;
        setup.binFolders = {firstBin(), secondBin()};
        setup.shell = writeFile("shell", "#!/bin/bash\n" + profile, 0755);
        CommandLineSectionState::setSetup(setup);
        host = std::make_unique<ItemHost>(QSize(520, 220));
        section = host->add("app/CommandLineSection.qml", {{"width", 520}});
        ASSERT_TRUE(section) << host->errors().join('\n').toStdString();
        state = section->findChild<CommandLineSectionState *>("commandLineState");
        ASSERT_TRUE(state);
    }

    bool visible(const char *name) const
    {
        QQuickItem *item = itemNamed(host->window().contentItem(), name);
        return item && item->isVisible();
    }
    QString text(const char *name) const
    {
        QQuickItem *item = itemNamed(host->window().contentItem(), name);
        return item ? item->property("text").toString() : QStringLiteral("<none>");
    }
    // The one of the four things the row ends with that shows.
    std::string rowEnd() const
    {
        // Joins the names that are visible instead of stopping at the first, so two at once give,
        // say, "installing,installed" and fail a comparison with either one.
        QStringList shown;
        for (const char *name : {"installButton", "removeButton", "installing", "installed"}) {
            if (visible(name))
                shown << name;
        }
        return shown.join(',').toStdString();
    }

    // Where the link is expected, and also where another test puts a file of its own to block it.
    QString link() const { return firstBin() + "/imlet"; }

    QString helper;
    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    QQuickItem *section = nullptr;
    CommandLineSectionState *state = nullptr;
};

TEST_F(SettingsCommandLineTest, InstallShowsItsProgressThenOffersRemove)
{
    RecordingClipboard clipboard;
    show("printf %s /usr/bin:/bin\n");
    EXPECT_EQ(rowEnd(), "installButton");
    host->saveScreenshot("settings-commandline.png");

    QElapsedTimer sinceClick;
    // Started before the click, so the two lower limits below cover the whole time since the user
    // acted.
    sinceClick.start();
    clickCentre(host->window(), itemNamed(host->window().contentItem(), "installButton"));
    // Read without a wait: the row has to change within the click itself, before the link is made.
    EXPECT_EQ(rowEnd(), "installing");
    EXPECT_FALSE(QFileInfo::exists(link())) << "the link comes after the pause";

    ASSERT_TRUE(waitUntil([&] { return rowEnd() == "installed"; }));
    EXPECT_GE(sinceClick.elapsed(), 500) << "\"Installing…\" stays at least half a second";
    EXPECT_EQ(QFileInfo(link()).symLinkTarget(), helper) << "in the first writable folder, to the helper";
    EXPECT_FALSE(QFileInfo::exists(secondBin() + "/imlet"));
    EXPECT_EQ(text("linkPath"), "~/bin/imlet");

    // The stub's PATH lacks the folder.
    ASSERT_TRUE(waitUntil([&] { return visible("pathNote"); }));
    EXPECT_EQ(text("pathNote"), "Add ~/bin to your PATH to use it, or run it by its full path.");
    host->saveScreenshot("settings-commandline-installed.png");

    ASSERT_TRUE(waitUntil([&] { return rowEnd() == "removeButton"; }));
    // The half second of "Installing…" and the two seconds of "Installed" add up to 2500 ms.
    EXPECT_GE(sinceClick.elapsed(), 2500) << "\"Installed\" stays two seconds after the half second";
    EXPECT_TRUE(visible("tryRow"));

    clickCentre(host->window(), itemNamed(host->window().contentItem(), "copyButton"));
    EXPECT_EQ(clipboard.copied, QStringList{"imlet list"});
    EXPECT_EQ(text("copyButton"), "Copied");

    clickCentre(host->window(), itemNamed(host->window().contentItem(), "removeButton"));
    // Removal has no pause, so the link and the row are checked straight after the click.
    EXPECT_FALSE(QFileInfo(link()).isSymLink());
    EXPECT_EQ(rowEnd(), "installButton");
    EXPECT_FALSE(visible("pathNote"));
    EXPECT_FALSE(visible("tryRow"));
    EXPECT_FALSE(state->copied()) << "Remove starts the copy over";
}

TEST_F(SettingsCommandLineTest, AFolderOnThePathNeedsNoAdvice)
{
    // The same folder as in the install test, but this time the shell names it in PATH between two
    // others.
    show("printf %s \"/usr/bin:" + firstBin().toUtf8() + ":/bin\"\n");
    state->install();
    // Both conditions are needed: the phase can be "done" while the shell is still being asked,
    // and a missing note would then prove nothing.
    ASSERT_TRUE(waitUntil([&] { return state->phase() == "done" && !state->checkingPath(); }));
    EXPECT_FALSE(visible("pathNote"));
    EXPECT_TRUE(state->hasLink());
}

TEST_F(SettingsCommandLineTest, AFileInTheWayIsLeftAndNamed)
{
    // This path is the same as `link()`: an ordinary program of the user's, standing exactly where
    // the link would go.
    writeFile("bin/imlet", "#!/bin/bash\necho mine\n", 0755);
    show("printf %s /usr/bin\n");
    state->install();
    ASSERT_TRUE(waitUntil([&] { return !state->problem().isEmpty(); }));
    EXPECT_EQ(text("commandProblem"), link() + " already exists and isn't Imlet's. Remove it first.");
    EXPECT_EQ(rowEnd(), "installButton");
    // The content is compared too, as a file that was replaced would still exist.
    EXPECT_EQ(readFile(link()), "#!/bin/bash\necho mine\n");
    EXPECT_FALSE(QFileInfo(link()).isSymLink());
    EXPECT_FALSE(state->checkingPath()) << "no PATH test after a failed install";
}

// A profile that waits (a passphrase prompt, a slow network home) must not
// stop the window: the section goes on drawing and counting its timers while
// the shell waits, and a shell that does not answer gives no advice.
TEST_F(SettingsCommandLineTest, AProfileThatNeverAnswersLeavesTheWindowAliveAndGivesNoNote)
{
    // The shell sleeps for 60 seconds, longer than any wait in this test, so its answer cannot be
    // what ends the check.
    show("sleep 60\nprintf %s /usr/bin\n");
    state->install();
    ASSERT_TRUE(waitUntil([&] { return state->phase() == "done"; }));
    EXPECT_TRUE(state->checkingPath());
    // The two-second return to "Remove" runs while the shell still sleeps.
    ASSERT_TRUE(waitUntil([&] { return rowEnd() == "removeButton"; }));
    EXPECT_TRUE(state->checkingPath()) << "the shell is still waiting";
    // A picture can still be taken, so the window goes on drawing while the shell sleeps.
    EXPECT_FALSE(host->grab().isNull());

    // The check has to give up by itself within 30 seconds, half the time the shell sleeps.
    ASSERT_TRUE(waitUntil([&] { return !state->checkingPath(); }, 30s));
    EXPECT_FALSE(visible("pathNote"));
    EXPECT_EQ(state->note(), QString());
}

} // namespace
