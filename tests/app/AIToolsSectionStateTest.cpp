/*
 * Checks the rows AIToolsSectionState shows for the AI tools and what its install call changes.
 * The sandbox holds two trees: `tools`, where each tool's own folder and installed skill are
 * looked for, and `copies`, from which a skill is installed. Status and button follow from what
 * lies in these trees, so a test arranges files, then builds or refreshes the state and compares
 * all rows as one string.
 */
#include "AIToolsSectionState.h"

#include "support/Sandbox.h"

#include <QDir>
#include <QVariantMap>

#include <gtest/gtest.h>

#include <functional>
#include <sys/stat.h>

namespace {

const QByteArray kSkill = "---\nname: imlet\ndescription: Imlet\n---\n";
const QByteArray kScript = "#!/usr/bin/env python3\nprint('imlet')\n";

class AIToolsSectionStateTest : public Sandbox
{
protected:
    // Both tools get the same bytes as installClaude writes, so a skill installed from kSkill
    // counts as current.
    void writeCopies()
    {
        for (const char *tool : {"claude", "codex"}) {
            writeFile(QString("copies/%1/imlet/SKILL.md").arg(tool), kSkill);
            writeFile(QString("copies/%1/imlet/scripts/imlet.py").arg(tool), kScript, 0755);
        }
    }
    // The caller's text is the one part that can differ from the copy; the script always matches
    // it.
    void installClaude(const QByteArray &skill)
    {
        writeFile("tools/.claude/skills/imlet/SKILL.md", skill);
        writeFile("tools/.claude/skills/imlet/scripts/imlet.py", kScript, 0755);
    }
    // Without copies the state has nothing to install from, which must take the Install button
    // away.
    AITools tools(bool withCopies = true) const
    {
        return AITools(path("tools"), withCopies ? std::optional<QString>(path("copies")) : std::nullopt);
    }

    // "<status>/<button>" of each row, keyed by the tool's name.
    static QString shown(const AIToolsSectionState &state)
    {
        // A row without a button ends in the slash, as in "Claude Code: Ready/".
        QStringList rows;
        for (const QVariant &row : state.rows()) {
            const QVariantMap map = row.toMap();
            rows << map.value("name").toString() + ": " + map.value("status").toString() + "/"
                    + map.value("button").toString();
        }
        return rows.join(" | ");
    }
};

TEST_F(AIToolsSectionStateTest, EachToolShowsItsSkillAndTheButtonItNeeds)
{
    struct Row {
        const char *name;
        // Runs inside the loop, after the trees have been reset, so it can't do its work when the
        // table is built.
        std::function<void()> arrange;
        bool copies;
        QString shown;
    };
    const std::vector<Row> rows{
        {"neither tool here: no button", [] {}, true,
         "Claude Code: Not on this computer/ | Codex: Not on this computer/"},
        {"Codex's row is its own", [this] { QDir().mkpath(path("tools/.codex")); }, true,
         "Claude Code: Not on this computer/ | Codex: Not connected/Install"},
        {"current skill: ready", [this] { installClaude(kSkill); }, true,
         "Claude Code: Ready/ | Codex: Not on this computer/"},
        {"changed skill: update", [this] { installClaude(kSkill + "old\n"); }, true,
         "Claude Code: Update available/Update | Codex: Not on this computer/"},
        {"no copy to install from: no button", [this] { QDir().mkpath(path("tools/.claude")); }, false,
         "Claude Code: Not connected/ | Codex: Not on this computer/"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The order counts: clear both trees, write the copies, take them away where the row has
        // none, arrange, and only then build the state, which isn't refreshed afterwards.
        QDir(path("tools")).removeRecursively();
        QDir(path("copies")).removeRecursively();
        writeCopies();
        if (!row.copies)
            QDir(path("copies")).removeRecursively();
        row.arrange();
        const AIToolsSectionState state(tools(row.copies));
        EXPECT_EQ(shown(state), row.shown);
    }
}

TEST_F(AIToolsSectionStateTest, InstallShowsTheNewStateOrWhyItFailed)
{
    writeCopies();
    installClaude(kSkill + "old\n");
    AIToolsSectionState state(tools());
    state.install("claudeCode");
    EXPECT_EQ(state.error(), QString());
    EXPECT_EQ(shown(state), "Claude Code: Ready/ | Codex: Not on this computer/");

    // Codex's skills folder cannot be made: a file holds its name.
    writeFile("tools/.codex/skills", "in the way");
    // Writing that file also created the .codex folder, so Codex now counts as present. The state
    // was built before that and has to look again.
    state.refresh();
    state.install("codex");
    EXPECT_TRUE(state.error().startsWith("Couldn't install for Codex: ")) << state.error().toStdString();
    EXPECT_GT(state.error().size(), QString("Couldn't install for Codex: ").size()) << "with the reason";
    EXPECT_EQ(shown(state), "Claude Code: Ready/ | Codex: Not connected/Install") << "refreshed all the same";

    // A later success takes the failure away.
    QFile::remove(path("tools/.codex/skills"));
    // No refresh comes before or after this call: install itself must drop the old error and read
    // the new status.
    state.install("codex");
    EXPECT_EQ(state.error(), QString());
    EXPECT_EQ(shown(state), "Claude Code: Ready/ | Codex: Ready/");
}

} // namespace
