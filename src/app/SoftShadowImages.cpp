/*
 * Draws a black rounded square, blurs its alpha and hands the result to QML as a picture.
 * requestImage splits the address into numbers, shadow clamps them and draws the square inside a
 * clear margin, and blurred turns its alpha into floats, runs boxPass over rows and columns in
 * turn and writes the scaled result to a new image. No state is kept between calls.
 */
#include "SoftShadowImages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

// One pass of a running box average along rows (or columns) of the alpha.
void boxPass(std::vector<float> &alpha, int width, int height, int reach, bool alongRows)
{
    const int lines = alongRows ? height : width;
    const int length = alongRows ? width : height;
    std::vector<float> line(static_cast<std::size_t>(length));
    const float span = float(2 * reach + 1);
    for (int a = 0; a < lines; ++a) {
        auto at = [&](int b) -> float & {
            return alongRows ? alpha[std::size_t(a) * width + b] : alpha[std::size_t(b) * width + a];
        };
        // The averages read this copy, because the loop below overwrites cells whose old values it
        // still has to subtract.
        for (int b = 0; b < length; ++b)
            line[std::size_t(b)] = at(b);
        float sum = 0;
        for (int b = -reach; b <= reach; ++b)
            sum += line[std::size_t(std::clamp(b, 0, length - 1))];
        for (int b = 0; b < length; ++b) {
            at(b) = sum / span;
            sum += line[std::size_t(std::min(b + reach + 1, length - 1))] - line[std::size_t(std::max(b - reach, 0))];
        }
    }
}

}

SoftShadowImages::SoftShadowImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SoftShadowImages::shadow(int radius, int blur, float strength)
{
    radius = std::clamp(radius, 0, kLimit);
    blur = std::clamp(blur, 0, kLimit);
    // Three passes of reach blur / 2 carry alpha at most 1.5 × blur outward, so a margin of 2 ×
    // blur keeps the shadow from being cut off. Radius 12 and blur 8 give margin 16, side 60 and
    // an inner square of 28, which is 2 × 12 + 4.
    const int margin = 2 * blur;
    const int side = 2 * (margin + radius) + 4;

    QImage shape(side, side, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    {
        QPainter painter(&shape);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(margin, margin, side - 2 * margin, side - 2 * margin), radius, radius);
        painter.fillPath(path, Qt::black);
    }

    // Blurred so the edge fades out over about `blur` pixels each way.
    return blurred(shape, std::max(0, blur / 2), std::clamp(strength, 0.0f, 1.0f));
}

QImage SoftShadowImages::blurred(const QImage &shape, int reach, float strength)
{
    const int width = shape.width();
    const int height = shape.height();
    std::vector<float> alpha(std::size_t(width) * height);
    for (int y = 0; y < height; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < width; ++x)
            alpha[std::size_t(y) * width + x] = float(qAlpha(line[x]));
    }
    if (reach > 0) {
        for (int pass = 0; pass < 3; ++pass) {
            boxPass(alpha, width, height, reach, true);
            boxPass(alpha, width, height, reach, false);
        }
    }
    QImage out(width, height, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < height; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        // Premultiplied black is zero in each colour channel whatever its alpha, so only the alpha
        // has to be worked out.
        for (int x = 0; x < width; ++x)
            line[x] = qRgba(0, 0, 0, std::clamp(int(alpha[std::size_t(y) * width + x] * strength + 0.5f), 0, 255));
    }
    return out;
}

QImage SoftShadowImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const int radius = parts.value(0).toInt();
    const int blur = parts.value(1).toInt();
    bool given = false;
    // A missing or unreadable strength means full strength: 35 gives 0.35, while a given 0 gives a
    // clear picture.
    const int hundredths = parts.value(2).toInt(&given);
    QImage image = shadow(radius, blur, given ? float(hundredths) / 100 : 1);
    if (size)
        *size = image.size();
    return image;
}
