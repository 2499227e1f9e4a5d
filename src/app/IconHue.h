#pragma once

#include <QImage>
#include <QString>

#include <optional>

// The dominant hue of an icon: the saturation-weighted circular mean of the
// hues of its opaque, colourful pixels, sampled at 24 × 24 whatever the
// image's size or shape. Grey, dark or mostly clear icons have none.
namespace IconHue {

std::optional<double> of(const QImage &image);
// The hue of the image in the file at `path` (taken as it is, no "~"); none
// when the file does not load as an image.
std::optional<double> ofFile(const QString &path);

}
