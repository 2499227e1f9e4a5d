#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

// The one form a picture of a page takes on its way to the owner: the
// viewer's sheet sends it so, and the owner's computer keeps only what it
// makes the same way from what a peer sent.
namespace FeedbackPicture {

inline constexpr int maxWidth = 900;
inline constexpr qsizetype keptBelow = 150000;

// A JPEG at most 900 pixels wide (never enlarged, whole pixels cut toward
// zero), with what was transparent on white, at the first of the qualities
// 60, 40 and 25 that comes in under 150,000 bytes. None for an empty
// picture, or when even the last quality is too large.
std::optional<QByteArray> jpegData(const QImage &image);

}
