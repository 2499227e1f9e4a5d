#pragma once

#include <QPointer>
#include <QQmlEngine>
#include <QQuickPaintedItem>

class FeedbackSheetModel;

// The picture of the page in the feedback sheet: scaled to fit, its aspect
// kept, centred, in a rounded frame. The picture lives only in the sheet's
// model; its file is gone by the time it is shown.
class FeedbackSheetPicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(FeedbackSheetModel *sheet READ sheet WRITE setSheet NOTIFY sheetChanged)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)

public:
    explicit FeedbackSheetPicture(QQuickItem *parent = nullptr);

    FeedbackSheetModel *sheet() const { return m_sheet; }
    void setSheet(FeedbackSheetModel *sheet);
    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);

    void paint(QPainter *painter) override;

signals:
    void sheetChanged();
    void radiusChanged();

private:
    QPointer<FeedbackSheetModel> m_sheet;
    qreal m_radius = 8;
};
