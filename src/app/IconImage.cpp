#include "IconImage.h"

#include "LauncherIcon.h"

#include <QPainter>
#include <QPainterPath>
#include <QQuickWindow>

IconImage::IconImage(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void IconImage::setPath(const QString &path)
{
    if (m_path == path)
        return;
    m_path = path;
    const bool wasLoaded = loaded();
    m_image = LauncherIcon::ownImage(path);
    m_scaled = QImage();
    emit pathChanged();
    if (loaded() != wasLoaded)
        emit loadedChanged();
    update();
}

void IconImage::setCornerRadius(qreal radius)
{
    if (qFuzzyCompare(m_cornerRadius, radius))
        return;
    m_cornerRadius = radius;
    emit cornerRadiusChanged();
    update();
}

void IconImage::paint(QPainter *painter)
{
    if (m_image.isNull() || width() <= 0 || height() <= 0)
        return;
    const QRectF box(0, 0, width(), height());
    // Scaled to cover the box, centred; the overflow falls outside the path.
    const QSizeF covering = QSizeF(m_image.size()).scaled(box.size(), Qt::KeepAspectRatioByExpanding);
    const QRectF target(box.center().x() - covering.width() / 2, box.center().y() - covering.height() / 2,
                        covering.width(), covering.height());

    // Shrunk once per size with an averaging filter: a brush alone would
    // pick a few source pixels for each drawn one and shimmer.
    const qreal ratio = window() ? window()->effectiveDevicePixelRatio() : painter->device()->devicePixelRatioF();
    const QSize pixels = (target.size() * ratio).toSize().expandedTo(QSize(1, 1));
    if (m_scaled.size() != pixels)
        m_scaled = m_image.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);

    QPainterPath rounded;
    rounded.addRoundedRect(box, m_cornerRadius, m_cornerRadius);
    painter->save();
    painter->setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    // A clip path would leave the corners jagged; filling the path with the
    // image keeps them smooth.
    QBrush brush(m_scaled);
    QTransform placing;
    placing.translate(target.x(), target.y());
    placing.scale(target.width() / m_scaled.width(), target.height() / m_scaled.height());
    brush.setTransform(placing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(brush);
    painter->drawPath(rounded);
    painter->restore();
}
