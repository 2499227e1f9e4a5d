#pragma once

#include <QImage>
#include <QQuickPaintedItem>
#include <QString>

// An imlet's own icon image, filling the item's square with rounded corners:
// the image keeps its shape and is cut where it overflows, never
// letter-boxed. The file ("~" expanded) is read whenever the item is made or
// given another path; `loaded` says whether it gave an image, so the icon
// can draw its placeholder instead.
class IconImage : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(QString path READ path WRITE setPath NOTIFY pathChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY cornerRadiusChanged)
    Q_PROPERTY(bool loaded READ loaded NOTIFY loadedChanged)

public:
    explicit IconImage(QQuickItem *parent = nullptr);

    QString path() const { return m_path; }
    void setPath(const QString &path);
    qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius);
    bool loaded() const { return !m_image.isNull(); }

    void paint(QPainter *painter) override;

signals:
    void pathChanged();
    void cornerRadiusChanged();
    void loadedChanged();

private:
    QString m_path;
    qreal m_cornerRadius = 0;
    QImage m_image;
    // The image at the size it was last drawn, in device pixels.
    QImage m_scaled;
};
