/*
 * Checks the first-run sheet's state: which tools it lists, installing the skill into them, and
 * the watch for the command-line programs. Tools are found by folders under a sandboxed home, so a
 * test prepares those folders first and then gives the state an AITools, whose findings become
 * rows(). finish() installs into the tools switched on and reports failures through
 * installError(). The watch is separate: a checker passed in by the test answers each look, and a
 * manual clock sets off the polls.
 */
#include "FirstRunSheetState.h"

#include "AITools.h"

#include "support/ManualClock.h"
#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/ShowText.h"

#include <QDir>
#include <QFile>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>

using namespace std::chrono_literals;

namespace {

using Tool = AITools::Tool;
using SkillState = AITools::SkillState;

// The skill Imlet ships, as the installed program finds it.
const QString kSkillCopies = QStringLiteral(IMLET_SOURCE_DIR "/share/imlet/Skills");

// Tests change the tools' folders on disk and build a new AITools through tools() whenever they
// need one, so a check made after finish() reads what was really installed and not what the state
// remembers.
class FirstRunSheetStateTest : public Sandbox
{
protected:
    QString toolsHome() const { return path("tools"); }
    // Passing a folder that does not exist as copies gives a setup in which tools are found but
    // there is no skill to install.
    AITools tools(const std::optional<QString> &copies = kSkillCopies) const { return AITools(toolsHome(), copies); }
    // An empty folder such as ".claude" is enough for the tool to count as found.
    void toolFolder(const QString &name) { QDir().mkpath(toolsHome() + "/" + name); }
    // The tool's skill as Imlet would install it, made current.
    void currentSkill(Tool tool)
    {
        // Installing also creates the tool's folder when it is missing, so a test can call this
        // without toolFolder() and still have the tool found.
        QString error;
        ASSERT_TRUE(tools().installSkill(tool, &error)) << error.toStdString();
    }

    // Collects one value from each row, in the order of the rows, as text. Booleans come out as
    // "true" or "false", and a key that a row lacks comes out as an empty string.
    static QStringList field(const FirstRunSheetState &state, const char *key)
    {
        QStringList values;
        for (const QVariant &row : state.rows())
            values << row.toMap().value(QString::fromLatin1(key)).toString();
        return values;
    }

    // A check whose answers the test gives, counting how often it was asked.
    void fakeChecks(FirstRunSheetState &state)
    {
        // Answers at once, within the call. The counter goes up first, so checksFind gets 1 for
        // the first look, and it is read at each look, so a test can replace it halfway. The
        // lambda uses the fixture's members, which outlive the states made inside the tests.
        state.setChecker([this](std::function<void(bool)> answer) {
            ++asked;
            answer(checksFind(asked));
        });
        state.setTimerMaker(clock.timers());
    }

    ManualClock clock;
    int asked = 0;
    std::function<bool(int)> checksFind = [](int) { return false; };
};

TEST_F(FirstRunSheetStateTest, ShowsTheToolsFoundWithWhatCanBeDoneForEach)
{
    const struct {
        const char *what;
        std::function<void()> setUp;
        std::optional<QString> copies;
        QStringList names;
        QStringList controls;
        bool header;
    } rows[] = {
        {"neither terminal tool: the chat apps, without controls",
         [] {}, kSkillCopies, {"Claude", "ChatGPT"}, {"", ""}, false},
        {"Claude Code connected, Codex absent",
         [this] {
             toolFolder(".claude");
             currentSkill(Tool::claudeCode);
         },
         kSkillCopies, {"Claude Code"}, {"connected"}, false},
        {"an outdated skill and a missing one both get a switch",
         [this] {
             // The current skill is installed and then overwritten, which makes it outdated
             // instead of missing. Codex has its folder but no skill. Both cases lead to a switch,
             // and with a switch present the header shows.
             toolFolder(".codex");
             currentSkill(Tool::claudeCode);
             writeFile("tools/.claude/skills/imlet/SKILL.md", "an older skill\n");
         },
         kSkillCopies, {"Claude Code", "Codex"}, {"switch", "switch"}, true},
        {"no skill copies: nothing to put in, so no switches",
         [this] {
             toolFolder(".claude");
             toolFolder(".codex");
         },
         path("no-copies"), {"Claude Code", "Codex"}, {"", ""}, false},
    };
    for (const auto &row : rows) {
        // Clears what the row before left behind; otherwise its tool folders would still be found
        // and add rows.
        QDir(toolsHome()).removeRecursively();
        row.setUp();
        FirstRunSheetState state;
        state.setTools(tools(row.copies));
        EXPECT_EQ(field(state, "name"), row.names) << row.what;
        EXPECT_EQ(field(state, "control"), row.controls) << row.what;
        EXPECT_EQ(state.showsHeader(), row.header) << row.what;
    }
}

TEST_F(FirstRunSheetStateTest, RowsSayHowEachToolIsUsed)
{
    // No tool folder exists yet, so this state falls back to the chat apps. The second state is
    // made after both folders are there and lists the terminal tools instead.
    FirstRunSheetState chatApps;
    chatApps.setTools(tools());
    EXPECT_EQ(field(chatApps, "subtitle"),
              (QStringList{"Drop files or paste chat links", "Drop files or paste chat links"}));

    toolFolder(".claude");
    toolFolder(".codex");
    FirstRunSheetState terminalTools;
    terminalTools.setTools(tools());
    EXPECT_EQ(field(terminalTools, "subtitle"),
              (QStringList{"Add projects by typing /imlet", "Add projects by typing $imlet"}));
    EXPECT_EQ(field(terminalTools, "switchLabel"),
              (QStringList{"Add the Imlet skill to Claude Code", "Add the Imlet skill to Codex"}));
}

// What a user with both tools gets: the skill, from the copy Imlet ships,
// in both, with the tools found through the environment as at launch.
TEST_F(FirstRunSheetStateTest, ContinueInstallsTheSkillIntoEveryToolFound)
{
    toolFolder(".claude");
    toolFolder(".codex");
    // The variables are needed just while the state is constructed: that is when it looks for the
    // tools. They are unset right after, and finish() still has to install to the places found
    // then.
    qputenv("IMLET_TOOLS_HOME", QFile::encodeName(toolsHome()));
    qputenv("IMLET_SKILLS_DIR", QFile::encodeName(kSkillCopies));
    FirstRunSheetState state;
    qunsetenv("IMLET_TOOLS_HOME");
    qunsetenv("IMLET_SKILLS_DIR");
    ASSERT_EQ(field(state, "control"), (QStringList{"switch", "switch"}));

    EXPECT_TRUE(state.finish());

    EXPECT_TRUE(state.installError().isEmpty());
    // Compares the installed files with the shipped ones for each tool separately, since each tool
    // has its own copy of the skill.
    for (const char *tool : {"claude", "codex"}) {
        const QString installed = toolsHome() + "/." + tool + "/skills/imlet/";
        const QString copy = kSkillCopies + "/" + tool + "/imlet/";
        for (const char *file : {"SKILL.md", "scripts/imlet.py"})
            EXPECT_EQ(readFile(installed + file), readFile(copy + file)) << tool << " " << file;
    }
    EXPECT_EQ(tools().skillState(Tool::claudeCode), SkillState::current);
    EXPECT_EQ(tools().skillState(Tool::codex), SkillState::current);
}

TEST_F(FirstRunSheetStateTest, AToolSwitchedOffIsLeftAlone)
{
    // Codex has no skill and Claude Code an outdated one, so both rows start with a switch that is
    // on. Switching Codex off leaves one install for finish() to do.
    toolFolder(".codex");
    currentSkill(Tool::claudeCode);
    writeFile("tools/.claude/skills/imlet/SKILL.md", "an older skill\n");
    FirstRunSheetState state;
    state.setTools(tools());

    state.setToolOn(QStringLiteral("codex"), false);
    EXPECT_EQ(field(state, "on"), (QStringList{"true", "false"}));
    EXPECT_TRUE(state.finish());

    EXPECT_EQ(tools().skillState(Tool::claudeCode), SkillState::current) << "the outdated skill is brought up to date";
    EXPECT_FALSE(QFile::exists(toolsHome() + "/.codex/skills")) << "nothing goes into the tool switched off";
}

// A plain file stands where Codex keeps its skills; Claude Code is fine.
TEST_F(FirstRunSheetStateTest, AFailedInstallNamesTheToolAndKeepsTheSheetOpen)
{
    toolFolder(".claude");
    // Writing this file also creates the .codex folder, so Codex is found, but no skill folder can
    // be made beneath a plain file.
    writeFile("tools/.codex/skills", "not a folder");
    FirstRunSheetState state;
    state.setTools(tools());

    EXPECT_FALSE(state.finish());

    EXPECT_TRUE(state.installError().startsWith("Couldn't add it to Codex: ")) << show(state.installError());
    EXPECT_GT(state.installError().size(), QStringLiteral("Couldn't add it to Codex: ").size()) << "with the reason";
    // Claude Code went from "switch" to "connected" although finish() returned false: a failure
    // for one tool does not undo or prevent the install into the other.
    EXPECT_EQ(field(state, "control"), (QStringList{"connected", "switch"})) << "the statuses are read again";

    EXPECT_FALSE(state.finish()) << "Continue tries again";
    QFile::remove(toolsHome() + "/.codex/skills");
    EXPECT_TRUE(state.finish());
    EXPECT_TRUE(state.installError().isEmpty());
    EXPECT_EQ(tools().skillState(Tool::codex), SkillState::current);
}

TEST_F(FirstRunSheetStateTest, TheProgramsLineShowsOnlyAfterTheyWereNotFound)
{
    const struct {
        const char *what;
        bool claudeCode;
        bool found;
        bool shown;
    } rows[] = {
        {"missing, with a tool that needs them", true, false, true},
        {"there", true, true, false},
        {"missing, but only chat apps here", false, false, false},
    };
    for (const auto &row : rows) {
        QDir(toolsHome()).removeRecursively();
        if (row.claudeCode)
            toolFolder(".claude");
        FirstRunSheetState state;
        state.setTools(tools());
        // Holds the answer back so that the state can be looked at while the check is still
        // running, and then delivers it by hand.
        std::function<void(bool)> pending;
        state.setChecker([&](std::function<void(bool)> answer) { pending = std::move(answer); });
        state.checkCommandLineTools();
        EXPECT_FALSE(state.showsPrerequisite()) << row.what << ": not before the answer";
        ASSERT_TRUE(pending);
        pending(row.found);
        EXPECT_EQ(state.showsPrerequisite(), row.shown) << row.what;
    }
}

// The check at showing can be slow (a login shell's PATH, a cold disk);
// when a later look has answered meanwhile, its answer stands.
TEST_F(FirstRunSheetStateTest, ALateAnswerToAnEarlierLookIsDropped)
{
    toolFolder(".claude");
    FirstRunSheetState state;
    state.setTools(tools());
    QList<std::function<void(bool)>> pending;
    state.setChecker([&](std::function<void(bool)> answer) { pending.append(std::move(answer)); });
    state.checkCommandLineTools();
    state.checkCommandLineTools();
    ASSERT_EQ(pending.size(), 2);
    // The second look answers first and says the programs are missing. The first look then says
    // they are there; if that counted, the line would disappear and the last check would fail.
    pending.at(1)(false);
    pending.at(0)(true);
    EXPECT_TRUE(state.showsPrerequisite());
}

TEST_F(FirstRunSheetStateTest, InstallWatchesUntilTheProgramsAreThere)
{
    toolFolder(".claude");
    FirstRunSheetState state;
    state.setTools(tools());
    fakeChecks(state);
    // True stands for a system installer that was started, so the sheet has no command to show.
    state.setInstaller([](QString *) { return true; });
    state.checkCommandLineTools();
    ASSERT_TRUE(state.showsPrerequisite());

    // The installation ends between the third and the fourth look.
    checksFind = [](int ask) { return ask > 4; };
    state.installCommandLineTools();
    EXPECT_FALSE(state.showsInstallCommand()) << "the system's installer was asked";
    clock.advance(3 * FirstRunSheetState::pollInterval);
    EXPECT_TRUE(state.showsPrerequisite());
    clock.advance(FirstRunSheetState::pollInterval);
    EXPECT_FALSE(state.showsPrerequisite());
    EXPECT_FALSE(state.isPolling());
    clock.advance(10min);
    EXPECT_EQ(asked, 5) << "no look after they were found";
}

TEST_F(FirstRunSheetStateTest, WithoutAnInstallerTheCommandIsShownAndTheWatchEnds)
{
    toolFolder(".claude");
    RecordingClipboard clipboard;
    FirstRunSheetState state;
    state.setTools(tools());
    fakeChecks(state);
    // Returning false says that no installer could be started. The sheet then offers the command
    // to copy, but the watch starts all the same, as the user may run it in a terminal.
    state.setInstaller([](QString *error) {
        *error = QStringLiteral("No package installer.");
        return false;
    });
    state.checkCommandLineTools();

    state.installCommandLineTools();
    EXPECT_TRUE(state.showsInstallCommand());
    state.copyInstallCommand();
    EXPECT_EQ(clipboard.copied, QStringList{"sudo apt install python3 git"});

    clock.advance(FirstRunSheetState::pollLimit * FirstRunSheetState::pollInterval);
    // The 1 is the look made by checkCommandLineTools(); the rest are the polls, after which the
    // watch stops even though nothing was found.
    EXPECT_EQ(asked, 1 + FirstRunSheetState::pollLimit);
    EXPECT_FALSE(state.isPolling());
    clock.advance(1h);
    EXPECT_EQ(asked, 1 + FirstRunSheetState::pollLimit) << "the watch gave up";

    // A second press watches again, once.
    state.installCommandLineTools();
    // Pressed while the new watch is already running. A second timer beside it would make two
    // looks in the next interval and bring the count to 3 + pollLimit instead of 2 + pollLimit.
    state.installCommandLineTools();
    clock.advance(FirstRunSheetState::pollInterval);
    EXPECT_EQ(asked, 2 + FirstRunSheetState::pollLimit);
}

} // namespace
