#pragma once

#include "ProjectRecord.h"

#include <QColor>
#include <QImage>
#include <QList>

// The picture an imlet's app-menu launcher shows.
namespace LauncherIcon {

// The placeholder is drawn in a 512-point frame at twice that many pixels,
// the icon 412 points wide with corners of 92.7, like a desktop's own icons.
inline constexpr double frame = 512;
inline constexpr double iconSize = 412;
inline constexpr double cornerRadius = 92.7;
inline constexpr double scale = 2;
// A picture of the user's that is larger is shrunk to fit this square.
inline constexpr int largestSide = 1024;

// The record's own icon image ("~" expanded) when it loads, else the
// placeholder: the record's initial on the gradient of its hue.
QImage picture(const ProjectRecord &record);

// The image in the icon file at `iconPath` ("~" expanded), shrunk to fit
// `largestSide`; null when there is no path or the file is no image.
QImage ownImage(const QString &iconPath);

// The placeholder icon, `size` points square with `radius` corners, centred
// in a `frameSize` square with a clear margin, drawn at `pixelScale`.
QImage placeholder(const ProjectRecord &record, double size, double radius, double frameSize, double pixelScale);

// The two colours of an imlet's hue, the lighter first.
QList<QColor> gradient(double hue);

}
