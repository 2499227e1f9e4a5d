#include "IconFaceImages.h"

#include "SoftShadowImages.h"
#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

namespace {

// Larger than any view of ours, so a broken address cannot ask for a huge
// picture.
constexpr int kLimit = 2048;

QSize bounded(QSize pixels)
{
    return QSize(std::clamp(pixels.width(), 1, kLimit), std::clamp(pixels.height(), 1, kLimit));
}

// Eight hex digits, alpha first; anything else is no colour.
QColor colourOf(const QString &hex)
{
    if (hex.size() != 8)
        return QColor();
    bool ok = false;
    const uint argb = hex.toUInt(&ok, 16);
    return ok ? QColor::fromRgba(argb) : QColor();
}

// Qt hands a fill of 96 spans or more to its thread pool and waits for it,
// and waking the pool's threads takes longer than filling a picture of
// ours: about 70 µs a fill on a virtual machine, against 5 µs for the fill
// itself. So pictures are painted in bands of 40 rows, each clipped to its
// own; a row lies wholly in one band, so the pixels are the same.
constexpr int kBandRows = 40;

template <typename Paint>
void paintInBands(QImage &image, const Paint &paint)
{
    for (int top = 0; top < image.height(); top += kBandRows) {
        QPainter painter(&image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setClipRect(QRect(0, top, image.width(), kBandRows));
        paint(painter);
    }
}

// The soft shadow of `body`, placed at `at`, on a clear picture of `pixels`
// that shows `scale` pixels per point: blurred over `blur` points and as
// dark as `strength`.
QImage shadowOf(const QPainterPath &body, QPointF at, QSize pixels, QSizeF scale, double blur, float strength)
{
    QImage shape(pixels, QImage::Format_ARGB32_Premultiplied);
    shape.fill(Qt::transparent);
    paintInBands(shape, [&](QPainter &painter) {
        painter.scale(scale.width(), scale.height());
        painter.translate(at);
        painter.fillPath(body, Qt::black);
    });
    return SoftShadowImages::blurred(shape, int(blur * scale.width()) / 2, strength);
}

// A faint edge `width` wide lying just inside the rounded rectangle `rect`.
// It is filled as the ring between that rectangle and one `width` inside
// it, which covers what a pen of that width along the middle would: Qt's
// stroker took twice as long as the rest of a card's picture.
void edgeInside(QPainter &painter, QRectF rect, double radius, const QColor &colour, double width)
{
    QPainterPath ring;
    ring.setFillRule(Qt::OddEvenFill);
    ring.addRoundedRect(rect, radius, radius);
    const double inner = std::max(0.0, radius - width);
    ring.addRoundedRect(rect.adjusted(width, width, -width, -width), inner, inner);
    painter.fillPath(ring, colour);
}

QLinearGradient diagonal(double hue, QSizeF size)
{
    const QList<QColor> colours = Theme::gradient(hue);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, colours.value(0));
    gradient.setColorAt(1, colours.value(1));
    return gradient;
}

}

IconFaceImages::IconFaceImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage IconFaceImages::icon(double hue, double side, double radius, QSize pixels)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (side <= 0)
        return image;
    QPainterPath rounded;
    rounded.addRoundedRect(QRectF(0, 0, side, side), radius, radius);
    QLinearGradient sheen(0, 0, 0, side / 2);
    sheen.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.28f));
    sheen.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0));
    // The faint edge every icon has, the picture's as well as this. At an
    // icon's size Qt's thin pen is quicker than the ring the larger
    // pictures fill.
    QPainterPath edge;
    edge.addRoundedRect(QRectF(0.25, 0.25, side - 0.5, side - 0.5), std::max(0.0, radius - 0.25),
                        std::max(0.0, radius - 0.25));
    paintInBands(image, [&](QPainter &painter) {
        painter.scale(pixels.width() / side, pixels.height() / side);
        painter.fillPath(rounded, diagonal(hue, QSizeF(side, side)));
        painter.fillPath(rounded, sheen);
        painter.strokePath(edge, QPen(QColor::fromRgbF(1, 1, 1, 0.12f), 0.5));
    });
    return image;
}

QImage IconFaceImages::stage(double hue, QSizeF points, QSize pixels, StageStyle style, QColor outline)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (points.isEmpty())
        return image;
    QBrush brush(diagonal(hue, points));
    if (style == StageStyle::document) {
        QLinearGradient down(0, 0, 0, points.height());
        down.setColorAt(0, QColor::fromHsvF(float(hue), 0.18f, 0.30f));
        down.setColorAt(1, QColor::fromHsvF(float(hue), 0.25f, 0.16f));
        brush = QBrush(down);
    }
    // The card's rounded shape, reaching below the picture so only its top
    // corners are rounded; the outline lies just inside it, as on the
    // card's lower part.
    QPainterPath card;
    card.addRoundedRect(QRectF(0, 0, points.width(), points.height() + 2 * kCardRadius), kCardRadius, kCardRadius);
    paintInBands(image, [&](QPainter &painter) {
        painter.scale(pixels.width() / points.width(), pixels.height() / points.height());
        painter.fillPath(card, brush);
        if (outline.isValid())
            edgeInside(painter, card.boundingRect(), kCardRadius, outline, kCardOutlineWidth);
    });
    return image;
}

QImage IconFaceImages::card(QSizeF points, QSize pixels, QColor fill, QColor outline)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QSizeF face(points.width() - 2 * kCardShadowPad, points.height() - 2 * kCardShadowPad - kCardShadowOffset);
    if (face.isEmpty())
        return image;
    const double scaleX = pixels.width() / points.width();
    const double scaleY = pixels.height() / points.height();
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(), face), kCardRadius, kCardRadius);
    image = shadowOf(body, QPointF(kCardShadowPad, kCardShadowPad + kCardShadowOffset), pixels,
                     QSizeF(scaleX, scaleY), kCardShadowBlur, kCardShadowStrength);

    paintInBands(image, [&](QPainter &painter) {
        painter.scale(scaleX, scaleY);
        painter.translate(kCardShadowPad, kCardShadowPad);
        painter.fillPath(body, fill);
        if (outline.isValid())
            edgeInside(painter, QRectF(QPointF(), face), kCardRadius, outline, kCardOutlineWidth);
    });
    return image;
}

QImage IconFaceImages::page(QSizeF points, QSize pixels, double radius, QColor fill)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (points.isEmpty() || !fill.isValid())
        return image;
    QPainterPath shape;
    shape.addRoundedRect(QRectF(QPointF(), points), radius, radius);
    paintInBands(image, [&](QPainter &painter) {
        painter.scale(pixels.width() / points.width(), pixels.height() / points.height());
        painter.fillPath(shape, fill);
    });
    return image;
}

QImage IconFaceImages::window(QSizeF points, QSize pixels, bool sheen)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    const QSizeF window(points.width() - 2 * kWindowShadowPad, points.height() - 2 * kWindowShadowPad - kWindowShadowOffset);
    if (window.isEmpty())
        return image;
    const double scaleX = pixels.width() / points.width();
    const double scaleY = pixels.height() / points.height();
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(), window), 10, 10);

    // The shadow first: the window is see-through, so all of it shows,
    // as faint as the window's own shade.
    image = shadowOf(body, QPointF(kWindowShadowPad, kWindowShadowPad + kWindowShadowOffset), pixels,
                     QSizeF(scaleX, scaleY), kWindowShadowBlur, kWindowShadowStrength);

    paintInBands(image, [&](QPainter &painter) {
        painter.scale(scaleX, scaleY);
        painter.translate(kWindowShadowPad, kWindowShadowPad);
        painter.fillPath(body, QColor::fromRgbF(0, 0, 0, 0.16f));
        painter.save();
        painter.setClipPath(body, Qt::IntersectClip);
        painter.fillRect(QRectF(0, 0, window.width(), 28), QColor::fromRgbF(0, 0, 0, 0.18f));
        if (sheen) {
            QLinearGradient down(0, 28, 0, window.height());
            down.setColorAt(0, QColor::fromRgbF(1, 1, 1, 0.1f));
            down.setColorAt(1, QColor::fromRgbF(1, 1, 1, 0.02f));
            painter.fillRect(QRectF(0, 28, window.width(), window.height() - 28), down);
        }
        painter.restore();
        painter.setPen(Qt::NoPen);
        const QColor dots[] = {QColor(0xff, 0x5e, 0x57), QColor(0xff, 0xbd, 0x2e), QColor(0x29, 0xca, 0x40)};
        for (int i = 0; i < 3; ++i) {
            painter.setBrush(dots[i]);
            painter.drawEllipse(QRectF(9 + i * 12, 10.5, 7, 7));
        }
        edgeInside(painter, QRectF(QPointF(), window), 10, QColor::fromRgbF(1, 1, 1, 0.18f), 0.5);
    });
    return image;
}

QImage IconFaceImages::requestImage(const QString &id, QSize *size, const QSize &requestedSize)
{
    // Views ask from their own loading threads as well as the GUI thread.
    const QString key = id + QLatin1Char('@') + QString::number(requestedSize.width()) + QLatin1Char('x')
        + QString::number(requestedSize.height());
    QImage image;
    {
        QMutexLocker locked(&m_lock);
        if (const QImage *kept = m_kept.object(key))
            image = *kept;
    }
    if (image.isNull()) {
        image = draw(id, requestedSize);
        QMutexLocker locked(&m_lock);
        m_kept.insert(key, new QImage(image), std::max<qsizetype>(1, image.sizeInBytes() / 1024));
    }
    if (size)
        *size = image.size();
    return image;
}

QImage IconFaceImages::draw(const QString &id, const QSize &requestedSize) const
{
    const QStringList parts = id.split(QLatin1Char('/'));
    const QString kind = parts.value(0);
    const auto number = [&](qsizetype i) { return parts.value(i).toDouble(); };
    // The size asked for, else the picture's own size in points.
    const auto pixelsFor = [&](QSizeF points) {
        return requestedSize.isValid() && !requestedSize.isEmpty()
            ? requestedSize
            : QSize(int(std::ceil(points.width())), int(std::ceil(points.height())));
    };
    if (kind == QLatin1String("window")) {
        const QSizeF points(number(1) + 2 * kWindowShadowPad, number(2) + 2 * kWindowShadowPad + kWindowShadowOffset);
        return window(points, pixelsFor(points), parts.value(3) == QLatin1String("sheen"));
    }
    if (kind == QLatin1String("card")) {
        const QSizeF points(number(1) + 2 * kCardShadowPad, number(2) + 2 * kCardShadowPad + kCardShadowOffset);
        return card(points, pixelsFor(points), colourOf(parts.value(3)), colourOf(parts.value(4)));
    }
    if (kind == QLatin1String("page")) {
        const QSizeF points(number(1), number(2));
        return page(points, pixelsFor(points), std::max(0.0, number(3)), colourOf(parts.value(4)));
    }
    if (kind == QLatin1String("stage")) {
        const QSizeF points(number(2), number(3));
        const StageStyle style = parts.value(4) == QLatin1String("document") ? StageStyle::document
                                                                             : StageStyle::diagonal;
        return stage(number(1), points, pixelsFor(points), style, colourOf(parts.value(5)));
    }
    const double side = number(2);
    return icon(number(1), side, number(3), pixelsFor(QSizeF(side, side)));
}
