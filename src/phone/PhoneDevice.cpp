#include "PhoneDevice.h"

QString PhoneDevice::phrase() const
{
    if (name)
        return QStringLiteral("%1 (%2)").arg(*name, kind);
    const QString lower = kind.toLower();
    const bool vowel = !lower.isEmpty() && QStringLiteral("aeiou").contains(lower.at(0));
    return (vowel ? QStringLiteral("An ") : QStringLiteral("A ")) + kind;
}
