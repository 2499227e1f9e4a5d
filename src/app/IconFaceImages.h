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
// - "image://iconface/window/<width>/<height>": a browser window's soft
//   shadow, its shade and its bar with the three dots, as the card's
//   picture draws it. The picture reaches kWindowShadowPad beyond the
//   window on each side, and kWindowShadowOffset more below.
class IconFaceImages : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "iconface";
    static constexpr double kWindowShadowBlur = 12;
    static constexpr double kWindowShadowPad = 2 * kWindowShadowBlur;
    static constexpr double kWindowShadowOffset = 6;
    // The window is see-through: its shadow shows through it, so it is
    // drawn as faint as the window's own shade.
    static constexpr float kWindowShadowStrength = 0.25f * 0.4f;

    IconFaceImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // `pixels` is the picture's size; the shape's own size in points scales
    // onto it, so the radius keeps its share of the side.
    static QImage icon(double hue, double side, double radius, QSize pixels);
    static QImage stage(double hue, QSizeF points, QSize pixels);
    // `points` is the whole picture's size, shadow included.
    static QImage window(QSizeF points, QSize pixels);
};
