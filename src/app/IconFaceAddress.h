#pragma once

#include <QColor>
#include <QObject>
#include <QQmlEngine>
#include <QUrl>

// The addresses of the painted faces of icons and card stages (see
// IconFaceImages), made in C++. Gallery items hand these on to another
// imlet many times a second as they scroll; an address put together by a
// binding would make strings for the script engine to collect each time,
// and its collection pauses a frame.
//
// As an object, the address of an icon's face: nothing while the side is
// empty.
class IconFaceAddress : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(double hue READ hue WRITE setHue NOTIFY changed FINAL)
    Q_PROPERTY(double side READ side WRITE setSide NOTIFY changed FINAL)
    Q_PROPERTY(double radius READ radius WRITE setRadius NOTIFY changed FINAL)
    Q_PROPERTY(QUrl address READ address NOTIFY changed FINAL)

public:
    explicit IconFaceAddress(QObject *parent = nullptr);

    double hue() const { return m_hue; }
    void setHue(double hue);
    double side() const { return m_side; }
    void setSide(double side);
    double radius() const { return m_radius; }
    void setRadius(double radius);
    QUrl address() const { return iconAddress(m_hue, m_side, m_radius); }

    static QUrl iconAddress(double hue, double side, double radius);
    // Nothing while the size is empty.
    static QUrl stageAddress(double hue, QSizeF size, bool document, const QColor &outline);

signals:
    void changed();

private:
    void set(double &field, double value);

    double m_hue = 0;
    double m_side = 0;
    double m_radius = 0;
};
