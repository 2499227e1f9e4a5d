#include "QuickLookThumbnailLoader.h"

#include "ThumbnailCache.h"
#include "ThumbnailFile.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QSvgRenderer>
#include <QXmlStreamReader>

#include <poppler-qt6.h>

#include <mutex>

namespace {

// Bigger drawings than this are not worth reading for a thumbnail.
constexpr qint64 kMaxSvgBytes = 32 * 1024 * 1024;

QSize fitted(const QSizeF &size, const QSize &box)
{
    if (size.isEmpty() || box.isEmpty())
        return {};
    return size.scaled(QSizeF(box), Qt::KeepAspectRatio).toSize().expandedTo(QSize(1, 1));
}

QImage readImage(QFile &file, const QSize &pixels)
{
    QImageReader reader(&file);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (!size.isValid())
        return {};
    // The scaled size applies before the photo is turned upright.
    const bool turned = reader.transformation().testFlag(QImageIOHandler::TransformationRotate90);
    const QSize box = turned ? pixels.transposed() : pixels;
    if (size.width() > box.width() || size.height() > box.height())
        reader.setScaledSize(fitted(size, box));
    return reader.read();
}

// Qt's SVG renderer opens whatever file an <image> element names, and
// waits for ever on a FIFO there; a drawing is only drawn when every
// picture in it is carried inside it.
bool selfContained(const QByteArray &svg)
{
    QXmlStreamReader xml(svg);
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement || xml.name() != QLatin1String("image"))
            continue;
        for (const QXmlStreamAttribute &attribute : xml.attributes())
            if (attribute.name() == QLatin1String("href")
                && !attribute.value().trimmed().startsWith(QLatin1String("data:"), Qt::CaseInsensitive))
                return false;
    }
    return !xml.hasError();
}

QImage readSvg(QFile &file, const QSize &pixels)
{
    if (file.size() > kMaxSvgBytes)
        return {};
    const QByteArray svg = file.readAll();
    // A compressed drawing cannot be looked through first.
    if (svg.startsWith("\x1f\x8b") || !selfContained(svg))
        return {};
    QSvgRenderer renderer(svg);
    if (!renderer.isValid())
        return {};
    const QSize size = fitted(renderer.defaultSize(), pixels);
    if (size.isEmpty())
        return {};
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    renderer.render(&painter);
    return image;
}

bool looksLikePdf(QFile &file)
{
    const QByteArray head = file.peek(1024);
    return head.contains("%PDF-");
}

QImage readPdf(QFile &file, const QSize &pixels)
{
    // Poppler keeps some state of its own across documents; one page at a
    // time keeps it whole.
    static std::mutex rendering;
    static std::once_flag quiet;
    std::call_once(quiet, [] { Poppler::setDebugErrorFunction([](const QString &, const QVariant &) {}, QVariant()); });
    const std::lock_guard lock(rendering);

    std::unique_ptr<Poppler::Document> document = Poppler::Document::load(&file);
    if (!document || document->isLocked() || document->numPages() < 1)
        return {};
    document->setRenderHint(Poppler::Document::Antialiasing);
    document->setRenderHint(Poppler::Document::TextAntialiasing);
    std::unique_ptr<Poppler::Page> page = document->page(0);
    if (!page)
        return {};
    const QSizeF points = page->pageSizeF();
    const QSize size = fitted(points, pixels);
    if (size.isEmpty())
        return {};
    const double dpi = 72.0 * std::min(size.width() / points.width(), size.height() / points.height());
    return page->renderToImage(dpi, dpi);
}

class DesktopLoader : public QuickLookThumbnailLoader
{
public:
    QImage load(const QString &path, const QSize &pixels) const override
    {
        if (pixels.isEmpty())
            return {};
        QImage cached = ThumbnailCache::lookup(path, pixels);
        if (!cached.isNull())
            return cached;
        QImage own = readOwn(path, pixels);
        if (!own.isNull())
            return own;
        return ThumbnailCache::lookup(path, pixels, true);
    }

private:
    static QImage readOwn(const QString &path, const QSize &pixels)
    {
        std::unique_ptr<QFile> file = ThumbnailFile::openRegular(path);
        if (!file)
            return {};
        if (looksLikePdf(*file))
            return readPdf(*file, pixels);
        // Qt's image readers take an SVG by its content too, whatever its
        // name, so every drawing goes the one checked way.
        const QString lower = path.toLower();
        if (lower.endsWith(QLatin1String(".svg")) || lower.endsWith(QLatin1String(".svgz"))
            || QImageReader(file.get()).format().startsWith("svg"))
            return readSvg(*file, pixels);
        return readImage(*file, pixels);
    }
};

}

std::shared_ptr<const QuickLookThumbnailLoader> QuickLookThumbnailLoader::desktop()
{
    static const auto loader = std::make_shared<DesktopLoader>();
    return loader;
}
