#include "LinkPreviewStore.h"

#include "UuidText.h"

#include <QFile>

LinkPreviewStore &LinkPreviewStore::shared()
{
    static LinkPreviewStore *store = new LinkPreviewStore;
    return *store;
}

void LinkPreviewStore::removeAll(const QUuid &id)
{
    if (m_folder) {
        const QString base = *m_folder + QLatin1Char('/') + uuidText(id);
        for (const char *extension : {".json", ".image", ".icon", ".custom.png"})
            QFile::remove(base + QLatin1String(extension));
    }
    ++m_versions[id];
    emit versionsChanged(id);
}
