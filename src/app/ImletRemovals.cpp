#include "ImletRemovals.h"

#include "ConnectionStore.h"
#include "LinkPreviewStore.h"
#include "PreviewStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"

void followImletRemovals(RegistryStore &store)
{
    QObject::connect(&store, &RegistryStore::imletsRemoved, &store, [&store](const QList<QUuid> &ids) {
        for (const QUuid &id : ids) {
            PreviewStore::shared().deletePreview(id, store.previewsFolder());
            LinkPreviewStore::shared().removeAll(id);
            // Sharing may be set up after the store, so it is looked up at
            // each removal.
            if (SharingCenter *sharing = store.sharing())
                sharing->connections()->forget(id);
        }
    });
}
