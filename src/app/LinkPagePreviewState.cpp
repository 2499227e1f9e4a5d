/*
 * Reads the name and link out of the record once, when the project changes, and lets the getters
 * build their texts from them. A value that holds no record empties both, so accessibleName() is
 * then just the prefix.
 */
#include "LinkPagePreviewState.h"

#include "LinkPreviewStore.h"
#include "PreviewRecord.h"

LinkPagePreviewState::LinkPagePreviewState(QObject *parent)
    : QObject(parent)
{
}

void LinkPagePreviewState::setProject(const QVariant &project)
{
    if (m_project == project)
        return;
    m_project = project;
    const std::optional<ProjectRecord> record = previewRecord(project);
    m_name = record ? record->name : QString();
    m_link = record ? record->launch.target : QString();
    emit projectChanged();
}

QString LinkPagePreviewState::hostText() const
{
    const QString host = linkHost(m_link);
    return host.isEmpty() ? QStringLiteral("link") : host;
}

QString LinkPagePreviewState::accessibleName() const
{
    return QStringLiteral("Preview of ") + m_name;
}
