#pragma once

#include <QCache>
#include <QImage>
#include <QMutex>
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
// - "image://iconface/stage/<hue>/<width>/<height>/<style>[/<outline>]":
//   the top of a gallery card, rounded at its top corners like the card, on
//   the same two colours corner to corner (style "diagonal") or on the
//   document's darker ones from top to bottom ("document"), with the card's
//   outline along its top and sides;
// - "image://iconface/card/<width>/<height>/<fill>/<outline>": a gallery
//   card at rest, its soft shadow, its face and its outline. The picture
//   reaches kCardShadowPad beyond the card on each side, and
//   kCardShadowOffset more below;
// - "image://iconface/window/<width>/<height>[/sheen]": a browser window's
//   soft shadow, its shade, its bar with the three dots and its edge, and
//   with "sheen" a faint white from the top of its content down, as the
//   card's picture draws it. The picture reaches kWindowShadowPad beyond
//   the window on each side, and kWindowShadowOffset more below.
// - "image://iconface/page/<width>/<height>/<radius>/<fill>": a rounded
//   rectangle of one colour, such as a document's page-shaped placeholder.
// Colours are eight hex digits, alpha first, without the "#"; one that does
// not read as that draws no outline. IconFaceAddress makes the icon's and
// the stage's addresses.
//
// Qt keeps a picture no item shows any more only while its small cache has
// room, a couple of megabytes: a filter switch would let go of the last
// screen's pictures and draw them all again when it comes back. The pictures
// drawn last are kept here, up to kKeptBytes, and handed out again.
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
    static constexpr double kCardRadius = 14;
    static constexpr double kCardOutlineWidth = 0.5;
    static constexpr double kCardShadowBlur = 7;
    static constexpr double kCardShadowPad = 2 * kCardShadowBlur;
    static constexpr double kCardShadowOffset = 3;
    static constexpr float kCardShadowStrength = 0.1f;

    static constexpr qsizetype kKeptBytes = 32 * 1024 * 1024;

    IconFaceImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // `pixels` is the picture's size; the shape's own size in points scales
    // onto it, so the radius keeps its share of the side.
    static QImage icon(double hue, double side, double radius, QSize pixels);
    enum class StageStyle { diagonal, document };
    // An invalid `outline` draws none.
    static QImage stage(double hue, QSizeF points, QSize pixels, StageStyle style, QColor outline);
    // `points` is the whole picture's size, shadow included.
    static QImage card(QSizeF points, QSize pixels, QColor fill, QColor outline);
    static QImage page(QSizeF points, QSize pixels, double radius, QColor fill);
    // `points` is the whole picture's size, shadow included.
    static QImage window(QSizeF points, QSize pixels, bool sheen = false);

private:
    QImage draw(const QString &id, const QSize &requestedSize) const;

    QMutex m_lock;
    // Costs in kilobytes.
    QCache<QString, QImage> m_kept{kKeptBytes / 1024};
};
