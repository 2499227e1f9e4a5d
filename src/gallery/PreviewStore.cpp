#include "PreviewStore.h"

#include "UuidText.h"

#include <QFile>

PreviewStore &PreviewStore::shared()
{
    static PreviewStore *store = new PreviewStore;
    return *store;
}

void PreviewStore::capture(const QUuid &projectID, const QUrl &url, const QString &)
{
    // The off-screen page rendering arrives with the gallery; until then a
    // request is only announced.
    emit captureRequested(projectID, url);
}

void PreviewStore::deletePreview(const QUuid &projectID, const QString &folder)
{
    QFile::remove(folder + QLatin1Char('/') + uuidText(projectID) + QStringLiteral(".png"));
    ++m_versions[projectID];
    emit versionsChanged(projectID);
}
