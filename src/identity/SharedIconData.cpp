/*
 * Turns a picture into a small JPEG for sending and turns received bytes back into a picture.
 * Encoding walks a fixed list of sizes and qualities until one result fits in maxBytes; decoding
 * checks the length, the first bytes and the stated dimensions before it reads pixels.
 */
#include "SharedIconData.h"

#include "XdgPaths.h"

#include <QBuffer>
#include <QColor>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>

#include <array>

namespace SharedIconData {

namespace {

struct Attempt {
    int size;
    int quality;
};

// Best quality first, so the first fit is the one sent.
constexpr std::array attempts{Attempt{96, 75}, Attempt{96, 50}, Attempt{64, 60}, Attempt{64, 35}};

// Gives nothing when the writer fails, for instance because no JPEG plugin is there.
std::optional<QByteArray> jpeg(const QImage &image, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(quality);
    if (!writer.write(image) || bytes.isEmpty())
        return std::nullopt;
    return bytes;
}

}

std::optional<QByteArray> encode(const std::optional<QString> &path)
{
    if (!path || path->isEmpty())
        return std::nullopt;
    QImageReader reader(XdgPaths::expandTilde(*path));
    // The content decides the format, so a file with a wrong or missing extension still reads.
    reader.setDecideFormatFromContent(true);
    const QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return encode(image);
}

std::optional<QByteArray> encode(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // Each round starts again from the original picture, so losses do not add up. If 96 pixels at
    // quality 75 gives 5000 bytes and quality 50 gives 3900, the second is returned and 64 pixels
    // is never tried.
    for (const Attempt &attempt : attempts) {
        QImage square(attempt.size, attempt.size, QImage::Format_ARGB32_Premultiplied);
        if (square.isNull())
            return std::nullopt;
        // JPEG has no transparency; the white shows through wherever the picture is clear.
        square.fill(Qt::white);
        {
            QPainter painter(&square);
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRect(0, 0, attempt.size, attempt.size), image);
        }
        const std::optional<QByteArray> bytes = jpeg(square, attempt.quality);
        // A failed encoding counts like one that is too large: the next attempt follows.
        if (bytes && bytes->size() <= maxBytes)
            return bytes;
    }
    return std::nullopt;
}

std::optional<QImage> decode(const std::optional<QByteArray> &bytes)
{
    // The cheap checks come first: presence, length, and the three bytes a JPEG starts with.
    if (!bytes || bytes->size() > maxBytes || !bytes->startsWith(QByteArrayView("\xFF\xD8\xFF", 3)))
        return std::nullopt;
    QByteArray copy = *bytes;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "jpeg");
    // Comes from the header alone, so a few bytes claiming a huge picture are refused before
    // memory is taken for it.
    const QSize size = reader.size();
    if (!size.isValid() || size.width() < 1 || size.height() < 1 || size.width() > maxPixels ||
        size.height() > maxPixels)
        return std::nullopt;
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}

}
