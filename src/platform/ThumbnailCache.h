#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

// The freedesktop thumbnail cache under $XDG_CACHE_HOME/thumbnails, where
// file managers keep the thumbnails they made: one PNG per file, named by
// the MD5 of the file's URI, in a folder per size. Imlet only reads it.
namespace ThumbnailCache {

// The file's URI as the cache names it: "file://" and the absolute path's
// bytes, every byte percent-encoded (upper-case hex) but letters, digits and
// !$&'()*+,-./:=@_~. Empty for a relative path.
QByteArray fileUri(const QString &path);

// The folder and edge length of each size the cache keeps, smallest first.
struct Size {
    const char *folder;
    int pixels;
};
inline constexpr Size kSizes[] = {{"normal", 128}, {"large", 256}, {"x-large", 512}, {"xx-large", 1024}};

// The cached thumbnail of the file at `path` from the folders whose size
// is at least `atLeast` pixels along the longer side of `pixels` (with
// `smaller`, from the folders below that size instead, largest first).
// An entry counts only while its Thumb::URI names the file and its
// Thumb::MTime is the file's modification time: anything else was made for
// another file or an older version of this one. Null when none counts.
QImage lookup(const QString &path, const QSize &pixels, bool smaller = false);

}
