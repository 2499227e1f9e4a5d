/*
 * Paints the application mark and the QR picture, packs an image into a PNG data URI, and matches
 * listening processes to a project by their working folder. The functions keep no state between
 * calls. The port check compares resolved paths as text, so both sides go through the same
 * normalisation first; its shorter overload feeds a fresh scan from PortScanner into the longer
 * one.
 */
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
    // canonicalFilePath() gives an empty string for a path that does not exist. The fallback then
    // only tidies the text and leaves links unresolved.
    const QString resolved = QFileInfo(folder).canonicalFilePath();
    return resolved.isEmpty() ? QDir::cleanPath(folder) : resolved;
}

} // namespace

QImage applicationMark(int side)
{
    // Drawn on a 92-unit square: a dark rounded square holding an accent
    // square, and a green dot ringed in the dark colour at its corner.
    QImage mark(side, side, QImage::Format_ARGB32);
    mark.fill(Qt::transparent);
    QPainter painter(&mark);
    painter.setRenderHint(QPainter::Antialiasing);
    // Everything below is in 92-unit coordinates: with a side of 46 the scale is 0.5, so the
    // 48-unit accent square comes out 24 pixels wide.
    painter.scale(side / 92.0, side / 92.0);
    painter.setPen(Qt::NoPen);
    const QColor ink = QColor::fromRgbF(0.078f, 0.086f, 0.122f);
    painter.setBrush(ink);
    painter.drawRoundedRect(QRectF(0, 0, 92, 92), 22, 22);
    painter.setBrush(QColor::fromRgbF(0.31f, 0.42f, 0.96f));
    painter.drawRoundedRect(QRectF(22, 22, 48, 48), 13, 13);
    painter.setBrush(ink);
    painter.drawEllipse(QPointF(70, 22), 12.5, 12.5);
    painter.setBrush(QColor::fromRgbF(0.21f, 0.77f, 0.42f));
    // Same centre as the dark circle before it, so radius 10 over 12.5 leaves a ring 2.5 units
    // wide. The order of the two matters.
    painter.drawEllipse(QPointF(70, 22), 10, 10);
    return mark;
}

QImage qrCodeImage(const QUrl &link, int side)
{
    // The popover's white padding around the code adds to its margin.
    return QrCode::image(link.toString(QUrl::FullyEncoded).toUtf8(), side, 2);
}

std::optional<QString> pngDataURI(const QImage &image, int side)
{
    if (image.isNull() || side <= 0)
        return std::nullopt;
    QImage square(side, side, QImage::Format_ARGB32);
    // A new QImage holds uninitialised pixels, which would show through wherever the picture is
    // transparent.
    square.fill(Qt::transparent);
    {
        // The block ends the painter before the image is saved.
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
    // An empty folder would turn the prefix tested below into "/", which every absolute path
    // starts with.
    if (expanded.isEmpty())
        return {};
    const QString folder = canonical(expanded);
    QList<int> ports;
    for (const PortScanner::Listener &listener : listeners) {
        if (listener.port == sharePort || !listener.folder || OutsideRunFinder::isIgnoredName(listener.name))
            continue;
        const QString working = canonical(*listener.folder);
        // The added "/" keeps siblings out: for "/home/a/app", "/home/a/app/web" counts and
        // "/home/a/app2" does not.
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
