/*
 * Draws an in-memory image so that it covers the whole item, centred and optionally clipped to an
 * ellipse. Each setter stores its value, emits the shared imageChanged and asks for a repaint;
 * paint() then works from those stored values alone.
 */
#include "ProfilePagePicture.h"

#include <QPainter>
#include <QPainterPath>

ProfilePagePicture::ProfilePagePicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
}

void ProfilePagePicture::setImage(const QImage &image)
{
    m_image = image;
    emit imageChanged();
    update();
}

void ProfilePagePicture::setCircular(bool circular)
{
    if (m_circular == circular)
        return;
    m_circular = circular;
    emit imageChanged();
    update();
}

void ProfilePagePicture::setSmoothed(bool smoothed)
{
    if (m_smoothed == smoothed)
        return;
    m_smoothed = smoothed;
    emit imageChanged();
    update();
}

void ProfilePagePicture::paint(QPainter *painter)
{
    // Also guards the divisions below, as a null image has a width and height of zero.
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF bounds(0, 0, width(), height());
    painter->setRenderHint(QPainter::Antialiasing, m_circular);
    painter->setRenderHint(QPainter::SmoothPixmapTransform, m_smoothed);
    if (m_circular) {
        QPainterPath circle;
        circle.addEllipse(bounds);
        painter->setClipPath(circle);
    }
    // Filled with the aspect kept; what overflows is cut off.
    const QSizeF source = m_image.size();
    // The larger ratio covers both sides: a 400x200 image in a 100x100 item gets max(0.25, 0.5) =
    // 0.5, is drawn 200x100 and starts at x = -50, losing 50 at each side.
    const double scale = std::max(bounds.width() / source.width(), bounds.height() / source.height());
    const QSizeF drawn = source * scale;
    painter->drawImage(QRectF(QPointF((bounds.width() - drawn.width()) / 2, (bounds.height() - drawn.height()) / 2),
                              drawn),
                       m_image);
}
