#include "IconFaceImages.h"

#include "SoftShadowImages.h"
#include "Theme.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <vector>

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

// Two colours and the steps between them, as a linear gradient from one to
// the other paints them.
class Ramp
{
public:
    Ramp(const QColor &from, const QColor &to)
    {
        float a[4];
        float b[4];
        from.toRgb().getRgbF(&a[0], &a[1], &a[2], &a[3]);
        to.toRgb().getRgbF(&b[0], &b[1], &b[2], &b[3]);
        for (int i = 0; i < kSteps; ++i) {
            const float t = float(i) / (kSteps - 1);
            const auto mix = [&](int c) { return int((a[c] + (b[c] - a[c]) * t) * 255 + 0.5f); };
            m_steps[i] = qPremultiply(qRgba(mix(0), mix(1), mix(2), mix(3)));
        }
    }
    // `t` from 0 at the first colour to 1 at the second, and the nearer
    // colour beyond them.
    QRgb at(double t) const { return m_steps[std::clamp(int(t * (kSteps - 1) + 0.5), 0, kSteps - 1)]; }

    // Fills `count` pixels from `t`, `step` further along for each.
    void fill(QRgb *pixels, int count, double t, double step) const
    {
        if (step == 0) {
            std::fill(pixels, pixels + count, at(t));
            return;
        }
        // In 16.16 fixed point, the steps from t on.
        constexpr double kOne = 65536.0 * (kSteps - 1);
        qint64 place = qint64(std::llround(t * kOne + 32768));
        const qint64 advance = qint64(std::llround(step * kOne));
        for (int i = 0; i < count; ++i, place += advance)
            pixels[i] = m_steps[std::clamp<qint64>(place >> 16, 0, kSteps - 1)];
    }

private:
    static constexpr int kSteps = 256;
    QRgb m_steps[kSteps];
};

// `top` laid over `below` as much as `cover`, 0 to 1; both premultiplied.
QRgb over(QRgb top, double cover, QRgb below)
{
    const int take = int(cover * 256 + 0.5);
    const int keep = 256 - (take * qAlpha(top) + 127) / 255;
    const auto channel = [&](int shift) {
        return std::min(255u, (((top >> shift) & 0xff) * take + ((below >> shift) & 0xff) * keep + 128) >> 8) << shift;
    };
    return channel(24) | channel(16) | channel(8) | channel(0);
}

QRgb scaled(QRgb colour, double cover)
{
    return over(colour, cover, 0);
}

// How much of the pixel from `start` to `start + span` lies between `from`
// and `to`, from 0 to 1.
double overlap(double start, double span, double from, double to)
{
    return std::clamp((std::min(start + span, to) - std::max(start, from)) / span, 0.0, 1.0);
}

// Paints on `image`, which shows `picture` points, a rounded rectangle of
// `shape` points from the picture's top-left corner, filled with `ramp`
// running along `across`: a point (x, y) takes the ramp's colour at
// x * across.x() + y * across.y(). A pixel on the rim takes as much of its
// colour as the shape covers, and over a band `edgeWidth` wide just inside
// the rim lies `edge`. Pixel by pixel rather than with QPainter: a card that
// comes into view for an imlet not shown before draws its pictures in that
// frame, and Qt's rasterizer took several times as long.
void paintFace(QImage &image, QSizeF picture, QSizeF shape, double radius, const QColor &edge, double edgeWidth,
               const Ramp &ramp, QPointF across)
{
    const double w = shape.width();
    const double h = shape.height();
    const double spanX = picture.width() / image.width();
    const double spanY = picture.height() / image.height();
    // Pixels a point, for the rim's one-pixel ramp.
    const double scale = 2 / (spanX + spanY);
    radius = std::clamp(radius, 0.0, std::min(w, h) / 2);
    const double innerRadius = std::max(0.0, radius - edgeWidth);
    const bool edged = edge.alpha() > 0;
    const QRgb edgeColour = qPremultiply(edge.rgba());
    const int width = image.width();
    // How much of each column the shape and its inside of the edge cover.
    std::vector<double> outerX(width);
    std::vector<double> innerX(width);
    for (int x = 0; x < width; ++x) {
        outerX[x] = overlap(x * spanX, spanX, 0, w);
        innerX[x] = overlap(x * spanX, spanX, edgeWidth, w - edgeWidth);
    }
    for (int y = 0; y < image.height(); ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        const double centreY = (y + 0.5) * spanY;
        const double outerY = overlap(y * spanY, spanY, 0, h);
        const double innerY = overlap(y * spanY, spanY, edgeWidth, h - edgeWidth);
        const bool cornerRow = centreY < radius || centreY > h - radius;
        const auto rim = [&](int x) {
            const double centreX = (x + 0.5) * spanX;
            double outer = outerX[x] * outerY;
            double inner = innerX[x] * innerY;
            if (cornerRow && (centreX < radius || centreX > w - radius)) {
                const double dx = centreX - (centreX < radius ? radius : w - radius);
                const double dy = centreY - (centreY < radius ? radius : h - radius);
                const double d = std::sqrt(dx * dx + dy * dy);
                outer = std::clamp((radius - d) * scale + 0.5, 0.0, 1.0);
                inner = std::clamp((innerRadius - d) * scale + 0.5, 0.0, 1.0);
            }
            if (outer <= 0)
                return;
            QRgb pixel = ramp.at(centreX * across.x() + centreY * across.y());
            if (outer < 1)
                pixel = scaled(pixel, outer);
            if (edged && outer > inner)
                pixel = over(edgeColour, outer - inner, pixel);
            line[x] = pixel;
        };
        // The columns wholly inside the rim and the edge take their colour
        // as it is; the rest are worked out.
        int from = width;
        int to = width;
        if (outerY >= 1 && innerY >= 1) {
            const double zone = cornerRow ? std::max(radius, edgeWidth) : edgeWidth;
            from = std::min(width, int(std::ceil(zone / spanX)));
            to = std::clamp(int(std::floor((w - zone) / spanX)), from, width);
        }
        for (int x = 0; x < from; ++x)
            rim(x);
        ramp.fill(line + from, to - from, (from + 0.5) * spanX * across.x() + centreY * across.y(),
                  spanX * across.x());
        for (int x = to; x < width; ++x)
            rim(x);
    }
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
    const QList<QColor> colours = Theme::gradient(hue);
    const double perDiagonal = 1 / (2 * side);
    paintFace(image, QSizeF(side, side), QSizeF(side, side), radius, QColor::fromRgbF(1, 1, 1, 0.12f), 0.5,
              Ramp(colours.value(0), colours.value(1)), QPointF(perDiagonal, perDiagonal));
    // The sheen: white from 0.28 at the top to nothing at the middle, as
    // much as the face covers each pixel.
    const double middle = side / 2;
    const double spanY = side / pixels.height();
    for (int y = 0; y < pixels.height() && (y + 0.5) * spanY < middle; ++y) {
        const double sheen = 0.28 * (1 - (y + 0.5) * spanY / middle);
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < pixels.width(); ++x) {
            if (const int alpha = qAlpha(line[x]))
                line[x] = over(qRgba(255, 255, 255, 255), sheen * alpha / 255, line[x]);
        }
    }
    return image;
}

QImage IconFaceImages::stage(double hue, QSizeF points, QSize pixels, StageStyle style, QColor outline)
{
    pixels = bounded(pixels);
    QImage image(pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    if (points.isEmpty())
        return image;
    // The card's rounded shape reaches below the picture, so only its top
    // corners are rounded; the outline lies just inside it, as on the
    // card's lower part.
    const QSizeF card(points.width(), points.height() + 2 * kCardRadius);
    const QColor edge = outline.isValid() ? outline : QColor(Qt::transparent);
    if (style == StageStyle::document) {
        paintFace(image, points, card, kCardRadius, edge, kCardOutlineWidth,
                  Ramp(QColor::fromHsvF(float(hue), 0.18f, 0.30f), QColor::fromHsvF(float(hue), 0.25f, 0.16f)),
                  QPointF(0, 1 / points.height()));
    } else {
        // From the top-left corner to the bottom-right one.
        const QList<QColor> colours = Theme::gradient(hue);
        const double w = points.width();
        const double h = points.height();
        const double perDiagonal = 1 / (w * w + h * h);
        paintFace(image, points, card, kCardRadius, edge, kCardOutlineWidth, Ramp(colours.value(0), colours.value(1)),
                  QPointF(w * perDiagonal, h * perDiagonal));
    }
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
