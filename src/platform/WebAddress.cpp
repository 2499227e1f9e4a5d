/*
 * Parses the trimmed text strictly, then tests the scheme and requires a host that is not empty.
 */
#include "WebAddress.h"

#include <QUrl>

bool isWebAddress(const QString &text)
{
    const QUrl url(text.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return false;
    const QString scheme = url.scheme().toLower();
    return (scheme == QLatin1String("http") || scheme == QLatin1String("https")) && !url.host().isEmpty();
}
