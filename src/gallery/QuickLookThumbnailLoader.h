#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

// What makes a file's thumbnail: a path and the most pixels the picture may
// take in each direction give a picture, or a null image when none can be
// made. It runs on the thread pool, several calls at once.
class QuickLookThumbnailLoader
{
public:
    virtual ~QuickLookThumbnailLoader() = default;
    virtual QImage load(const QString &path, const QSize &pixels) const = 0;

    // The desktop's: a thumbnail the file manager left in the freedesktop
    // cache for this very version of the file, else the file's own picture
    // for images, SVG drawings and the first page of a PDF, read in this
    // process; no outside thumbnailer is ever started. Types no reader here
    // knows still take a smaller cached thumbnail before giving up.
    static std::shared_ptr<const QuickLookThumbnailLoader> desktop();
};
