#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>
#include <QVariant>

// A picture the profile page holds in memory (the photo, the QR code),
// drawn to fill the item: cut to a circle for the photo, with hard pixel
// edges for the QR code so a camera can read its modules.
class ProfilePagePicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    // A QImage; views pass it on from a model without looking inside.
    Q_PROPERTY(QVariant image READ imageValue WRITE setImageValue NOTIFY imageChanged)
    Q_PROPERTY(bool circular READ circular WRITE setCircular NOTIFY imageChanged)
    Q_PROPERTY(bool smoothed READ smoothed WRITE setSmoothed NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit ProfilePagePicture(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
    QVariant imageValue() const { return QVariant::fromValue(m_image); }
    void setImageValue(const QVariant &image) { setImage(image.value<QImage>()); }
    bool hasImage() const { return !m_image.isNull(); }
    bool circular() const { return m_circular; }
    void setCircular(bool circular);
    bool smoothed() const { return m_smoothed; }
    void setSmoothed(bool smoothed);

    void paint(QPainter *painter) override;

signals:
    void imageChanged();

private:
    QImage m_image;
    bool m_circular = false;
    bool m_smoothed = true;
};
