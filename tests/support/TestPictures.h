#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QSize>
#include <QString>

// Picture files as other programs leave them, for the thumbnail tests.

// A PNG of one colour.
bool writePng(const QString &path, QSize size, const QColor &colour);
// A small whole PNG whose header declares `declared` pixels, as a picture
// made to exhaust a decoder's memory is.
QByteArray pngDeclaring(QSize declared);
// A one-page A4 PDF: a white page with a filled square of `ink` on its
// upper half.
bool writePdf(const QString &path, const QColor &ink);
// A thumbnail in the freedesktop cache under $XDG_CACHE_HOME, in the size
// folder `folder`, named after `uri`, carrying `carriedUri` (else `uri`)
// and `mtime` as its Thumb::URI and Thumb::MTime; returns its path, empty on
// failure.
QString writeCachedThumbnail(const QString &folder, const QByteArray &uri, const QString &mtime, QSize size,
                             const QColor &colour, const QByteArray &carriedUri = {});
// Whether most of the image is one colour, within `tolerance` per channel.
bool mostlyColour(const QImage &image, const QColor &colour, int tolerance = 8);
