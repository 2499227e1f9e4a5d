/*
 * Translates the two sharing levels to and from the raw text that is stored and sent, and to the
 * title people see.
 */
#include "SharePermission.h"

namespace SharePermissions {

QList<SharePermission> all()
{
    return {SharePermission::open, SharePermission::openAndStart};
}

// Must stay the inverse of fromRawValue; a changed spelling would make texts already stored
// unreadable. Titles can change freely, as nothing here reads them back.
QString rawValue(SharePermission permission)
{
    return permission == SharePermission::openAndStart ? QStringLiteral("openAndStart") : QStringLiteral("open");
}

std::optional<SharePermission> fromRawValue(const QString &text)
{
    if (text == QLatin1String("open"))
        return SharePermission::open;
    if (text == QLatin1String("openAndStart"))
        return SharePermission::openAndStart;
    return std::nullopt;
}

QString title(SharePermission permission)
{
    return permission == SharePermission::openAndStart ? QStringLiteral("Open and start") : QStringLiteral("Open only");
}

}
