#pragma once

#include <QImage>
#include <QQmlEngine>
#include <QQuickPaintedItem>

// A picture the profile page holds in memory (the photo, the QR code),
// drawn to fill the item: cut to a circle for the photo, with hard pixel
// edges for the QR code so a camera can read its modules.
class ProfilePagePicture : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QImage image READ image WRITE setImage NOTIFY imageChanged)
    Q_PROPERTY(bool circular READ circular WRITE setCircular NOTIFY imageChanged)
    Q_PROPERTY(bool smoothed READ smoothed WRITE setSmoothed NOTIFY imageChanged)
    Q_PROPERTY(bool hasImage READ hasImage NOTIFY imageChanged)

public:
    explicit ProfilePagePicture(QQuickItem *parent = nullptr);

    QImage image() const { return m_image; }
    void setImage(const QImage &image);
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
