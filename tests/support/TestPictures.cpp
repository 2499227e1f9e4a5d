/*
 * Draws plain pictures with Qt and patches the PNG bytes where Qt cannot write what a test needs.
 * Both patches depend on the fixed opening of a PNG: an 8-byte signature, then an IHDR chunk with
 * 13 data bytes. A chunk that is changed or added gets its checksum from crc32(), and bigEndian()
 * puts its numbers in PNG byte order. mostlyColour() works the other way and judges the colour of
 * a finished image.
 */
#include "TestPictures.h"

#include "XdgPaths.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QFile>
#include <QDir>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cstdlib>

namespace {

// The CRC-32 that PNG uses, computed bit by bit from the low end.
quint32 crc32(const QByteArray &bytes)
{
    quint32 crc = 0xFFFFFFFFu;
    for (const char c : bytes) {
        crc ^= static_cast<unsigned char>(c);
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in only for a set bit.
        for (int bit = 0; bit < 8; ++bit)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

QByteArray bigEndian(quint32 value)
{
    QByteArray out(4, 0);
    // The highest byte goes first: 1800, or 0x708, becomes 00 00 07 08.
    for (int i = 0; i < 4; ++i)
        out[i] = char((value >> (24 - 8 * i)) & 0xFF);
    return out;
}

QByteArray textChunk(const QByteArray &key, const QByteArray &text)
{
    // A zero byte parts key and text. The checksum covers type and data, while the length counts
    // the data alone, hence the 4 taken off for tEXt.
    const QByteArray body = QByteArray("tEXt") + key + '\0' + text;
    return bigEndian(quint32(body.size() - 4)) + body + bigEndian(crc32(body));
}

}

bool writePng(const QString &path, QSize size, const QColor &colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image.save(path, "PNG");
}

QByteArray pngDeclaring(QSize declared)
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    // IHDR's width and height follow the signature, its length and its type;
    // its checksum is mended, so that only the size can refuse it.
    png.replace(16, 4, bigEndian(quint32(declared.width())));
    png.replace(20, 4, bigEndian(quint32(declared.height())));
    // The checksum covers the 4-byte type at 12 and the 13 data bytes, so it sits at 12 + 17 = 29.
    // It must be computed after both size changes.
    png.replace(29, 4, bigEndian(crc32(png.mid(12, 17))));
    return png;
}

bool writePdf(const QString &path, const QColor &ink)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QPageSize::A4));
    writer.setResolution(72);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const QRect page = painter.viewport();
    painter.fillRect(page, Qt::white);
    painter.fillRect(QRect(page.width() / 6, page.height() / 8, page.width() * 2 / 3, page.height() / 3), ink);
    return painter.end();
}

QString writeCachedThumbnail(const QString &folder, const QByteArray &uri, const QString &mtime, QSize size,
                             const QColor &colour, const QByteArray &carriedUri)
{
    const QString dir = XdgPaths::cacheHome() + QStringLiteral("/thumbnails/") + folder;
    if (!QDir().mkpath(dir))
        return {};
    const QString path =
        dir + QLatin1Char('/') + QString::fromLatin1(QCryptographicHash::hash(uri, QCryptographicHash::Md5).toHex())
        + QStringLiteral(".png");
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, "PNG"))
        return {};
    // Qt's writer cannot spell keys with colons, so the text chunks are put
    // in by hand, after the header as file managers put them.
    const qsizetype afterHeader = 8 + 4 + 4 + 13 + 4;
    // The offset is 33, the first byte past IHDR's checksum, so no existing chunk is split.
    png.insert(afterHeader, textChunk("Thumb::URI", carriedUri.isEmpty() ? uri : carriedUri)
                                + textChunk("Thumb::MTime", mtime.toUtf8()));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(png) != png.size())
        return {};
    return path;
}

bool mostlyColour(const QImage &image, const QColor &colour, int tolerance)
{
    if (image.isNull())
        return false;
    const QImage pixels = image.convertToFormat(QImage::Format_ARGB32);
    qsizetype close = 0;
    for (int y = 0; y < pixels.height(); ++y)
        for (int x = 0; x < pixels.width(); ++x) {
            const QColor c = pixels.pixelColor(x, y);
            if (std::abs(c.red() - colour.red()) <= tolerance && std::abs(c.green() - colour.green()) <= tolerance
                && std::abs(c.blue() - colour.blue()) <= tolerance)
                ++close;
        }
    // Needs strictly more than half: of 64 pixels, 32 close ones fail and 33 pass.
    return close * 2 > qsizetype(pixels.width()) * pixels.height();
}
