/*
 * Shortens web addresses and long texts for the page's controls. Two free functions do the work;
 * the QML-facing methods forward to them, parsing the address first.
 */
#include "ControlText.h"

#include <QTextBoundaryFinder>

QString linkDisplayText(const QUrl &url)
{
    QString text = url.host();
    if (text.isEmpty())
        text = url.toString();
    if (text.startsWith(QLatin1String("www."), Qt::CaseInsensitive))
        text.remove(0, 4);
    const QString path = url.path();
    if (!path.isEmpty() && path != QLatin1String("/"))
        text += QStringLiteral("/…");
    return text;
}

QString middleTruncated(const QString &text, int limit)
{
    if (limit <= 0)
        return QString();
    // Offsets in the UTF-16 text where each character begins, and its end.
    QList<qsizetype> starts;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    // The finder starts at 0, so entry i is where character i ends; the -1 after the last boundary
    // ends the loop.
    for (qsizetype at = finder.toNextBoundary(); at > 0; at = finder.toNextBoundary())
        starts << at;
    const qsizetype count = starts.size();
    if (limit >= count)
        return text;
    // Limit 4 on "abcdefgh" gives front 2 and back 1, so "ab…h"; limit 1 leaves just "…".
    const qsizetype front = limit / 2; // (limit - 1) / 2 rounded up
    const qsizetype back = (limit - 1) / 2;
    const qsizetype frontEnd = front == 0 ? 0 : starts[front - 1];
    const qsizetype backStart = back == 0 ? text.size() : starts[count - back - 1];
    return text.left(frontEnd) + QStringLiteral("…") + text.mid(backStart);
}

QString ControlText::linkDisplayText(const QString &address)
{
    const QUrl url(address.trimmed(), QUrl::StrictMode);
    if (!url.isValid())
        return address;
    return ::linkDisplayText(url);
}

QString ControlText::middleTruncated(const QString &text, int limit)
{
    // Without the leading "::" the name would find this method and recurse without end.
    return ::middleTruncated(text, limit);
}

QString ControlText::splitButtonHelp(const QString &title, const QString &help, bool iconOnly)
{
    if (!iconOnly)
        return help;
    return help.isEmpty() ? title : title + QStringLiteral(": ") + help;
}
