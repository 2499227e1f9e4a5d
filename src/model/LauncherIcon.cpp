/*
 * Produces a launcher picture: picture tries the user's own image first and draws the placeholder
 * whenever that comes back null, whatever the reason. The placeholder is built in layers, and
 * their order matters: gradient, sheen, blurred shadow, letter, outline. Sizes are given in points
 * and multiplied by the pixel scale before anything is drawn.
 */
#include "LauncherIcon.h"

#include "ThumbnailFile.h"
#include "XdgPaths.h"

#include <QFont>
#include <QGuiApplication>
#include <QImageReader>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <memory>

namespace LauncherIcon {

namespace {

// Three box passes come close to a Gaussian blur of the same spread.
void blurAlpha(QImage &image, int radius)
{
    if (radius <= 0)
        return;
    const int width = image.width();
    const int height = image.height();
    // Holds a copy of one row or column, because the pass overwrites the pixels while the running
    // sum still needs their old values.
    std::vector<int> line(size_t(std::max(width, height)));
    auto pass = [&](bool horizontal) {
        const int count = horizontal ? height : width;
        const int length = horizontal ? width : height;
        for (int n = 0; n < count; ++n) {
            auto pixel = [&](int i) -> QRgb & {
                const int x = horizontal ? i : n;
                const int y = horizontal ? n : i;
                return reinterpret_cast<QRgb *>(image.scanLine(y))[x];
            };
            for (int i = 0; i < length; ++i)
                line[size_t(i)] = qAlpha(pixel(i));
            int sum = 0;
            // The first window is centred on pixel 0. Positions beyond an end repeat the outermost
            // pixel, so the divisor is the same everywhere.
            for (int i = -radius; i <= radius; ++i)
                sum += line[size_t(std::clamp(i, 0, length - 1))];
            const int window = 2 * radius + 1;
            for (int i = 0; i < length; ++i) {
                const int alpha = sum / window;
                // Only the alpha is kept. Black with any alpha is a valid premultiplied pixel, so
                // no colour has to be scaled along with it.
                pixel(i) = qRgba(0, 0, 0, alpha);
                // Moves the window one pixel on, so the cost does not grow with the radius. With
                // radius 2, going from pixel 5 to 6 adds pixel 8 and drops pixel 3.
                sum += line[size_t(std::min(i + radius + 1, length - 1))];
                sum -= line[size_t(std::max(i - radius, 0))];
            }
        }
    };
    for (int round = 0; round < 3; ++round) {
        pass(true);
        pass(false);
    }
}

}

QList<QColor> gradient(double hue)
{
    // The second hue lies 0.06 further round the colour circle: 0.97 becomes 0.03. fmod keeps the
    // sign of its input, so a negative result is lifted back into range.
    double next = std::fmod(hue + 0.06, 1.0);
    if (next < 0)
        next += 1;
    return {QColor::fromHsvF(float(hue), 0.58f, 0.95f), QColor::fromHsvF(float(next), 0.78f, 0.58f)};
}

QImage placeholder(const ProjectRecord &record, double size, double radius, double frameSize, double pixelScale)
{
    const int side = int(std::lround(frameSize * pixelScale));
    QImage image(side, side, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);

    // With the launcher's own sizes the side is 1024 pixels, the edge 824 and the inset 100.
    const double edge = size * pixelScale;
    const double inset = (side - edge) / 2;
    const QRectF box(inset, inset, edge, edge);
    QPainterPath rounded;
    rounded.addRoundedRect(box, radius * pixelScale, radius * pixelScale);

    QFont font = QGuiApplication::font();
    font.setWeight(QFont::Bold);
    font.setPixelSize(std::max(1, int(std::lround(0.42 * edge))));
    const QString initial = record.initial();

    // The initial's shadow: black at 18 %, softened and set a little lower.
    QImage shadow(side, side, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        // The inner scope ends this painter before blurAlpha writes to the pixels directly.
        QPainter painter(&shadow);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing);
        painter.setFont(font);
        painter.setPen(QColor(0, 0, 0, 255));
        painter.drawText(box.translated(0, 0.015 * edge), Qt::AlignCenter, initial);
    }
    blurAlpha(shadow, int(std::lround(0.02 * edge / 2)));

    QPainter painter(&image);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setClipPath(rounded);

    const QList<QColor> colours = gradient(record.hue());
    QLinearGradient fill(box.topLeft(), box.bottomRight());
    fill.setColorAt(0, colours.at(0));
    fill.setColorAt(1, colours.at(1));
    painter.fillRect(box, fill);

    QLinearGradient sheen(box.center().x(), box.top(), box.center().x(), box.center().y());
    sheen.setColorAt(0, QColor(255, 255, 255, int(std::lround(0.28 * 255))));
    sheen.setColorAt(1, QColor(255, 255, 255, 0));
    painter.fillRect(box, sheen);

    // The shadow was painted fully black, so its 18 % is applied here. The opacity must return to
    // 1 or the letter would be faint too.
    painter.setOpacity(0.18);
    painter.drawImage(0, 0, shadow);
    painter.setOpacity(1);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(box, Qt::AlignCenter, initial);

    // The outline is centred on the rounded path, so the clip would cut off its outer half.
    painter.setClipping(false);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(QColor(255, 255, 255, int(std::lround(0.12 * 255))), 0.5 * pixelScale));
    painter.drawPath(rounded);
    painter.end();
    return image;
}

QImage ownImage(const QString &iconPath)
{
    if (iconPath.isEmpty())
        return {};
    // The path comes from the registry, which other programs write too: only
    // a regular file is read, never a FIFO that would wait for a writer.
    const std::unique_ptr<QFile> file = ThumbnailFile::openRegular(XdgPaths::expandTilde(iconPath));
    if (!file)
        return {};
    QImageReader reader(file.get());
    reader.setAutoTransform(true);
    // The size is invalid when the format does not tell it before decoding. Neither test then
    // holds, and the image is shrunk after reading instead. When it is known, 4096 by 2048 is
    // decoded straight to 1024 by 512.
    const QSize stored = reader.size();
    if (stored.width() > largestSide || stored.height() > largestSide)
        reader.setScaledSize(stored.scaled(largestSide, largestSide, Qt::KeepAspectRatio));
    QImage own = reader.read();
    if (!own.isNull() && (own.width() > largestSide || own.height() > largestSide))
        own = own.scaled(largestSide, largestSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return own;
}

QImage picture(const ProjectRecord &record)
{
    if (QImage own = ownImage(record.iconPath.value_or(QString())); !own.isNull())
        return own;
    return placeholder(record, iconSize, cornerRadius, frame, scale);
}

}
