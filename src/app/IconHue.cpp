#include "IconHue.h"

#include <QColor>
#include <QImageReader>

#include <cmath>
#include <numbers>

namespace IconHue {

namespace {

constexpr int kSide = 24;
// A pixel counts when it is nearly opaque, colourful and not too dark.
constexpr int kLeastAlpha = 200;
constexpr float kLeastSaturation = 0.25f;
constexpr float kLeastBrightness = 0.2f;
// Below this summed saturation a few stray pixels would decide the colour.
constexpr double kLeastWeight = 4;

}

std::optional<double> of(const QImage &image)
{
    if (image.isNull())
        return std::nullopt;
    // Smooth scaling averages every source pixel into the sample, where
    // drawing would pick a few; premultiplied first, so that clear pixels
    // lend no colour to their neighbours. The sample keeps the premultiplied
    // bytes, as the pixels of a drawn bitmap would be.
    const QImage sample = image.convertToFormat(QImage::Format_ARGB32_Premultiplied)
                              .scaled(kSide, kSide, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                              .convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    if (sample.isNull())
        return std::nullopt;

    double cosines = 0;
    double sines = 0;
    double weight = 0;
    for (int y = 0; y < kSide; ++y) {
        const uchar *line = sample.constScanLine(y);
        for (int x = 0; x < kSide; ++x) {
            const uchar *pixel = line + 4 * x;
            if (pixel[3] <= kLeastAlpha)
                continue;
            const QColor colour = QColor::fromRgbF(pixel[0] / 255.0f, pixel[1] / 255.0f, pixel[2] / 255.0f);
            float h = 0;
            float s = 0;
            float b = 0;
            colour.getHsvF(&h, &s, &b);
            if (s <= kLeastSaturation || b <= kLeastBrightness || h < 0)
                continue;
            const double angle = 2 * std::numbers::pi * h;
            cosines += s * std::cos(angle);
            sines += s * std::sin(angle);
            weight += s;
        }
    }
    if (weight <= kLeastWeight)
        return std::nullopt;
    double hue = std::atan2(sines, cosines) / (2 * std::numbers::pi);
    if (hue < 0)
        hue += 1;
    // A mean a hair below red's 0 would otherwise round up to 1.
    if (hue >= 1)
        hue = 0;
    return hue;
}

std::optional<double> ofFile(const QString &path)
{
    QImageReader reader(path);
    reader.setAutoTransform(true);
    return of(reader.read());
}

}
