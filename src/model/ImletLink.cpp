/*
 * Sorts a URL into one of four kinds, and builds the two forms that read() accepts.
 */
#include "ImletLink.h"

#include "UuidText.h"

ImletLink ImletLink::read(const QUrl &url)
{
    ImletLink link;
    if (url.scheme() != QLatin1String("imlet"))
        return link;
    const QString host = url.host();
    if (host != QLatin1String("start") && host != QLatin1String("open"))
        return link;

    // From here on the link is ours, so every early return below reports malformed instead of
    // notOurs.
    link.kind = Kind::malformed;
    if (!url.isValid() || !url.userInfo().isEmpty() || url.port() != -1 || url.hasQuery() || url.hasFragment())
        return link;
    // One slash and the id, nothing before it and nothing after it.
    const QString path = url.path(QUrl::FullyEncoded);
    // The search starts at 1 to pass the leading slash: "/ID" goes on, "/ID/" is malformed.
    if (!path.startsWith(QLatin1Char('/')) || path.indexOf(QLatin1Char('/'), 1) >= 0)
        return link;
    const std::optional<QUuid> id = parseUuid(QStringView(path).mid(1));
    if (!id)
        return link;
    // The id is set only for start and open; otherwise it stays null.
    link.kind = host == QLatin1String("start") ? Kind::start : Kind::open;
    link.id = *id;
    return link;
}

QUrl ImletLink::startLink(const QUuid &id)
{
    return QUrl(QStringLiteral("imlet://start/") + uuidText(id));
}

QUrl ImletLink::openLink(const QUuid &id)
{
    return QUrl(QStringLiteral("imlet://open/") + uuidText(id));
}
