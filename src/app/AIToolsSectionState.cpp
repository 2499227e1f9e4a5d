/*
 * Builds the settings rows for the AI tools and carries out their button. refresh() asks AITools
 * about each tool and replaces the whole list; install() runs one installation, records its
 * outcome and ends in refresh(), whose changed() signal announces rows and error together.
 */
#include "AIToolsSectionState.h"

#include <QVariantMap>

namespace {

QString statusText(const AITools::Status &status)
{
    // A tool that isn't here gets this text whatever its skill state is.
    if (!status.isPresent)
        return QStringLiteral("Not on this computer");
    switch (status.skill) {
    case AITools::SkillState::notInstalled:
        return QStringLiteral("Not connected");
    case AITools::SkillState::outdated:
        return QStringLiteral("Update available");
    case AITools::SkillState::current:
        return QStringLiteral("Ready");
    }
    return {};
}

} // namespace

AIToolsSectionState::AIToolsSectionState(QObject *parent)
    : AIToolsSectionState(AITools(), parent)
{
}

AIToolsSectionState::AIToolsSectionState(AITools tools, QObject *parent)
    : QObject(parent)
    , m_tools(std::move(tools))
{
    // Fills the rows at once, so a new object has them before anyone calls refresh().
    refresh();
}

void AIToolsSectionState::refresh()
{
    QVariantList rows;
    for (AITools::Tool tool : AITools::allTools()) {
        if (!AITools::usesSkills(tool))
            continue;
        const AITools::Status status = m_tools.status(tool);
        QString button;
        // The button text stays empty unless the tool is present, its skill is missing or
        // outdated, and hasSkillCopy() agrees.
        if (status.isPresent && status.skill != AITools::SkillState::current && m_tools.hasSkillCopy(tool))
            button = status.skill == AITools::SkillState::outdated ? QStringLiteral("Update") : QStringLiteral("Install");
        rows << QVariantMap{{QStringLiteral("tool"), AITools::rawValue(tool)},
                            {QStringLiteral("name"), AITools::name(tool)},
                            {QStringLiteral("status"), statusText(status)},
                            {QStringLiteral("button"), button}};
    }
    m_rows = rows;
    emit changed();
}

void AIToolsSectionState::install(const QString &rawTool)
{
    // An unknown name changes nothing: the last install's error stays and no signal is sent.
    const std::optional<AITools::Tool> tool = AITools::toolNamed(rawTool);
    if (!tool)
        return;
    QString reason;
    if (m_tools.installSkill(*tool, &reason))
        m_error.clear();
    else
        m_error = QStringLiteral("Couldn't install for ") + AITools::name(*tool) + QStringLiteral(": ") + reason;
    // m_error has to be set before this call, as refresh() sends the only signal for it.
    refresh();
}
