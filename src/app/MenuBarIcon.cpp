#include "MenuBarIcon.h"

#include "Theme.h"

#include <QFont>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

#include <algorithm>
#include <cmath>

namespace {

constexpr int kLargestShown = 99;
constexpr double kGrid = 18;

QColor inkColour(MenuBarIcon::Ink ink)
{
    return ink == MenuBarIcon::Ink::light ? QColor(255, 255, 255) : Theme::markInk();
}

void drawMark(QPainter &painter, double pixels, const QColor &ink)
{
    painter.save();
    painter.scale(pixels / kGrid, pixels / kGrid);
    painter.setPen(Qt::NoPen);
    painter.setBrush(ink);
    QPainterPath square;
    square.addRoundedRect(QRectF(2, 4, 12.5, 12.5), 3.4, 3.4);
    painter.drawPath(square);
    // The ring is cut out of the square, leaving the panel to show through.
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawEllipse(QRectF(10.4, 0.4, 7.6, 7.6));
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawEllipse(QRectF(11.8, 1.8, 4.8, 4.8));
    painter.restore();
}

// The count in the bottom-right corner, sized in whole pixels so that its
// digits stay readable at the smallest tray size: a disc for one digit, a
// pill for more, cut free of the mark by a cleared ring.
void drawBadge(QPainter &painter, int pixels, const QString &text)
{
    const double height = std::max(9.0, std::round(pixels * 0.56));
    QFont font;
    font.setBold(true);
    font.setPixelSize(64);
    QPainterPath glyphs;
    glyphs.addText(0, 0, font, text);
    // Digits are scaled to a fixed share of the badge, whatever the font's
    // own proportions.
    const QRectF bounds = glyphs.boundingRect();
    const double padding = height * 0.42;
    // Three characters would run past the icon's edge, so they shrink to fit.
    const double scale = std::min(height * 0.62 / bounds.height(), (pixels - padding) / bounds.width());
    const double glyphWidth = bounds.width() * scale;
    const double width = std::min(double(pixels), std::max(height, std::ceil(glyphWidth + padding)));
    const QRectF badge(pixels - width, pixels - height, width, height);
    const double gap = std::max(1.0, pixels / 16.0);

    painter.save();
    painter.setPen(Qt::NoPen);
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.setBrush(Qt::black);
    const QRectF cleared = badge.adjusted(-gap, -gap, gap, gap);
    painter.drawRoundedRect(cleared, cleared.height() / 2, cleared.height() / 2);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setBrush(Theme::accent());
    painter.drawRoundedRect(badge, height / 2, height / 2);

    QTransform place;
    place.translate(badge.center().x() - glyphWidth / 2, badge.center().y() + bounds.height() * scale / 2);
    place.scale(scale, scale);
    place.translate(-bounds.left(), -bounds.bottom());
    painter.setBrush(QColor(255, 255, 255));
    painter.drawPath(place.map(glyphs));
    painter.restore();
}

}

namespace MenuBarIcon {

QString badgeText(int count)
{
    if (count <= 0)
        return {};
    if (count > kLargestShown)
        return QString::number(kLargestShown) + QLatin1Char('+');
    return QString::number(count);
}

QImage image(int pixels, Ink ink, const QString &badge)
{
    QImage picture(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    picture.fill(Qt::transparent);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    drawMark(painter, pixels, inkColour(ink));
    if (!badge.isEmpty())
        drawBadge(painter, pixels, badge);
    return picture;
}

QIcon icon(Ink ink, int count)
{
    const QString badge = badgeText(count);
    QIcon made;
    for (int pixels : sizes)
        made.addPixmap(QPixmap::fromImage(image(pixels, ink, badge)));
    return made;
}

}
