#include "EmptyGalleryState.h"

#include "AITools.h"
#include "CommandBus.h"
#include "RegistryStore.h"

#include "support/RecordingClipboard.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QSignalSpy>
#include <QUrl>

#include <gtest/gtest.h>

#include <functional>

namespace {

using Tool = AITools::Tool;

const QString kSkillCopies = QStringLiteral(IMLET_SOURCE_DIR "/share/imlet/Skills");

class EmptyGalleryStateTest : public Sandbox
{
protected:
    QString toolsHome() const { return path(u"tools"_qs); }
    AITools tools() const { return AITools(toolsHome(), kSkillCopies); }
    void toolFolder(const QString &name) { QDir().mkpath(toolsHome() + u"/"_qs + name); }
    void currentSkill(Tool tool)
    {
        QString error;
        ASSERT_TRUE(tools().installSkill(tool, &error)) << error.toStdString();
    }
};

TEST(EmptyGalleryColumnsTest, GhostCardsFitTheWidthEachHalfAsStrong)
{
    struct Case {
        qreal width;
        int columns;
    };
    // Each edge: one point short of the next card, and the point it fits.
    const Case cases[] = {{0, 1}, {493, 1}, {494, 2}, {751, 2}, {752, 3}, {1009, 3}, {1010, 4}};
    for (const Case &c : cases)
        EXPECT_EQ(EmptyGalleryState::columnCount(c.width), c.columns) << c.width;
    EXPECT_EQ(EmptyGalleryState::columnCount(EmptyGalleryState::initialWidth), 3);
    EXPECT_EQ(EmptyGalleryState::strengths(842), (QVariantList{1.0, 0.5, 0.25}));
    EXPECT_EQ(EmptyGalleryState::strengths(300), QVariantList{1.0});
}

TEST(EmptyGalleryPasteTest, OnlyAWebLinkWithAHostGoesToTheAddSheet)
{
    RecordingClipboard clipboard;
    EmptyGalleryState state;
    QSignalSpy posted(&CommandBus::shared(), &CommandBus::command);
    struct Case {
        const char *catches;
        std::optional<QString> pasted;
        QString command;
        QUrl link;
    };
    const Case cases[] = {
        {"spaces, tab and line break trimmed", u" \thttps://example.com/x \n"_qs, u"Imlet.addWithURL"_qs,
         QUrl(u"https://example.com/x"_qs)},
        {"scheme in capitals", u"HTTP://Example.com/"_qs, u"Imlet.addWithURL"_qs, QUrl(u"http://example.com/"_qs)},
        {"another scheme", u"ftp://example.com"_qs, u"Imlet.newProject"_qs, {}},
        {"no host", u"https://"_qs, u"Imlet.newProject"_qs, {}},
        {"plain text", u"hello"_qs, u"Imlet.newProject"_qs, {}},
        {"a local path", u"/home/me/site"_qs, u"Imlet.newProject"_qs, {}},
        {"nothing on the clipboard", std::nullopt, u"Imlet.newProject"_qs, {}},
    };
    for (const Case &c : cases) {
        clipboard.copied.clear();
        if (c.pasted)
            clipboard.copied << *c.pasted;
        posted.clear();
        state.pasteLink();
        ASSERT_EQ(posted.size(), 1) << c.catches;
        EXPECT_EQ(posted.at(0).at(0).toString(), c.command) << c.catches;
        if (c.link.isValid())
            EXPECT_EQ(posted.at(0).at(1).toUrl(), c.link) << c.catches;
        else
            EXPECT_FALSE(posted.at(0).at(1).isValid()) << c.catches;
    }
    posted.clear();
    state.addFirst();
    state.addFromFolder();
    ASSERT_EQ(posted.size(), 2);
    EXPECT_EQ(posted.at(0).at(0).toString(), u"Imlet.newProject"_qs);
    EXPECT_EQ(posted.at(1).at(0).toString(), u"Imlet.addFromFolder"_qs);
}

TEST_F(EmptyGalleryStateTest, SkillPanelNamesTheToolsWhoseSkillIsInPlace)
{
    struct Case {
        const char *catches;
        std::function<void()> arrange;
        QString title; // "" when there is no panel
        QStringList invocations;
    };
    const Case cases[] = {
        {"no tool at all", [] {}, {}, {}},
        {"a tool without the skill", [&] { toolFolder(u".claude"_qs); }, {}, {}},
        {"only Codex ready",
         [&] {
             toolFolder(u".codex"_qs);
             currentSkill(Tool::codex);
         },
         u"Add from Codex"_qs, {u"$imlet"_qs}},
        {"both, Claude Code's skill outdated, Claude Code first",
         [&] {
             toolFolder(u".claude"_qs);
             toolFolder(u".codex"_qs);
             currentSkill(Tool::codex);
             currentSkill(Tool::claudeCode);
             writeFile(u"tools/.claude/skills/imlet/SKILL.md"_qs, "an older skill\n");
         },
         u"Add from Claude Code or Codex"_qs, {u"/imlet"_qs, u"$imlet"_qs}},
    };
    for (const Case &c : cases) {
        QDir(toolsHome()).removeRecursively();
        QDir().mkpath(toolsHome());
        c.arrange();
        EmptyGalleryState state;
        state.setTools(tools());
        EXPECT_EQ(state.readyTools().isEmpty(), c.title.isEmpty()) << c.catches;
        if (!c.title.isEmpty())
            EXPECT_EQ(state.panelTitle(), c.title) << c.catches;
        EXPECT_EQ(state.invocations(), c.invocations) << c.catches;
    }

    // A skill put in place while the gallery shows appears once a window
    // becomes active again.
    QDir(toolsHome()).removeRecursively();
    toolFolder(u".codex"_qs);
    EmptyGalleryState state;
    state.setTools(tools());
    ASSERT_TRUE(state.readyTools().isEmpty());
    currentSkill(Tool::codex);
    QSignalSpy changed(&state, &EmptyGalleryState::toolsChanged);
    state.windowActivated();
    EXPECT_EQ(changed.size(), 1);
    EXPECT_EQ(state.invocations(), QStringList{u"$imlet"_qs});
}

// The real check over the login PATH the store captured: programs named git
// and python3 there, as bash scripts, or none.
TEST_F(EmptyGalleryStateTest, GitCheckReadsTheLoginPathAndAsksAgainOnlyWhileMissing)
{
    std::unique_ptr<RegistryStore> store = startedStore(registryPath());
    QDir().mkpath(path(u"bin"_qs));
    store->setLaunchEnvironment(EnvironmentMap{{u"PATH"_qs, path(u"bin"_qs)}, {u"HOME"_qs, path(QString())}});
    EmptyGalleryState state;
    state.setStore(store.get());
    state.setInstaller([](QString *error) {
        *error = u"no installer"_qs;
        return false;
    });
    EXPECT_TRUE(state.hasCommandLineTools()) << "assumed until the check answers";

    state.appear();
    ASSERT_TRUE(waitUntil([&] { return !state.hasCommandLineTools(); }));

    for (const char *program : {"bin/git", "bin/python3"})
        writeFile(QString::fromLatin1(program), "#!/bin/bash\nexit 0\n", 0755);
    state.windowActivated();
    ASSERT_TRUE(waitUntil([&] { return state.hasCommandLineTools(); }));

    // Once found, a window's activation no longer runs the check.
    int asked = 0;
    state.setChecker([&](std::function<void(bool)>) { ++asked; });
    state.windowActivated();
    EXPECT_EQ(asked, 0);

    EXPECT_TRUE(state.installHint().isEmpty());
    state.install();
    EXPECT_EQ(state.installHint(), u"sudo apt install python3 git"_qs) << "no installer: the command to run";
}

} // namespace
