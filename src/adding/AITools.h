#pragma once

#include "LaunchEnvironment.h"

#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// The AI tools Imlet works with, and the skill it installs into the two that
// run in a terminal (Claude Code and Codex): a folder with SKILL.md and
// scripts/imlet.py that lets the tool record its project and chat session in
// the registry. Imlet carries its own copy of each skill; an installed one is
// current when its two files equal the copy's byte for byte.
//
// A small value holding two folders; main thread, except where a call says
// it answers later.
class AITools
{
public:
    enum class Tool { claudeCode, codex, claude, chatgpt };
    enum class SkillState { notInstalled, outdated, current };

    struct Status {
        Tool tool = Tool::claudeCode;
        // The tool was found on this computer.
        bool isPresent = false;
        SkillState skill = SkillState::notInstalled;
        bool operator==(const Status &) const = default;
    };

    // Claude Code, Codex, Claude, ChatGPT.
    static QList<Tool> allTools();
    // "claudeCode", "codex", "claude", "chatgpt", and back; nothing for any
    // other text.
    static QString rawValue(Tool tool);
    static std::optional<Tool> toolNamed(const QString &rawValue);
    // "Claude Code", "Codex", "Claude", "ChatGPT".
    static QString name(Tool tool);
    // Claude Code and Codex take the skill; the chat apps do not.
    static bool usesSkills(Tool tool);
    // How the user runs the skill inside the tool: "/imlet", "$imlet".
    static QString invocation(Tool tool);
    // The name of the drawing that stands for the tool when it has no app
    // icon ("terminal", "chevron.left.forwardslash.chevron.right",
    // "sparkle", "bubble.left.and.bubble.right").
    static QString symbol(Tool tool);
    // The icon file of the tool's desktop app when one is installed.
    static std::optional<QString> appIcon(Tool tool);

    // Folders from the environment: IMLET_TOOLS_HOME or the home folder, and
    // IMLET_SKILLS_DIR (only when it is the user's own and not writable by
    // others) or the skill copies installed with Imlet.
    AITools();
    AITools(const QString &home, const std::optional<QString> &bundledSkills);

    QString home() const { return m_home; }
    std::optional<QString> bundledSkills() const { return m_bundledSkills; }

    Status status(Tool tool) const;
    SkillState skillState(Tool tool) const;
    QString installedSkillFolder(Tool tool) const;
    std::optional<QString> skillCopyFolder(Tool tool) const;
    bool hasSkillCopies() const;
    bool hasSkillCopy(Tool) const { return hasSkillCopies(); }

    // Installs or replaces the tool's skill with Imlet's copy in one step:
    // the old skill stays whole until the new one takes its place. False
    // with the reason in `error` on failure.
    bool installSkill(Tool tool, QString *error) const;

    // The launch step: brings every installed skill that differs from
    // Imlet's copy up to date, ignoring failures.
    void updateOutdatedSkills() const;

    // Whether the programs the skill needs (python3 and git) run with the
    // given environment's PATH. Answers later, on `context`'s thread; never
    // blocks the caller.
    static void hasCommandLineTools(const EnvironmentMap &environment, QObject *context,
                                    std::function<void(bool)> answer);
    // Asks the system's package installer for the missing ones and returns
    // at once; false (with the reason) when there is no installer to ask,
    // and the caller shows `installCommand()` instead.
    static bool installCommandLineTools(const EnvironmentMap &environment, QString *error);
    // "sudo apt install python3 git".
    static QString installCommand();

private:
    QString m_home;
    std::optional<QString> m_bundledSkills;
};
