#include "DocumentPreviewImages.h"

#include "QuickLookThumbnailCache.h"
#include "ThumbnailFile.h"

#include <QImageReader>
#include <QPainter>
#include <QPainterPath>
#include <QStringList>

QMutex DocumentPreviewImages::s_lock;
QHash<QString, DocumentPreviewImages::Custom> DocumentPreviewImages::s_custom;

namespace {

constexpr auto kEncoding = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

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
    painter.setBrush(QBrush(scaled));
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(0, 0), QSizeF(pixels)), corner, corner);
    painter.drawPath(shape);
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

QImage DocumentPreviewImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage out;
    if (parts.size() == 4) {
        const QString key = QString::fromUtf8(QByteArray::fromBase64(parts[1].toLatin1(), kEncoding));
        const QStringList edges = parts[2].split(QLatin1Char('x'));
        const QSize pixels = edges.size() == 2 ? QSize(edges[0].toInt(), edges[1].toInt()) : QSize();
        QImage image;
        if (parts[0] == QLatin1String("thumbnail")) {
            image = QuickLookThumbnailCache::shared().imageFor(key);
        } else if (parts[0] == QLatin1String("custom")) {
            const qsizetype hash = key.lastIndexOf(QLatin1Char('#'));
            const QMutexLocker locker(&s_lock);
            const Custom custom = s_custom.value(key.left(hash));
            if (hash >= 0 && QString::number(custom.version) == key.mid(hash + 1))
                image = custom.image;
        }
        out = rounded(image, pixels, parts[3].toInt());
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
        if (found != s_custom.cend() && found->version == version && !found->image.isNull())
            return found->image;
    }
    QImage image;
    if (std::unique_ptr<QFile> file = ThumbnailFile::openRegular(path)) {
        QImageReader reader(file.get());
        reader.setAutoTransform(true);
        image = reader.read();
    }
    const QMutexLocker locker(&s_lock);
    if (image.isNull())
        s_custom.remove(path);
    else
        s_custom.insert(path, {version, image});
    return image;
}
