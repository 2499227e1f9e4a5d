#pragma once

#include "PortScanner.h"
#include "ProjectRecord.h"

#include <QImage>
#include <QList>
#include <QString>
#include <QUrl>

#include <optional>

// What the owner's side of a phone share draws and checks: the link's QR
// code, the pictures the gate page carries, and the imlet's other ports.
namespace PhonePictures {

// Imlet's own mark, for a gate page whose imlet has no icon of its own.
QImage applicationMark(int side);
// The link's code at level M, `side` pixels wide; null when it does not fit.
QImage qrCodeImage(const QUrl &link, int side);
// The picture stretched over a `side` × `side` square, as a PNG data URI;
// none without a picture.
std::optional<QString> pngDataURI(const QImage &image, int side);
// Ports other than the share's that the imlet's own folder listens on:
// a page that calls them from the phone will not reach them. Editors and AI
// tools working in the folder do not count.
QList<int> otherListeningPorts(const ProjectRecord &record, int sharePort,
                               const QList<PortScanner::Listener> &listeners);
QList<int> otherListeningPorts(const ProjectRecord &record, int sharePort);

} // namespace PhonePictures
