/*
 * Draws the sheet model's picture and repaints when the model, its picture or the radius changes.
 * The image is fetched from the model at every paint, so no copy is kept here that could go stale.
 */
#include "FeedbackSheetPicture.h"

#include "FeedbackSheetModel.h"

#include <QPainter>
#include <QPainterPath>

FeedbackSheetPicture::FeedbackSheetPicture(QQuickItem *parent)
    : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void FeedbackSheetPicture::setSheet(FeedbackSheetModel *sheet)
{
    if (sheet == m_sheet)
        return;
    // Without this a replaced sheet would go on triggering repaints.
    if (m_sheet)
        disconnect(m_sheet, nullptr, this, nullptr);
    m_sheet = sheet;
    if (m_sheet)
        connect(m_sheet, &FeedbackSheetModel::pictureChanged, this, [this] { update(); });
    emit sheetChanged();
    update();
}

void FeedbackSheetPicture::setRadius(qreal radius)
{
    if (qFuzzyCompare(radius, m_radius))
        return;
    m_radius = radius;
    emit radiusChanged();
    update();
}

void FeedbackSheetPicture::paint(QPainter *painter)
{
    const QImage image = m_sheet ? m_sheet->picture() : QImage();
    if (image.isNull() || width() <= 0 || height() <= 0)
        return;
    // An 800 by 600 image in a 400 by 400 item becomes 400 by 300, and half of the 100 left over
    // puts its top at 50.
    const QSizeF fitted = QSizeF(image.size()).scaled(QSizeF(width(), height()), Qt::KeepAspectRatio);
    const QRectF target((width() - fitted.width()) / 2, (height() - fitted.height()) / 2, fitted.width(),
                        fitted.height());
    QPainterPath frame;
    frame.addRoundedRect(target, m_radius, m_radius);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    // The clip follows the fitted image, not the item, so the picture's own corners are rounded
    // even when there is empty space around it.
    painter->setClipPath(frame);
    painter->drawImage(target, image);
}
