/*
 * Exercises AITools on folders the tests arrange themselves: a tools home in place of the user's
 * own, and a folder of skill copies to install from. An AITools is built either from those two
 * paths or through IMLET_TOOLS_HOME and IMLET_SKILLS_DIR, and its answers are compared with the
 * files, modes and links left on disk. The command line check answers later, through a callback,
 * and meets small bash scripts in place of the real programs. Environment variables and the shared
 * PackageInstaller belong to the whole process, so a test that sets one takes it back before it
 * ends.
 */
#include "AITools.h"

#include "PackageInstaller.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using Tool = AITools::Tool;
using SkillState = AITools::SkillState;

// The tests compare installed files with these exact bytes, so a skill counts as outdated as soon
// as one of its two files differs from them.
const QByteArray kSkill = "---\nname: imlet\ndescription: Adds the project to Imlet.\n---\nRun the script.\n";
const QByteArray kScript = "#!/usr/bin/env python3\nprint('imlet')\n";

// Every file and folder under `folder`, relative, hidden ones included.
QStringList treeOf(const QString &folder)
{
    QStringList names;
    // Links are listed but not entered, because FollowSymlinks is not among the flags.
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        names.append(QDir(folder).relativeFilePath(it.next()));
    // QDirIterator promises no order, and the lists are compared element by element.
    names.sort();
    return names;
}

class AIToolsTest : public Sandbox
{
protected:
    QString toolsHome() const { return path("tools"); }
    QString copies() const { return path("copies"); }
    // Builds a new object on each call, so a state read after an install comes from the disk and
    // not from something an earlier object remembered.
    AITools tools() const { return AITools(toolsHome(), copies()); }

    // Imlet's copy of one tool's skill ("claude" or "codex"), with an extra
    // file, so that a copy is seen to bring more than the two files.
    void writeCopy(const QString &tool)
    {
        writeFile("copies/" + tool + "/imlet/SKILL.md", kSkill);
        writeFile("copies/" + tool + "/imlet/scripts/imlet.py", kScript, 0755);
        writeFile("copies/" + tool + "/imlet/references/notes.md", "notes\n");
    }
    void writeCopies()
    {
        writeCopy("claude");
        writeCopy("codex");
    }
    QString installed(const QString &relative) const { return toolsHome() + "/.claude/skills/imlet/" + relative; }
    // Writes the two compared files and leaves out references/notes.md, which the copy has. A
    // skill from this helper can therefore be current without having the same tree as the copy.
    void installClaudeSkill(const QByteArray &skill, const QByteArray &script)
    {
        writeFile("tools/.claude/skills/imlet/SKILL.md", skill);
        writeFile("tools/.claude/skills/imlet/scripts/imlet.py", script, 0700);
    }
    QStringList stagingLeft() const
    {
        // The names start with a dot, so entryList() needs QDir::Hidden to see them. A skills
        // folder that does not exist gives an empty list as well.
        return QDir(toolsHome() + "/.claude/skills").entryList({".imlet-*"}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST_F(AIToolsTest, ToolsAreNamedByTheirStoredTextsOnly)
{
    for (Tool tool : AITools::allTools())
        EXPECT_EQ(AITools::toolNamed(AITools::rawValue(tool)), tool);
    // Near misses in case and spacing are refused along with unknown names: the lookup is exact,
    // with no folding or trimming.
    for (const char *text : {"", "ClaudeCode", "claude code", "Codex", "cursor"})
        EXPECT_FALSE(AITools::toolNamed(text).has_value()) << text;
}

TEST_F(AIToolsTest, ToolsArePresentWhenTheirSettingsFolderExists)
{
    QDir().mkpath(toolsHome() + "/.codex");
    qputenv("IMLET_TOOLS_HOME", toolsHome().toUtf8());
    // The variable is set only while this object is built. The checks below run after it is gone,
    // so they also show that the home was taken at construction.
    const AITools fromEnvironment;
    qunsetenv("IMLET_TOOLS_HOME");

    EXPECT_EQ(fromEnvironment.home(), toolsHome());
    EXPECT_EQ(fromEnvironment.status(Tool::codex), (AITools::Status{Tool::codex, true, SkillState::notInstalled}));
    EXPECT_EQ(fromEnvironment.status(Tool::claudeCode),
              (AITools::Status{Tool::claudeCode, false, SkillState::notInstalled}));
    // The chat apps take no skill; nothing on disk decides for them.
    EXPECT_EQ(fromEnvironment.status(Tool::claude), (AITools::Status{Tool::claude, true, SkillState::current}));
    EXPECT_EQ(fromEnvironment.status(Tool::chatgpt), (AITools::Status{Tool::chatgpt, true, SkillState::current}));
}

TEST_F(AIToolsTest, ToolsHomeIsTheHomeFolderWithoutTheVariable)
{
    // The variable may be set in the environment the tests are started from, which would hide the
    // default.
    qunsetenv("IMLET_TOOLS_HOME");
    EXPECT_EQ(AITools().home(), QDir::homePath());
}

// One case of the skill state: arrange runs on a fresh set of copies and an empty .claude folder,
// and expected is the state that must follow.
struct StateRow {
    const char *what;
    std::function<void()> arrange;
    SkillState expected;
};

TEST_F(AIToolsTest, TheTwoFilesAloneDecideTheSkillState)
{
    const std::vector<StateRow> rows = {
        {"equal files are current though other files differ",
         [this] {
             installClaudeSkill(kSkill, kScript);
             writeFile("tools/.claude/skills/imlet/old-notes.md", "mine\n");
         },
         SkillState::current},
        {"SKILL.md one byte longer is outdated",
         [this] { installClaudeSkill(kSkill + " ", kScript); }, SkillState::outdated},
        {"a changed script is outdated",
         [this] { installClaudeSkill(kSkill, "#!/usr/bin/env python3\nprint('mine')\n"); },
         SkillState::outdated},
        {"a skill without its script is outdated",
         [this] { writeFile("tools/.claude/skills/imlet/SKILL.md", kSkill); }, SkillState::outdated},
        {"a script without SKILL.md is not installed",
         [this] { writeFile("tools/.claude/skills/imlet/scripts/imlet.py", kScript); },
         SkillState::notInstalled},
        {"an installed script that is a FIFO is outdated, read without waiting",
         [this] {
             writeFile("tools/.claude/skills/imlet/SKILL.md", kSkill);
             QDir().mkpath(installed("scripts"));
             // Opening a FIFO for reading normally blocks until a writer appears, so a plain read
             // would hang the test here. That the row finishes at all is part of what it checks.
             ASSERT_EQ(::mkfifo(QFile::encodeName(installed("scripts/imlet.py")).constData(), 0600), 0);
         },
         SkillState::outdated},
        {"a copy whose script cannot be read never asks for an update",
         [this] {
             // Both installed files differ from the copy, which would normally mean outdated. With
             // the copy's script unreadable there is nothing sound to compare with, so the state
             // stays current and the user's own skill is not offered for replacement.
             installClaudeSkill("my own\n", "mine\n");
             QFile::remove(copies() + "/claude/imlet/scripts/imlet.py");
             ASSERT_EQ(::mkfifo(QFile::encodeName(copies() + "/claude/imlet/scripts/imlet.py").constData(), 0600),
                       0);
         },
         SkillState::current},
    };
    for (const StateRow &row : rows) {
        SCOPED_TRACE(row.what);
        // The rows share one fixture, so both folders are rebuilt for each. The copies are
        // included because a row may damage them, as the one that swaps the script for a FIFO
        // does.
        QDir(toolsHome()).removeRecursively();
        QDir(copies()).removeRecursively();
        writeCopies();
        QDir().mkpath(toolsHome() + "/.claude");
        row.arrange();
        EXPECT_EQ(tools().skillState(Tool::claudeCode), row.expected);
        // status() must report the same state as skillState(), so the two cannot drift apart.
        EXPECT_EQ(tools().status(Tool::claudeCode).skill, row.expected);
    }
}

TEST_F(AIToolsTest, WithoutCopiesEverySkillIsCurrentAndNothingInstalls)
{
    QDir().mkpath(copies());
    QDir().mkpath(toolsHome() + "/.claude");
    installClaudeSkill("my own\n", "mine\n");
    ::chmod(QFile::encodeName(copies()).constData(), 0700);
    qputenv("IMLET_SKILLS_DIR", copies().toUtf8());
    // The folder is empty but private (0700), so bundledSkills() accepts it. Were it refused, the
    // copies beside the application would be used instead and the checks below would find skills.
    const AITools fromEnvironment(toolsHome(), AITools().bundledSkills());
    qunsetenv("IMLET_SKILLS_DIR");

    EXPECT_FALSE(fromEnvironment.hasSkillCopies());
    EXPECT_FALSE(fromEnvironment.hasSkillCopy(Tool::claudeCode));
    EXPECT_EQ(fromEnvironment.skillState(Tool::claudeCode), SkillState::current);
    QString error;
    EXPECT_FALSE(fromEnvironment.installSkill(Tool::claudeCode, &error));
    EXPECT_FALSE(error.isEmpty());
    // A refused install must leave the user's own file as it was, besides giving an error text.
    EXPECT_EQ(readFile(installed("SKILL.md")), "my own\n");
}

struct SkillsDirRow {
    const char *what;
    // Makes the folder IMLET_SKILLS_DIR names (with copies in it); returns
    // that path.
    std::function<QString()> arrange;
    // When false, bundledSkills() has to fall back to the folder beside the application.
    bool taken;
};

TEST_F(AIToolsTest, SkillsDirIsTakenOnlyWhenNobodyElseCanChangeIt)
{
    const std::vector<SkillsDirRow> rows = {
        {"the user's own private folder",
         [this] {
             writeCopies();
             ::chmod(QFile::encodeName(copies()).constData(), 0755);
             return copies();
         },
         true},
        {"a group-writable folder",
         [this] {
             // 0775 differs from the accepted 0755 by the group's write bit alone, and 0757 in the
             // next row by the write bit for others, so each bit is shown to be enough for a
             // refusal.
             writeCopies();
             ::chmod(QFile::encodeName(copies()).constData(), 0775);
             return copies();
         },
         false},
        {"a world-writable folder",
         [this] {
             writeCopies();
             ::chmod(QFile::encodeName(copies()).constData(), 0757);
             return copies();
         },
         false},
        {"a symbolic link to a private folder",
         [this] {
             writeCopies();
             ::chmod(QFile::encodeName(copies()).constData(), 0700);
             // The folder behind the link would be accepted under its own path, so the refusal
             // here can only come from the link.
             const QString link = path("copies-link");
             QFile::link(copies(), link);
             return link;
         },
         false},
        {"another user's folder",
         [this] {
             writeCopies();
             ::chmod(QFile::encodeName(copies()).constData(), 0755);
             // Giving a folder to another user takes root, so a root run changes the owner of the
             // copies and any other run names / instead. The check is EXPECT_EQ because ASSERT_EQ
             // returns without a value, which a lambda returning QString cannot do.
             if (::geteuid() == 0) {
                 EXPECT_EQ(::chown(QFile::encodeName(copies()).constData(), 65534, 65534), 0);
             }
             return ::geteuid() == 0 ? copies() : QString("/");
         },
         false},
    };
    // The paths are compared as text, so the .. has to be folded first: /a/bin/../share becomes
    // /a/share.
    const QString installedCopies =
        QDir::cleanPath(QCoreApplication::applicationDirPath() + "/../share/imlet/Skills");
    for (const SkillsDirRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Removing the folder also drops the mode and owner the previous row gave it. The link is
        // removed separately, as it lies outside that folder.
        QDir(copies()).removeRecursively();
        QFile::remove(path("copies-link"));
        const QString dir = row.arrange();
        qputenv("IMLET_SKILLS_DIR", dir.toUtf8());
        const AITools fromEnvironment;
        qunsetenv("IMLET_SKILLS_DIR");
        EXPECT_EQ(fromEnvironment.bundledSkills(), row.taken ? dir : installedCopies);
    }
}

// Reads the copies that lie beside the test program, not ones written by the fixture, so they must
// be in place before the tests run.
TEST_F(AIToolsTest, TheBuildCarriesCopiesOfBothSkills)
{
    qunsetenv("IMLET_SKILLS_DIR");
    const AITools fromEnvironment;
    ASSERT_TRUE(fromEnvironment.hasSkillCopies());
    QList<QByteArray> scripts;
    for (Tool tool : {Tool::claudeCode, Tool::codex}) {
        const std::optional<QString> copy = fromEnvironment.skillCopyFolder(tool);
        ASSERT_TRUE(copy.has_value());
        scripts.append(readFile(*copy + "/scripts/imlet.py"));
        // The tools find a skill by the name in its front matter.
        EXPECT_TRUE(readFile(*copy + "/SKILL.md").startsWith("---\nname: imlet\ndescription: "));
        EXPECT_TRUE(readFile(*copy + "/SKILL.md").contains("scripts/imlet.py"));
    }
    // One script serves both tools; the provider is an argument.
    EXPECT_FALSE(scripts.first().isEmpty());
    // Two empty texts would be equal too, which the check above rules out.
    EXPECT_EQ(scripts.first(), scripts.last());
}

TEST_F(AIToolsTest, InstallingCreatesTheSkillsFolderWithPrivateModes)
{
    writeCopies();
    // Only .claude exists at this point, so the install has to create the skills folder itself.
    QDir().mkpath(toolsHome() + "/.claude");
    QString error;
    ASSERT_TRUE(tools().installSkill(Tool::claudeCode, &error)) << error.toStdString();

    EXPECT_EQ(treeOf(toolsHome() + "/.claude/skills/imlet"), treeOf(copies() + "/claude/imlet"));
    EXPECT_EQ(readFile(installed("SKILL.md")), kSkill);
    // The mask 07777 takes in the setuid, setgid and sticky bits as well, so an exact 0700 also
    // says that none of them is set.
    EXPECT_EQ(modeOf(toolsHome() + "/.claude/skills") & 07777, 0700);
    EXPECT_EQ(modeOf(installed("")) & 07777, 0700);
    EXPECT_EQ(modeOf(installed("scripts")) & 07777, 0700);
    EXPECT_EQ(modeOf(installed("SKILL.md")) & 07777, 0600);
    EXPECT_EQ(modeOf(installed("references/notes.md")) & 07777, 0600);
    // The script is 0755 in the copy. The install keeps the owner's execute bit and drops all
    // access for group and others.
    EXPECT_EQ(modeOf(installed("scripts/imlet.py")) & 07777, 0700);
    EXPECT_EQ(tools().status(Tool::claudeCode), (AITools::Status{Tool::claudeCode, true, SkillState::current}));
    EXPECT_TRUE(stagingLeft().isEmpty());
}

TEST_F(AIToolsTest, InstallingOverASkillLeavesExactlyTheCopysFiles)
{
    writeCopies();
    installClaudeSkill("old\n", "old\n");
    writeFile("tools/.claude/skills/imlet/only-the-old-one-had-this.md", "old\n");
    // A hidden file in a hidden subfolder: clearing the old skill with a listing that skips dot
    // names would leave it behind, and treeOf() would show it.
    writeFile("tools/.claude/skills/imlet/scripts/.cache/old.pyc", "old\n");

    QString error;
    ASSERT_TRUE(tools().installSkill(Tool::claudeCode, &error)) << error.toStdString();

    EXPECT_EQ(treeOf(toolsHome() + "/.claude/skills/imlet"), treeOf(copies() + "/claude/imlet"));
    EXPECT_EQ(readFile(installed("scripts/imlet.py")), kScript);
    EXPECT_TRUE(stagingLeft().isEmpty());
    EXPECT_EQ(tools().skillState(Tool::claudeCode), SkillState::current);
}

TEST_F(AIToolsTest, InstallingOverALinkedSkillReplacesTheLinkNotWhatItLeadsTo)
{
    writeCopies();
    // The user keeps the skill in a folder of their own and links to it.
    writeFile("dotfiles/imlet/SKILL.md", "mine\n");
    QDir().mkpath(toolsHome() + "/.claude/skills");
    ASSERT_TRUE(QFile::link(path("dotfiles/imlet"), toolsHome() + "/.claude/skills/imlet"));

    QString error;
    ASSERT_TRUE(tools().installSkill(Tool::claudeCode, &error)) << error.toStdString();

    // Reading SKILL.md follows links, so a copy written through the link would give the right text
    // as well. This check and the unchanged file in dotfiles tell a replaced link from a followed
    // one.
    EXPECT_FALSE(QFileInfo(toolsHome() + "/.claude/skills/imlet").isSymLink());
    EXPECT_EQ(readFile(installed("SKILL.md")), kSkill);
    EXPECT_EQ(readFile(path("dotfiles/imlet/SKILL.md")), "mine\n");
}

TEST_F(AIToolsTest, AFailingCopyLeavesTheInstalledSkillUntouched)
{
    writeCopies();
    // A FIFO in the copy: reading it would wait for ever, so the copy fails.
    ASSERT_EQ(::mkfifo(QFile::encodeName(copies() + "/claude/imlet/references/pipe").constData(), 0600), 0);
    installClaudeSkill("old\n", "old script\n");
    // A file the copy does not have: if the old skill were cleared before the copy had succeeded,
    // the tree comparison below would miss it.
    writeFile("tools/.claude/skills/imlet/mine.md", "mine\n");
    const QStringList before = treeOf(toolsHome() + "/.claude/skills/imlet");

    QString error;
    EXPECT_FALSE(tools().installSkill(Tool::claudeCode, &error));
    // The error has to name the entry that stopped the copy.
    EXPECT_TRUE(error.contains("pipe")) << error.toStdString();

    EXPECT_EQ(treeOf(toolsHome() + "/.claude/skills/imlet"), before);
    EXPECT_EQ(readFile(installed("SKILL.md")), "old\n");
    EXPECT_EQ(readFile(installed("scripts/imlet.py")), "old script\n");
    EXPECT_TRUE(stagingLeft().isEmpty());
}

TEST_F(AIToolsTest, TheLaunchUpdateReplacesOutdatedSkillsOnly)
{
    writeCopies();
    installClaudeSkill("old\n", "old\n");
    // Codex is there but never had the skill: the launch does not add it.
    QDir().mkpath(toolsHome() + "/.codex");

    tools().updateOutdatedSkills();

    EXPECT_EQ(tools().skillState(Tool::claudeCode), SkillState::current);
    EXPECT_EQ(tools().skillState(Tool::codex), SkillState::notInstalled);
    // The skills folder must not appear either, so a tool without the skill sees no trace of the
    // launch update.
    EXPECT_FALSE(QFileInfo::exists(toolsHome() + "/.codex/skills"));
}

class AIToolsCheckTest : public AIToolsTest
{
protected:
    // A folder of programs, each a bash script that exits with its status.
    QString programs(const std::map<QString, int> &statuses)
    {
        // The counter gives each call a folder of its own, so a program written for one case
        // cannot be found by the next.
        const QString folder = path("bin-" + QString::number(++m_folders));
        for (const auto &[name, status] : statuses)
            writeFile(QDir(home()).relativeFilePath(folder) + "/" + name,
                      "#!/bin/bash\nexit " + QByteArray::number(status) + "\n", 0755);
        // With an empty map the loop writes nothing, and the folder named in PATH should still
        // exist.
        QDir().mkpath(folder);
        return folder;
    }

    std::optional<bool> check(const EnvironmentMap &environment)
    {
        QObject context;
        std::optional<bool> answer;
        bool answeredAtOnce = true;
        AITools::hasCommandLineTools(environment, &context, [&](bool has) { answer = has; });
        // Taken before waitUntil(), because afterwards a late answer could not be told from one
        // given inside the call. Callers may rely on the callback not running before
        // hasCommandLineTools() returns.
        answeredAtOnce = answer.has_value();
        EXPECT_FALSE(answeredAtOnce) << "the check must answer later";
        waitUntil([&] { return answer.has_value(); });
        // Stays an optional so that a missing answer equals neither true nor false and fails every
        // row.
        return answer;
    }

private:
    int m_folders = 0;
};

struct CheckRow {
    const char *what;
    // Maps a program's name to its exit status. A name left out stands for a program that is not
    // installed.
    std::map<QString, int> programs;
    bool expected;
};

TEST_F(AIToolsCheckTest, TheCheckNeedsBothProgramsToRunWithTheGivenPath)
{
    // Being found in PATH is not enough: a program that exits with anything but 0 counts as
    // missing, as git does here with 128.
    const std::vector<CheckRow> rows = {
        {"both run", {{"python3", 0}, {"git", 0}}, true},
        {"git missing", {{"python3", 0}}, false},
        {"python3 missing", {{"git", 0}}, false},
        {"python3 that fails", {{"python3", 1}, {"git", 0}}, false},
        {"git that fails", {{"python3", 0}, {"git", 128}}, false},
    };
    for (const CheckRow &row : rows) {
        SCOPED_TRACE(row.what);
        // Only the given PATH counts, not the one this test runs with.
        EXPECT_EQ(check({{"PATH", programs(row.programs)}}), row.expected);
    }
}

// Notes each request and reports success, so the tests install no packages and can check the exact
// lists asked for.
class RecordingInstaller : public PackageInstaller
{
public:
    bool install(const QStringList &packages, QString *) override
    {
        asked.append(packages);
        return true;
    }
    QList<QStringList> asked;
};

TEST_F(AIToolsCheckTest, TheInstallerIsAskedForTheMissingProgramsOnly)
{
    RecordingInstaller installer;
    // The shared pointer refers to a local object, so it is reset below before the installer goes
    // out of scope. The checks in between are EXPECT, which carry on after a failure and so still
    // reach the reset.
    PackageInstaller::setShared(&installer);
    QString error;
    EXPECT_TRUE(AITools::installCommandLineTools({{"PATH", programs({{"python3", 0}})}}, &error));
    EXPECT_TRUE(AITools::installCommandLineTools({{"PATH", programs({})}}, &error));
    // Both found but one does not run: both are asked for, to be repaired.
    EXPECT_TRUE(AITools::installCommandLineTools({{"PATH", programs({{"python3", 1}, {"git", 0}})}}, &error));
    PackageInstaller::setShared(nullptr);
    // The whole list is compared, so one request per call is checked too. With python3 running and
    // git absent the request is git alone; with an empty folder it is python3 and then git, in
    // that order.
    EXPECT_EQ(installer.asked,
              (QList<QStringList>{{"git"}, {"python3", "git"}, {"python3", "git"}}));
}

} // namespace
