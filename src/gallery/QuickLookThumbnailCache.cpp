/*
 * Loads thumbnails on the thread pool and hands each result back to the main thread, where
 * finish() stores it and answers everyone waiting for that path. The lock covers only the finished
 * images, which other threads may read; the waiting lists have none and must stay on the main
 * thread.
 */
#include "QuickLookThumbnailCache.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

QuickLookThumbnailCache &QuickLookThumbnailCache::shared()
{
    static QuickLookThumbnailCache *cache = [] {
        auto *made = new QuickLookThumbnailCache;
        // Answers are queued to this object; whoever asks first, it lives
        // on the main thread.
        if (QCoreApplication *app = QCoreApplication::instance())
            made->moveToThread(app->thread());
        return made;
    }();
    return *cache;
}

std::optional<QImage> QuickLookThumbnailCache::cached(const QString &path) const
{
    const QMutexLocker locker(&m_lock);
    const auto found = m_images.constFind(path);
    if (found == m_images.cend())
        return std::nullopt;
    return *found;
}

QImage QuickLookThumbnailCache::imageFor(const QString &path) const
{
    return cached(path).value_or(QImage());
}

void QuickLookThumbnailCache::load(const QString &path, const QSize &pixels, QObject *context, Answer answer)
{
    auto &waiters = m_waiting[path];
    waiters.append({context, std::move(answer)});
    // A second entry means a load is already running; its answer comes at the size the first
    // caller asked for.
    if (waiters.size() > 1)
        return;
    const std::shared_ptr<const QuickLookThumbnailLoader> loader =
        m_loader ? m_loader : QuickLookThumbnailLoader::desktop();
    // The task holds its own reference to the loader, so setLoader() can replace it during a load.
    QThreadPool::globalInstance()->start([this, loader, path, pixels] {
        const QImage image = loader->load(path, pixels);
        QMetaObject::invokeMethod(this, [this, path, image] { finish(path, image); }, Qt::QueuedConnection);
    });
}

void QuickLookThumbnailCache::finish(const QString &path, const QImage &image)
{
    if (!image.isNull()) {
        const QMutexLocker locker(&m_lock);
        m_images.insert(path, image);
    }
    // Taken out before answering: an answer may call load() for the same path, which must start a
    // new load and not change the list being walked.
    const QList<Waiter> waiters = m_waiting.take(path);
    for (const Waiter &waiter : waiters)
        if (waiter.context)
            waiter.answer(image);
}

void QuickLookThumbnailCache::setLoader(std::shared_ptr<const QuickLookThumbnailLoader> loader)
{
    m_loader = std::move(loader);
}

void QuickLookThumbnailCache::clear()
{
    const QMutexLocker locker(&m_lock);
    m_images.clear();
}
