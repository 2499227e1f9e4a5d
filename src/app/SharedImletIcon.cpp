/*
 * Carries a shared imlet's icon inside its own image address, so that the provider needs no store
 * to look it up in. source() checks that the bytes decode and writes size, corner and bytes into
 * the address; requestImage() takes them apart again and draws the rounded square. The look
 * methods do the same work for QML, from a map of values.
 */
#include "SharedImletIcon.h"

#include "SharedIconData.h"
#include "SharingCenter.h"

#include <QPainter>
#include <QPainterPath>
#include <QStringList>
#include <QUuid>

namespace SharedImletIcon {

namespace {

// The URL alphabet has "-" and "_" in place of "+" and "/". A "/" in the bytes would add a part to
// the address, and requestImage() accepts exactly three.
constexpr auto base64Options = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

std::optional<QByteArray> iconBytes(const QVariantMap &info)
{
    // A missing or null value means no icon at all, which is kept apart from an icon of zero
    // bytes.
    const QVariant value = info.value(QStringLiteral("icon"));
    if (!value.isValid() || value.isNull())
        return std::nullopt;
    return value.toByteArray();
}

} // namespace

std::optional<QImage> image(const std::optional<QByteArray> &bytes)
{
    return SharedIconData::decode(bytes);
}

QString source(const std::optional<QByteArray> &bytes, int pixels, int cornerPixels)
{
    // An empty address tells the caller that there is no picture to show.
    if (pixels < 1 || !image(bytes))
        return {};
    // With 48 pixels and a corner of 10 the address ends in "/48/10/" and the encoded bytes. A
    // negative corner becomes 0, as the provider refuses one below that.
    return QStringLiteral("image://%1/%2/%3/%4")
        .arg(QLatin1String(providerId))
        .arg(pixels)
        .arg(qMax(0, cornerPixels))
        .arg(QString::fromLatin1(bytes->toBase64(base64Options)));
}

QString initial(const SharedImletInfo &info)
{
    return SharingCenter::record(info).initial();
}

double hue(const SharedImletInfo &info)
{
    return SharingCenter::record(info).hue();
}

SharedImletInfo fromValues(const QVariantMap &values)
{
    SharedImletInfo info;
    info.id = QUuid::fromString(values.value(QStringLiteral("id")).toString());
    info.name = values.value(QStringLiteral("name")).toString();
    info.summary = values.value(QStringLiteral("summary")).toString();
    info.icon = iconBytes(values);
    return info;
}

} // namespace SharedImletIcon

SharedImletIconImages::SharedImletIconImages()
    : QQuickImageProvider(QQuickImageProvider::Image)
{
}

QImage SharedImletIconImages::requestImage(const QString &id, QSize *size, const QSize &)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    if (parts.size() != 3)
        return {};
    bool pixelsRead = false;
    bool cornerRead = false;
    // The views draw at most a few hundred pixels; a larger ask is no view's.
    const int pixels = parts.at(0).toInt(&pixelsRead);
    const int corner = parts.at(1).toInt(&cornerRead);
    if (!pixelsRead || !cornerRead || pixels < 1 || pixels > 1024 || corner < 0)
        return {};
    // One bad character rejects the whole text, where lenient decoding would skip it and yield
    // different bytes.
    const QByteArray::FromBase64Result bytes = QByteArray::fromBase64Encoding(
        parts.at(2).toLatin1(), QByteArray::Base64UrlEncoding | QByteArray::AbortOnBase64DecodingErrors);
    std::optional<QImage> image;
    if (bytes)
        image = SharedImletIcon::image(*bytes);
    if (!image)
        return {};
    QImage drawn(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined pixels, and those outside the rounded clip are not painted, so
    // they have to be cleared first.
    drawn.fill(Qt::transparent);
    {
        // The inner block ends the painter before the image is handed out.
        QPainter painter(&drawn);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        QPainterPath rounded;
        rounded.addRoundedRect(QRectF(0, 0, pixels, pixels), corner, corner);
        painter.setClipPath(rounded);
        painter.drawImage(QRectF(0, 0, pixels, pixels), *image);
    }
    if (size)
        *size = drawn.size();
    return drawn;
}

QString SharedImletIconLook::source(const QVariantMap &info, int pixels, int cornerPixels)
{
    return SharedImletIcon::source(SharedImletIcon::fromValues(info).icon, pixels, cornerPixels);
}

QString SharedImletIconLook::initial(const QVariantMap &info)
{
    return SharedImletIcon::initial(SharedImletIcon::fromValues(info));
}

double SharedImletIconLook::hue(const QVariantMap &info)
{
    return SharedImletIcon::hue(SharedImletIcon::fromValues(info));
}
