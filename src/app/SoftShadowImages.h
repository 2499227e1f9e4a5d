#pragma once

#include <QImage>
#include <QQuickImageProvider>
#include <QString>

// The soft shadows behind cards, tiles and windows: one small blurred rounded
// square per corner radius and blur, which views stretch as a nine-patch to
// their shape's size. Qt caches each picture by its address, so every item of
// one shape shares it and no item runs an effect of its own.
//
// Addresses are "image://softshadow/<corner radius>/<blur>/<strength>", the
// radius and blur in whole points and the strength in hundredths; the
// picture is black with the shadow in its alpha. The strength is drawn into
// the picture rather than set as the view's opacity: the software renderer
// blends a see-through nine-patch several times slower than an opaque one.
class SoftShadowImages : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "softshadow";
    // Larger values are drawn at this size, which no view of ours exceeds.
    static constexpr int kLimit = 64;

    SoftShadowImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // A square of 2 × (2 × blur + radius) + 4 pixels: a rounded square of
    // `radius` inset by 2 × blur, blurred so its edge fades out over about
    // `blur` pixels on each side. Its middle 4 pixels each way are straight
    // edges and solid inside, the parts a view stretches.
    static QImage shadow(int radius, int blur, float strength = 1);

    // Black with `shape`'s alpha blurred and scaled by `strength`: three box
    // passes each way, close to a Gaussian whose deviation is `reach`.
    static QImage blurred(const QImage &shape, int reach, float strength = 1);
};
