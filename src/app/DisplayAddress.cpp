#include "DisplayAddress.h"

QString displayAddress(const QUrl &url)
{
    const QString host = url.host();
    if (host.isEmpty())
        return url.toString();
    if (url.port() < 0)
        return host;
    // An IPv6 host keeps its brackets before a port, or its last group
    // would read as the port.
    const QString shown = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return shown + QLatin1Char(':') + QString::number(url.port());
}
