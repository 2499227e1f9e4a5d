/*
 * Holds the thumbnail of one path and derives its drawn size and image address from it. A new
 * path, or the end of QML construction, leads to reload, which answers at once from the cache or
 * with a null image, or else starts a load. Each answer passes through setResult. A change of size
 * or pixel ratio only announces a new drawing and loads nothing.
 */
#include "QuickLookThumbnailState.h"

#include "DocumentPreviewImages.h"
#include "QuickLookThumbnailCache.h"

#include <QFileInfo>

#include <cmath>

QuickLookThumbnailState::QuickLookThumbnailState(QObject *parent)
    : QObject(parent)
{
}

void QuickLookThumbnailState::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    emit pathChanged();
    // During QML construction the path may be set before maxSize, so the load waits for
    // componentComplete, when both are known.
    if (!m_building)
        reload();
}

void QuickLookThumbnailState::setMaxSize(const QSizeF &size)
{
    if (m_maxSize == size)
        return;
    m_maxSize = size;
    emit maxSizeChanged();
    emit drawingChanged();
}

void QuickLookThumbnailState::setDevicePixelRatio(qreal ratio)
{
    if (ratio <= 0 || qFuzzyCompare(m_devicePixelRatio, ratio))
        return;
    m_devicePixelRatio = ratio;
    emit drawingChanged();
}

void QuickLookThumbnailState::classBegin()
{
    m_building = true;
}

void QuickLookThumbnailState::componentComplete()
{
    m_building = false;
    reload();
}

QSizeF QuickLookThumbnailState::fitted(const QSizeF &size, const QSizeF &box)
{
    // QSizeF::scaled returns the whole box for a zero size, which would give a missing picture a
    // size.
    if (size.isEmpty() || box.isEmpty())
        return {};
    return size.scaled(box, Qt::KeepAspectRatio);
}

QSizeF QuickLookThumbnailState::pictureSize() const
{
    return fitted(QSizeF(m_image.size()), m_maxSize);
}

QString QuickLookThumbnailState::imageSource() const
{
    const QSizeF size = pictureSize();
    if (size.isEmpty())
        return {};
    // Rounded up so the picture covers its last partial pixel: 33.3 wide at ratio 1.5 is 49.95,
    // hence 50.
    const QSize pixels(int(std::ceil(size.width() * m_devicePixelRatio)),
                       int(std::ceil(size.height() * m_devicePixelRatio)));
    return DocumentPreviewImages::source(QStringLiteral("thumbnail"), m_imagePath, pixels,
                                         int(std::lround(kCornerRadius * m_devicePixelRatio)));
}

QString QuickLookThumbnailState::pathExtension(const QString &path)
{
    QString last = path;
    while (last.size() > 1 && last.endsWith(QLatin1Char('/')))
        last.chop(1);
    last = last.mid(last.lastIndexOf(QLatin1Char('/')) + 1);
    const qsizetype dot = last.lastIndexOf(QLatin1Char('.'));
    // Rejects both no dot (-1) and a leading one (0); "/a/b.tar.gz/" gives "gz".
    if (dot <= 0)
        return {};
    return last.mid(dot + 1);
}

QString QuickLookThumbnailState::extensionText() const
{
    return pathExtension(m_path).toUpper();
}

void QuickLookThumbnailState::reload()
{
    // Raised before the early returns, so a cache hit or an empty path also outdates a running
    // load: an answer to request 4 is dropped once request 5 exists.
    const quint64 request = ++m_request;
    QuickLookThumbnailCache &cache = QuickLookThumbnailCache::shared();
    if (m_path.isEmpty()) {
        setResult({});
        return;
    }
    if (const std::optional<QImage> hit = cache.cached(m_path)) {
        setResult(*hit);
        return;
    }
    if (!QFileInfo::exists(m_path)) {
        setResult({});
        return;
    }
    setLoading(true);
    const QSize pixels(int(std::ceil(m_maxSize.width() * 2)), int(std::ceil(m_maxSize.height() * 2)));
    cache.load(m_path, pixels, this, [this, request](const QImage &image) {
        if (request == m_request)
            setResult(image);
    });
}

void QuickLookThumbnailState::setResult(const QImage &image)
{
    const bool changed = !(image.isNull() && m_image.isNull()) && image.cacheKey() != m_image.cacheKey();
    m_image = image;
    m_imagePath = image.isNull() ? QString() : m_path;
    // Emitted after image and path are both set, since imageSource reads the two together.
    if (changed)
        emit drawingChanged();
    setLoading(false);
}

void QuickLookThumbnailState::setLoading(bool loading)
{
    if (m_loading == loading)
        return;
    m_loading = loading;
    emit loadingChanged();
}
