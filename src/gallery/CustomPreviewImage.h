#pragma once

#include <QImage>
#include <QString>
#include <QUuid>

// The user's own preview picture of an imlet: "<ID>.custom.png" in the link
// previews folder, which the gallery shows in place of a fetched or
// thumbnailed one. The file is the only record of it; nothing in the
// registry points at it.
namespace CustomPreviewImage {

// Pictures wider than this are scaled down to it, their shape kept.
inline constexpr int maxWidth = 1600;

QString path(const QString &folder, const QUuid &id);
bool exists(const QString &folder, const QUuid &id);
// Scales `image` down to at most maxWidth pixels wide and writes it as PNG,
// in one atomic replace, readable by the user alone; the folder is created
// when missing. False when the picture is null or the file cannot be
// written, and the older picture then stays.
bool write(const QString &folder, const QUuid &id, const QImage &image);
// Deletes the picture; true when none is left.
bool remove(const QString &folder, const QUuid &id);

// The picture in the file at `path` when it is one to take: a regular file
// itself, not a link, a pipe or a device, which would be read from
// somewhere else or block the reading, that decodes as an image. Null
// otherwise.
QImage readPictureFile(const QString &path);

}
