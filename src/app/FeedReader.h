#pragma once

#include "UpdateFeed.h"

#include <QObject>

class SharingPause;

// Reads the sharing pause from every feed the engine loaded, which it hands
// over only once the feed's signature checked out: the first item's
// properties say whether sharing is paused, so a feed without the property,
// or without items, lifts an earlier pause.
class FeedReader : public QObject
{
    Q_OBJECT

public:
    explicit FeedReader(SharingPause &pause, QObject *parent = nullptr);

    void feedLoaded(const QList<UpdateItem> &items);

private:
    SharingPause &m_pause;
};
