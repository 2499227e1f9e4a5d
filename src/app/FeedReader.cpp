#include "FeedReader.h"

#include "SharingPause.h"

#include <QPointer>

FeedReader::FeedReader(SharingPause &pause, QObject *parent)
    : QObject(parent)
    , m_pause(pause)
{
}

void FeedReader::feedLoaded(const QList<UpdateItem> &items)
{
    std::optional<QString> message;
    if (!items.isEmpty())
        message = SharingPause::messageFromFeedItem(items.first().properties);
    // Always through the event loop on the main thread, whichever thread
    // the feed arrived on.
    QPointer<FeedReader> self(this);
    QMetaObject::invokeMethod(&m_pause, [self, message] {
        if (self)
            self->m_pause.setMessage(message);
    }, Qt::QueuedConnection);
}
