#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The image provider "previews", through which the preview pictures reach
// the views. A source names the picture as its cache keys it, a thumbnail by
// its file's path and any other picture by "<path>#<version>" (the version
// being the counter of the store that keeps the file), and the size and
// corners to draw it at in device pixels, so the provider hands back the
// picture already fitted or cropped, and rounded.
class DocumentPreviewImages : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "previews";

    DocumentPreviewImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The image URL of a thumbnail of `path` (kind "thumbnail") or of a
    // picture taken in (kind "custom", key "<path>#<version>"), scaled to
    // exactly `pixels`.
    static QString source(const QString &kind, const QString &key, const QSize &pixels, int cornerPixels);
    // The image URL of a picture taken in under `key` ("<path>#<version>")
    // that covers `pixels` as a page does its window: scaled with its shape
    // kept until it fills the area, centred across, its top edge at the top,
    // the rest cut away; the top and bottom corners rounded by their radii.
    static QString coverSource(const QString &key, const QSize &pixels, int topCornerPixels, int bottomCornerPixels);

    // The picture in the file at `path`, read on the main thread when its
    // version is not read yet, and from then on what sources with the key
    // "<path>#<version>" draw; null when the file is not a regular file or
    // no picture.
    static QImage customImage(const QString &path, int version);
    // Takes in a picture a store has decoded already, for the sources with
    // the key "<path>#<version>"; a null one forgets the path's picture.
    static void takeIn(const QString &path, int version, const QImage &image);

private:
    struct Custom {
        int version = 0;
        QImage image;
    };
    static QMutex s_lock;
    static QHash<QString, Custom> s_custom;
};
