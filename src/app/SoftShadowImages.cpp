#include "SoftShadowImages.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <vector>

namespace {

// One pass of a running box average along rows (or columns) of the alpha.
void boxPass(std::vector<float> &alpha, int side, int reach, bool alongRows)
{
    if (reach <= 0)
        return;
    std::vector<float> line(side);
    const float span = float(2 * reach + 1);
    for (int a = 0; a < side; ++a) {
        for (int b = 0; b < side; ++b)
            line[b] = alongRows ? alpha[a * side + b] : alpha[b * side + a];
        float sum = 0;
        for (int b = -reach; b <= reach; ++b)
            sum += line[std::clamp(b, 0, side - 1)];
        for (int b = 0; b < side; ++b) {
            const float value = sum / span;
            if (alongRows)
                alpha[a * side + b] = value;
            else
                alpha[b * side + a] = value;
            sum += line[std::min(b + reach + 1, side - 1)] - line[std::max(b - reach, 0)];
        }
    }
}

}

SoftShadowImages::SoftShadowImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SoftShadowImages::shadow(int radius, int blur)
{
    radius = std::clamp(radius, 0, kLimit);
    blur = std::clamp(blur, 0, kLimit);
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

    std::vector<float> alpha(std::size_t(side) * side);
    for (int y = 0; y < side; ++y) {
        const QRgb *line = reinterpret_cast<const QRgb *>(shape.constScanLine(y));
        for (int x = 0; x < side; ++x)
            alpha[y * side + x] = float(qAlpha(line[x]));
    }
    // Three box passes each way come close to a Gaussian whose deviation is
    // half the blur, as wide as the shadows the views are drawn after.
    const int reach = std::max(0, blur / 2);
    for (int pass = 0; pass < 3; ++pass) {
        boxPass(alpha, side, reach, true);
        boxPass(alpha, side, reach, false);
    }

    QImage out(side, side, QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < side; ++y) {
        QRgb *line = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < side; ++x)
            line[x] = qRgba(0, 0, 0, std::clamp(int(alpha[y * side + x] + 0.5f), 0, 255));
    }
    return out;
}

QImage SoftShadowImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const int radius = parts.value(0).toInt();
    const int blur = parts.value(1).toInt();
    QImage image = shadow(radius, blur);
    if (size)
        *size = image.size();
    return image;
}
