#include "PreviewStore.h"

#include "model/UuidText.h"

#include <QFile>

PreviewStore &PreviewStore::shared()
{
    static PreviewStore *store = new PreviewStore;
    return *store;
}

void PreviewStore::deletePreview(const QUuid &projectID, const QString &folder)
{
    QFile::remove(folder + QLatin1Char('/') + uuidText(projectID) + QStringLiteral(".png"));
    ++m_versions[projectID];
    emit versionsChanged(projectID);
}
