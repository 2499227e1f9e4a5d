#pragma once

#include "QuickLookThumbnailLoader.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

// The process-wide thumbnails by path, and the loads that fill it. A path's
// thumbnail is made once for the life of the process: views of the same
// file at other sizes get the first one and scale it. A failed load is not
// kept, so the next view of that path asks again. Used on the main thread;
// the loader runs on the thread pool.
class QuickLookThumbnailCache : public QObject
{
    Q_OBJECT

public:
    using Answer = std::function<void(const QImage &)>;

    static QuickLookThumbnailCache &shared();

    std::optional<QImage> cached(const QString &path) const;
    // The same from any thread, a null image for none: the image provider
    // reads it while a view draws.
    QImage imageFor(const QString &path) const;

    // Loads the thumbnail of `path` at most `pixels` large on the thread
    // pool and answers on the main thread with it, or a null image. One
    // load runs per path at a time; whoever asks meanwhile gets its answer.
    // No answer comes once `context` is gone.
    void load(const QString &path, const QSize &pixels, QObject *context, Answer answer);

    // The desktop's loader unless set; tests put a fake here.
    void setLoader(std::shared_ptr<const QuickLookThumbnailLoader> loader);
    // Forgets every thumbnail, for tests that start afresh.
    void clear();

private:
    QuickLookThumbnailCache() = default;
    void finish(const QString &path, const QImage &image);

    struct Waiter {
        QPointer<QObject> context;
        Answer answer;
    };

    mutable QMutex m_lock;
    QHash<QString, QImage> m_images;
    QHash<QString, QList<Waiter>> m_waiting;
    std::shared_ptr<const QuickLookThumbnailLoader> m_loader;
};
