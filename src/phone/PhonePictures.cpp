#include "PhonePictures.h"

#include "OutsideRunFinder.h"
#include "QrCode.h"
#include "XdgPaths.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QPainter>

namespace PhonePictures {

namespace {

// The folder as the kernel reports a process's working folder: links
// resolved, no trailing "/".
QString canonical(const QString &folder)
{
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(folder) : resolved;
}

} // namespace

QImage qrCodeImage(const QUrl &link, int side)
{
    return QrCode::image(link.toString(QUrl::FullyEncoded).toUtf8(), side);
}

std::optional<QString> pngDataURI(const QImage &image, int side)
{
    if (image.isNull() || side <= 0)
        return std::nullopt;
    QImage square(side, side, QImage::Format_ARGB32);
    square.fill(Qt::transparent);
    {
        QPainter painter(&square);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(QRect(0, 0, side, side), image);
    }
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    if (!square.save(&buffer, "PNG"))
        return std::nullopt;
    return QStringLiteral("data:image/png;base64,") + QString::fromLatin1(png.toBase64());
}

QList<int> otherListeningPorts(const ProjectRecord &record, int sharePort,
                               const QList<PortScanner::Listener> &listeners)
{
    const QString expanded = XdgPaths::expandTilde(record.projectPath);
    if (expanded.isEmpty())
        return {};
    const QString folder = canonical(expanded);
    QList<int> ports;
    for (const PortScanner::Listener &listener : listeners) {
        if (listener.port == sharePort || !listener.folder || OutsideRunFinder::isIgnoredName(listener.name))
            continue;
        const QString working = canonical(*listener.folder);
        if (working == folder || working.startsWith(folder + u'/'))
            ports.append(listener.port);
    }
    return ports;
}

QList<int> otherListeningPorts(const ProjectRecord &record, int sharePort)
{
    return otherListeningPorts(record, sharePort, PortScanner::listeners());
}

} // namespace PhonePictures
