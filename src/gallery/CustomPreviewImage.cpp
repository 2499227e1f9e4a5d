/*
 * Keeps at most one custom PNG per id in a folder, its path derived from the id alone, so writing
 * again replaces the picture. Reading a picture file is separate and takes any path.
 */
#include "CustomPreviewImage.h"

#include "AtomicFile.h"
#include "UuidText.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace CustomPreviewImage {

QString path(const QString &folder, const QUuid &id)
{
    return folder + QLatin1Char('/') + uuidText(id) + QStringLiteral(".custom.png");
}

bool exists(const QString &folder, const QUuid &id)
{
    return QFileInfo(path(folder, id)).isFile();
}

bool write(const QString &folder, const QUuid &id, const QImage &image)
{
    if (image.isNull())
        return false;
    // Only shrinks, keeping the proportions; narrower pictures stay as they are.
    const QImage scaled =
        image.width() > maxWidth ? image.scaledToWidth(maxWidth, Qt::SmoothTransformation) : image;
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoding in memory first means a failure here leaves the folder and any earlier picture
    // untouched.
    if (!scaled.save(&buffer, "PNG"))
        return false;
    if (!AtomicFile::makePrivateFolder(folder))
        return false;
    return bool(AtomicFile::write(path(folder, id), bytes, 0600));
}

bool remove(const QString &folder, const QUuid &id)
{
    const QString file = path(folder, id);
    // A file that was already missing counts as removed.
    return QFile::remove(file) || !QFileInfo::exists(file);
}

QImage readPictureFile(const QString &path)
{
    // The file is opened without following a link and without waiting for a
    // writer, and only then checked, so what is read is what was checked.
    const QByteArray native = QFile::encodeName(path);
    const int fd = ::open(native.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return {};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return {};
    }
    QFile file;
    // QFile closes the descriptor only once it has opened it, so a failed open must close it here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file, QFileInfo(path).suffix().toLatin1());
    // The content decides the format, so a JPEG named ".png" still reads.
    reader.setDecideFormatFromContent(true);
    return reader.read();
}

}
