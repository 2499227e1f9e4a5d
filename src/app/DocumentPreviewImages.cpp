/*
 * Turns the text of an image URL back into a finished picture. The two source functions pack kind,
 * key, size and corners into four fields between slashes and requestImage unpacks them in the same
 * order, so both sides have to change together. Pixels come from the thumbnail cache or from a
 * static table that customImage and takeIn fill; a cover not found there is decoded from its file.
 * Requests can arrive on other threads, so the table is touched only under its lock, while
 * decoding and drawing run outside it.
 */
#include "DocumentPreviewImages.h"

#include "QuickLookThumbnailCache.h"
#include "ThumbnailFile.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

#include <algorithm>

QMutex DocumentPreviewImages::s_lock;
// Holds one entry per path: a newer version replaces the older one, so old decoded pictures do not
// pile up.
QHash<QString, DocumentPreviewImages::Custom> DocumentPreviewImages::s_custom;

namespace {

// The URL-safe alphabet has no slash, so an encoded path stays one field when the id is split.
// Encoding and decoding must use the same options.
constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

// A rectangle of `size` whose two top corners have the radius `top` and
// whose two bottom corners have `bottom`.
QPainterPath roundedShape(const QSizeF &size, qreal top, qreal bottom)
{
    const qreal w = size.width();
    const qreal h = size.height();
    // Neither radius may pass half the shorter side, or the arcs would overlap: a 100 by 40 area
    // with a radius of 30 gets 20.
    top = std::clamp(top, 0.0, std::min(w, h) / 2);
    bottom = std::clamp(bottom, 0.0, std::min(w, h) / 2);
    QPainterPath shape;
    shape.moveTo(top, 0);
    shape.lineTo(w - top, 0);
    // Angles count counter-clockwise from three o'clock, so starting at 90 and sweeping -90 goes
    // from the top of the corner's circle to its right side. The other corners carry on clockwise.
    shape.arcTo(QRectF(w - 2 * top, 0, 2 * top, 2 * top), 90, -90);
    shape.lineTo(w, h - bottom);
    shape.arcTo(QRectF(w - 2 * bottom, h - 2 * bottom, 2 * bottom, 2 * bottom), 0, -90);
    shape.lineTo(bottom, h);
    shape.arcTo(QRectF(0, h - 2 * bottom, 2 * bottom, 2 * bottom), 270, -90);
    shape.lineTo(0, top);
    shape.arcTo(QRectF(0, 0, 2 * top, 2 * top), 180, -90);
    shape.closeSubpath();
    return shape;
}

QImage rounded(const QImage &image, const QSize &pixels, int corner)
{
    if (image.isNull() || pixels.isEmpty())
        return {};
    const QImage scaled = image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    // A texture brush starts at the origin and repeats, so the picture must already have exactly
    // the output size. Filling a shape with it lets antialiasing smooth the rounded edge.
    painter.setBrush(QBrush(scaled));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), corner, corner);
    painter.drawPath(shape);
    return out;
}

// What of `image` shows when it covers `pixels` with its shape kept: the
// full width or height, centred across, from the top down.
QImage covered(const QImage &image, const QSize &pixels, int top, int bottom)
{
    if (image.isNull() || pixels.isEmpty())
        return {};
    // The larger ratio fills both directions. A 400 by 300 image for 200 by 200 pixels gives
    // max(0.5, 0.667), so a 300 by 300 part shows, starting at x 50 and y 0.
    const qreal scale = std::max(qreal(pixels.width()) / image.width(), qreal(pixels.height()) / image.height());
    const QSizeF shown(pixels.width() / scale, pixels.height() / scale);
    const QRectF part(QPointF((image.width() - shown.width()) / 2, 0), shown);
    QImage out(pixels, QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::transparent);
    QPainter painter(&out);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.setClipPath(roundedShape(QSizeF(pixels), top, bottom));
    painter.drawImage(QRectF(QPointF(0, 0), QSizeF(pixels)), image, part);
    return out;
}

}

DocumentPreviewImages::DocumentPreviewImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QString DocumentPreviewImages::source(const QString &kind, const QString &key, const QSize &pixels, int cornerPixels)
{
    return QStringLiteral("image://%1/%2/%3/%4x%5/%6")
        .arg(QLatin1String(kProviderId), kind, QString::fromLatin1(key.toUtf8().toBase64(kEncoding)))
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(cornerPixels);
}

QString DocumentPreviewImages::coverSource(const QString &key, const QSize &pixels, int topCornerPixels,
                                           int bottomCornerPixels)
{
    return QStringLiteral("image://%1/cover/%2/%3x%4/%5,%6")
        .arg(QLatin1String(kProviderId), QString::fromLatin1(key.toUtf8().toBase64(kEncoding)))
        .arg(pixels.width())
        .arg(pixels.height())
        .arg(topCornerPixels)
        .arg(bottomCornerPixels);
}

QImage DocumentPreviewImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage out;
    // The engine hands over the id without scheme and provider name, which leaves four fields. Any
    // other count ends in a null image.
    if (parts.size() == 4) {
        const QString key = QString::fromUtf8(QByteArray::fromBase64(parts[1].toLatin1(), kEncoding));
        const QStringList edges = parts[2].split(QLatin1Char('x'));
        // A malformed size becomes an empty QSize, for which both drawing helpers return a null
        // image.
        const QSize pixels = edges.size() == 2 ? QSize(edges[0].toInt(), edges[1].toInt()) : QSize();
        QImage image;
        if (parts[0] == QLatin1String("thumbnail")) {
            image = QuickLookThumbnailCache::shared().imageFor(key);
        } else if (parts[0] == QLatin1String("custom") || parts[0] == QLatin1String("cover")) {
            // The last # is the separator, since a path may contain one itself: "/a#b.png#3" is
            // version 3 of "/a#b.png".
            const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
            const QMutexLocker locker(&s_lock);
            // An unknown path yields a default entry whose image is null, so a key with version 0
            // still finds no picture.
            const Custom custom = s_custom.value(key.left(hash));
            if (hash >= 0 && QString::number(custom.version) == key.mid(hash + 1))
                image = custom.image;
        }
        if (parts[0] == QLatin1String("cover") && image.isNull()) {
            // A page picture nobody took in: read here, off the window's
            // thread for an asynchronous image, and not kept at full size.
            const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
            if (std::unique_ptr<QFile> file = ThumbnailFile::openRegular(hash >= 0 ? key.left(hash) : key)) {
                QImageReader reader(file.get());
                reader.setAutoTransform(true);
                image = reader.read();
            }
        }
        if (parts[0] == QLatin1String("cover")) {
            const QStringList corners = parts[3].split(QLatin1Char(','));
            out = covered(image, pixels, corners.value(0).toInt(), corners.value(1).toInt());
        } else {
            out = rounded(image, pixels, parts[3].toInt());
        }
    }
    if (size)
        *size = out.size();
    return out;
}

QImage DocumentPreviewImages::customImage(const QString &path, int version)
{
    {
        const QMutexLocker locker(&s_lock);
        const auto found = s_custom.constFind(path);
        // Only the exact version counts as a hit; a changed file under the same path is decoded
        // again.
        if (found != s_custom.cend() && found->version == version && !found->image.isNull())
            return found->image;
    }
    QImage image;
    if (std::unique_ptr<QFile> file = ThumbnailFile::openRegular(path)) {
        QImageReader reader(file.get());
        // Applies the orientation stored in the file, as requestImage does for covers, so both
        // ways of reading show the picture the same way up.
        reader.setAutoTransform(true);
        image = reader.read();
    }
    // A failed read passes a null image here, which drops the entry, so the next call tries the
    // file again.
    takeIn(path, version, image);
    return image;
}

void DocumentPreviewImages::takeIn(const QString &path, int version, const QImage &image)
{
    const QMutexLocker locker(&s_lock);
    if (image.isNull())
        s_custom.remove(path);
    else
        s_custom.insert(path, {version, image});
}
