#include "PreviewStore.h"

#include "UuidText.h"

#include <QFile>

PreviewStore &PreviewStore::shared()
{
    static PreviewStore *store = new PreviewStore;
    return *store;
}

bool PreviewStore::isLocalAddress(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https"))
        return false;
    // QUrl gives an IPv6 host without its brackets; both forms count.
    const QString host = url.host().toLower();
    if (host.isEmpty())
        return false;
    for (const char *local : {"localhost", "127.0.0.1", "::1", "[::1]", "0.0.0.0"}) {
        if (host == QLatin1String(local))
            return true;
    }
    return host.endsWith(QLatin1String(".localhost"));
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
