#pragma once

#include <QHash>
#include <QImage>
#include <QMutex>
#include <QQuickImageProvider>
#include <QSize>
#include <QString>

// The image provider "previews", through which the document previews' pictures
// reach the views. A source names the picture as its cache keys it, a
// thumbnail by its file's path and a custom picture by "<path>#<version>",
// and the size and corner radius to draw it at in device pixels, so the
// provider hands back the picture already fitted and rounded.
class DocumentPreviewImages : public QQuickImageProvider
{
public:
    static constexpr const char *kProviderId = "previews";

    DocumentPreviewImages();

    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;

    // The image URL of a thumbnail of `path` (kind "thumbnail") or of a
    // custom picture (kind "custom", key "<path>#<version>").
    static QString source(const QString &kind, const QString &key, const QSize &pixels, int cornerPixels);

    // The user's own picture in the file at `path`, read on the main
    // thread when its version is not read yet; null when the file is not a
    // regular file or no picture.
    static QImage customImage(const QString &path, int version);

private:
    struct Custom {
        int version = 0;
        QImage image;
    };
    static QMutex s_lock;
    static QHash<QString, Custom> s_custom;
};
