/*
 * Shrinks a picture, flattens it onto white and encodes it as JPEG at falling quality until the
 * result is small enough.
 */
#include "FeedbackPicture.h"

#include <QBuffer>
#include <QImageWriter>
#include <QPainter>

#include <algorithm>
#include <array>

namespace FeedbackPicture {

std::optional<QByteArray> jpegData(const QImage &image)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    // A picture of 1800 by 1200 gets the factor 0.5 and becomes 900 by 600.
    const double factor = std::min(double(maxWidth) / image.width(), 1.0);
    const int width = int(image.width() * factor);
    const int height = int(image.height() * factor);
    // A very flat picture can lose its height here: 1800 by 1 would come out 0 high.
    if (width < 1 || height < 1)
        return std::nullopt;
    QImage scaled(width, height, QImage::Format_RGB32);
    if (scaled.isNull())
        return std::nullopt;
    // JPEG has no transparency, and a clear area must not turn black.
    scaled.fill(Qt::white);
    {
        QPainter painter(&scaled);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, width, height), image);
    }
    // Each try encodes the scaled picture into a fresh buffer, so losses don't add up.
    for (const int quality : std::array{60, 40, 25}) {
        QByteArray out;
        QBuffer output(&out);
        output.open(QIODevice::WriteOnly);
        QImageWriter writer(&output, "jpeg");
        writer.setQuality(quality);
        if (writer.write(scaled) && !out.isEmpty() && out.size() < keptBelow)
            return out;
    }
    return std::nullopt;
}

}
