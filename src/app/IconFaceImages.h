#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The painted faces behind icons and card pictures, drawn once per look and
// shared: Qt caches each picture by its address and size, so a thousand
// items of a few hundred hues cost a few hundred small pictures, and no item
// carries shapes of its own to fill on every frame.
//
// Addresses, sizes in points and drawn at the size asked for:
// - "image://iconface/icon/<hue>/<side>/<radius>": a rounded square on the
//   hue's two colours from its top-left to its bottom-right corner, with a
//   sheen from white at the top to nothing at the middle, and a faint edge;
// - "image://iconface/stage/<hue>/<width>/<height>": a rectangle on the same
//   two colours, corner to corner;
// - "image://iconface/window/<width>/<height>": a browser window's shade and
//   its bar with the three dots, as the card's picture draws it.
class IconFaceImages : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "iconface";

    IconFaceImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // `pixels` is the picture's size; the shape's own size in points scales
    // onto it, so the radius keeps its share of the side.
    static QImage icon(double hue, double side, double radius, QSize pixels);
    static QImage stage(double hue, QSizeF points, QSize pixels);
    static QImage window(QSizeF points, QSize pixels);
};
