#include "LinkPreviewStore.h"

// Weak stand-ins for the page reading of the gallery layer, so the sheet
// links and runs before that reading is there: a page then gives nothing,
// and a link keeps the name it was read with. The gallery's own
// definitions replace these wherever they are linked.

__attribute__((weak)) QString linkHost(const QUrl &url)
{
    QString host = url.host();
    if (host.startsWith(QLatin1String("www.")))
        host.remove(0, 4);
    return host;
}

__attribute__((weak)) void LinkPreviewStore::pageMeta(const QUrl &, QObject *context,
                                                      std::function<void(std::optional<PageMeta>)> answer)
{
    QMetaObject::invokeMethod(context, [answer = std::move(answer)] { answer(std::nullopt); }, Qt::QueuedConnection);
}
