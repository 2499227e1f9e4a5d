/*
 * Builds image addresses whose slash-separated fields IconFaceImages::draw() reads back by
 * position, so order and count must agree on both sides. The object form recomputes its address
 * from three stored values on each read.
 */
#include "IconFaceAddress.h"

#include "IconFaceImages.h"
#include "Theme.h"

#include <QSizeF>

namespace {

QString number(double value)
{
    // The fewest digits that read back as the same double: 0.1 gives "0.1".
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

QUrl faceAddress(const QString &path)
{
    return QUrl(QStringLiteral("image://%1/%2").arg(QLatin1String(IconFaceImages::kProviderId), path));
}

}

IconFaceAddress::IconFaceAddress(QObject *parent) : QObject(parent) {}

QUrl IconFaceAddress::iconAddress(double hue, double side, double radius)
{
    if (side <= 0)
        return {};
    // Four decimals let nearly equal hues share an address, and so a kept picture: 0.58333 and
    // 0.58334 both give "0.5833".
    return faceAddress(QStringLiteral("icon/%1/%2/%3").arg(QString::number(hue, 'f', 4), number(side), number(radius)));
}

QUrl IconFaceAddress::stageAddress(double hue, QSizeF size, bool document, const QColor &outline)
{
    if (size.isEmpty())
        return {};
    return faceAddress(QStringLiteral("stage/%1/%2/%3/%4/%5")
                           .arg(QString::number(hue, 'f', 4), number(size.width()), number(size.height()),
                                document ? QStringLiteral("document") : QStringLiteral("diagonal"),
                                Theme::hexArgb(outline)));
}

void IconFaceAddress::set(double &field, double value)
{
    // Setting an equal value emits nothing, so bindings on the address are not run again.
    if (field == value)
        return;
    field = value;
    emit changed();
}

void IconFaceAddress::setHue(double hue) { set(m_hue, hue); }
void IconFaceAddress::setSide(double side) { set(m_side, side); }
void IconFaceAddress::setRadius(double radius) { set(m_radius, radius); }
