#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

// The small picture of an imlet that travels inside every list answer to a
// peer: a square JPEG on white, small enough to be decoded on every redraw.
namespace SharedIconData {

inline constexpr qsizetype maxBytes = 4096;
inline constexpr int maxPixels = 128;

// The icon file at `path` ("~" allowed) as wire bytes; nothing when there is
// no path, the file is no picture, or no attempt fits in maxBytes.
std::optional<QByteArray> encode(const std::optional<QString> &path);
// The same from a picture already loaded.
std::optional<QByteArray> encode(const QImage &image);
// A peer's icon bytes as a picture; nothing unless they are a JPEG of at
// most maxBytes and at most maxPixels on each side. The size is read
// before any pixel is decoded.
std::optional<QImage> decode(const std::optional<QByteArray> &bytes);

}
