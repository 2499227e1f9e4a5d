#pragma once

#include "SharingRecords.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QQmlEngine>
#include <QQuickImageProvider>
#include <QString>
#include <QVariantMap>

#include <optional>

// The icon of an imlet another computer shares. The peer's bytes are drawn
// only when they pass the wire limits (a JPEG of at most 4096 bytes and 128
// pixels a side, its size read before any pixel is decoded); otherwise the
// icon is the ordinary placeholder of the stand-in record, the initials on
// the hue of the imlet's id, so the same imlet looks the same everywhere.
namespace SharedImletIcon {

inline constexpr const char *providerId = "sharedicons";

// The peer's bytes as a picture whose size is its own pixel size; nothing
// for anything that is not a small enough JPEG.
std::optional<QImage> image(const std::optional<QByteArray> &bytes);
// The image URL the view draws the bytes through, `pixels` a side with
// corners of `cornerPixels`; empty when they do not pass, so the view shows
// the placeholder.
QString source(const std::optional<QByteArray> &bytes, int pixels, int cornerPixels);
// What the placeholder draws for the info.
QString initial(const SharedImletInfo &info);
double hue(const SharedImletInfo &info);
// The id, name and summary of a SharingValues::info map, enough for the
// placeholder; the icon bytes under "icon".
SharedImletInfo fromValues(const QVariantMap &info);

} // namespace SharedImletIcon

// The image provider "sharedicons": the id is "<pixels>/<corner pixels>/"
// and the bytes in URL-safe base64, checked again here, since any item can
// ask for any source. The picture comes back scaled and rounded.
class SharedImletIconImages : public QQuickImageProvider
{
public:
    SharedImletIconImages();
    QImage requestImage(const QString &id, QSize *size, const QSize &requestedSize) override;
};

// What SharedImletIcon.qml asks of a SharingValues::info map.
class SharedImletIconLook : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

public:
    using QObject::QObject;

    Q_INVOKABLE static QString source(const QVariantMap &info, int pixels, int cornerPixels);
    Q_INVOKABLE static QString initial(const QVariantMap &info);
    Q_INVOKABLE static double hue(const QVariantMap &info);
};
