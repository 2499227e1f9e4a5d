/*
 * Checks the size and the first and last bytes of the data before any decoding starts, then hands
 * back the decoded image or nothing.
 */
#include "PeerPicture.h"

#include <QBuffer>
#include <QImageReader>

namespace {

constexpr qsizetype kPictureMaxBytes = 512 * 1024;
constexpr int kPictureAllocationMB = 64;

} // namespace

std::optional<QImage> decodePeerPicture(const QByteArray &bytes)
{
    if (bytes.isEmpty() || bytes.size() > kPictureMaxBytes)
        return std::nullopt;
    const bool looksJpeg = bytes.startsWith(QByteArrayView("\xFF\xD8\xFF", 3))
        && bytes.endsWith(QByteArrayView("\xFF\xD9", 2));
    const bool looksPng = bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1A\n", 8))
        && bytes.endsWith(QByteArrayView("IEND\xAE\x42\x60\x82", 8));
    if (!looksJpeg && !looksPng)
        return std::nullopt;
    QByteArray copy = bytes;
    QBuffer input(&copy);
    input.open(QIODevice::ReadOnly);
    QImageReader reader(&input, looksJpeg ? "jpeg" : "png");
    // A small file can declare huge dimensions: 8000 by 8000 pixels at 4 bytes each need about 244
    // MB, so the read gives a null image.
    reader.setAllocationLimit(kPictureAllocationMB);
    QImage image = reader.read();
    if (image.isNull())
        return std::nullopt;
    return image;
}
