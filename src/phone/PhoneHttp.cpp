/*
 * Reads the few parts of an HTTP request that the phone share needs and writes its short answers.
 * The reading functions work on the decoded head: the target comes from the request line, cookies
 * from the Cookie header, and the key from the query. `withoutCookie` works on the raw bytes
 * instead, so that whatever it does not remove passes through unchanged. Every answer is put
 * together by `response`, which the page, redirect and status helpers call with their own headers.
 */
#include "PhoneHttp.h"

#include "Crypto.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QStringDecoder>
#include <QStringList>
#include <QTextBoundaryFinder>

namespace PhoneHttp {

namespace {

// Cuts only spaces and tabs, the blanks HTTP allows around a header value.
QStringView trimmed(QStringView text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && (text.at(start) == u' ' || text.at(start) == u'\t'))
        ++start;
    while (end > start && (text.at(end - 1) == u' ' || text.at(end - 1) == u'\t'))
        --end;
    return text.mid(start, end - start);
}

QString decoded(QStringView part)
{
    // "+" stays a plus, as in any URL outside a submitted form.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(part.toUtf8()));
}

// The raw items of the target's query, in order.
QList<QStringView> queryItems(QStringView target)
{
    const qsizetype mark = target.indexOf(u'?');
    if (mark < 0)
        return {};
    QList<QStringView> items;
    // The items are views into the target, so they must not outlive the text it points to.
    for (QStringView item : target.mid(mark + 1).split(u'&'))
        items.append(item);
    return items;
}

QStringView itemName(QStringView item)
{
    const qsizetype equals = item.indexOf(u'=');
    return equals < 0 ? item : item.left(equals);
}

// Tells an item without "=" (none) from one with nothing after it (an empty text).
std::optional<QStringView> itemValue(QStringView item)
{
    const qsizetype equals = item.indexOf(u'=');
    if (equals < 0)
        return std::nullopt;
    return item.mid(equals + 1);
}

// These characters can reorder the text around them, so a typed name holding one could change how
// the rest of a line reads.
bool isBidiControl(char32_t c)
{
    return (c >= 0x202A && c <= 0x202E) || (c >= 0x2066 && c <= 0x2069) || c == 0x200E || c == 0x200F
        || c == 0x061C;
}

} // namespace

// Bytes that are not valid UTF-8 become replacement characters, so a malformed head still gives a
// text to examine.
QString headText(const QByteArray &head)
{
    QStringDecoder decoder(QStringDecoder::Utf8);
    return decoder(head);
}

std::optional<QString> requestTarget(const QString &head)
{
    for (QStringView line : QStringView(head).split(u"\r\n")) {
        if (line.isEmpty())
            continue;
        QStringList words;
        for (QStringView word : line.split(u' ', Qt::SkipEmptyParts))
            words.append(word.toString());
        // Only the first line that is not empty is considered: "GET /a HTTP/1.1" gives "/a", and a
        // line of a single word gives none.
        if (words.size() < 2)
            return std::nullopt;
        return words.at(1);
    }
    return std::nullopt;
}

// A browser reads a target starting with "//" as another host and treats a backslash like a slash,
// so either could lead away from this server when used in a redirect.
bool isOriginForm(QStringView target)
{
    return target.startsWith(u'/') && !target.startsWith(u"//") && !target.contains(u'\\');
}

std::optional<QString> headerValue(QStringView name, const QString &head)
{
    const QString prefix = name.toString().toLower() + u':';
    const QList<QStringView> lines = QStringView(head).split(u"\r\n");
    // Starts after the request line and stops at the empty line that ends the headers, so text in
    // a body is not taken for a header. The first matching header wins.
    for (qsizetype i = 1; i < lines.size(); ++i) {
        if (lines.at(i).isEmpty())
            break;
        if (lines.at(i).toString().toLower().startsWith(prefix))
            return trimmed(lines.at(i).mid(prefix.size())).toString();
    }
    return std::nullopt;
}

std::optional<QString> cookieValue(QStringView name, const QString &head)
{
    const std::optional<QString> cookies = headerValue(u"Cookie", head);
    if (!cookies)
        return std::nullopt;
    for (QStringView part : QStringView(*cookies).split(u';', Qt::SkipEmptyParts)) {
        part = trimmed(part);
        const qsizetype equals = part.indexOf(u'=');
        // Skips parts without a name, without "=" or with an empty value. Only the first "="
        // divides, so "a=b=c" gives the value "b=c".
        if (equals <= 0 || equals == part.size() - 1)
            continue;
        if (part.left(equals) == name)
            return part.mid(equals + 1).toString();
    }
    return std::nullopt;
}

std::optional<QString> queryValue(QStringView target, QStringView name)
{
    for (QStringView item : queryItems(target)) {
        if (decoded(itemName(item)) != name)
            continue;
        // An item without "=" does not end the search: for the name a, "?a&a=1" gives "1", while
        // "?a=" gives an empty text.
        if (const std::optional<QStringView> value = itemValue(item))
            return decoded(*value);
    }
    return std::nullopt;
}

// One matching item is enough, wherever it stands among several key items. Name and value are both
// decoded before comparing, so a percent-escaped spelling matches too.
bool carriesKey(QStringView target, const QString &key)
{
    const QByteArray wanted = key.toUtf8();
    for (QStringView item : queryItems(target)) {
        if (decoded(itemName(item)) != QLatin1String(keyItem))
            continue;
        const std::optional<QStringView> value = itemValue(item);
        if (value && Crypto::constantTimeEqual(decoded(*value).toUtf8(), wanted))
            return true;
    }
    return false;
}

QString pathWithoutKey(QStringView target)
{
    const qsizetype mark = target.indexOf(u'?');
    QString path = (mark < 0 ? target : target.left(mark)).toString();
    if (path.isEmpty())
        path = QStringLiteral("/");
    QStringList kept;
    // Names are decoded as in `carriesKey`, so an item accepted there as the key is also dropped
    // here. The kept items stay in their raw form and order: without the key, "/a?x=1&y=%20" is
    // unchanged.
    for (QStringView item : queryItems(target))
        if (decoded(itemName(item)) != QLatin1String(keyItem))
            kept.append(item.toString());
    if (kept.isEmpty())
        return path;
    return path + u'?' + kept.join(u'&');
}

QString endpointText(const QHostAddress &address)
{
    if (address.isNull())
        return QStringLiteral("unknown");
    // An IPv4 peer on an IPv6 socket arrives as a mapped address; this writes it in the plain IPv4
    // form, the same as for a direct IPv4 connection.
    bool mapped = false;
    const quint32 ipv4 = address.toIPv4Address(&mapped);
    if (mapped)
        return QHostAddress(ipv4).toString();
    QHostAddress plain(address);
    // Drops the network interface that a link-local IPv6 address carries after "%".
    plain.setScopeId(QString());
    return plain.toString();
}

QByteArray withoutCookie(const QByteArray &bytes, const QString &name)
{
    const qsizetype headEnd = bytes.indexOf("\r\n\r\n");
    // The search ends where the headers do, so a body is never changed; without an end of headers,
    // all bytes count as head.
    const qsizetype limit = headEnd < 0 ? bytes.size() : headEnd;
    const QByteArray prefix = name.toUtf8() + '=';

    qsizetype lineStart = bytes.indexOf("\r\n");
    while (lineStart >= 0 && lineStart < limit) {
        lineStart += 2;
        qsizetype lineEnd = bytes.indexOf("\r\n", lineStart);
        // The last header line ends exactly at the limit, which also ends the loop below.
        if (lineEnd < 0 || lineEnd > limit)
            lineEnd = limit;
        const QByteArray line = bytes.mid(lineStart, lineEnd - lineStart);
        if (line.toLower().startsWith("cookie:")) {
            // The pairs of the line, split where the browser put "; ".
            QList<QByteArray> pairs = line.mid(7).split(';');
            QList<QByteArray> kept;
            for (const QByteArray &pair : pairs)
                if (!pair.trimmed().startsWith(prefix))
                    kept.append(pair);
            // Nothing was removed, so the bytes go back exactly as they came, spacing included.
            if (kept.size() == pairs.size())
                return bytes;
            QByteArray rebuilt = kept.join(';');
            // Each pair keeps its own leading space, so removing b from "a=1; b=2; c=3" leaves
            // "a=1; c=3". One is added only when the line had none after the colon.
            if (!rebuilt.isEmpty() && rebuilt.at(0) != ' ')
                rebuilt.prepend(' ');
            QByteArray out = bytes.left(lineStart);
            // A line left with no cookie at all goes, with its line break.
            if (rebuilt.trimmed().isEmpty())
                return out + bytes.mid(lineEnd + 2);
            // Rejoins from `lineEnd`, so the line break after the cookies is kept.
            return out + "Cookie:" + rebuilt + bytes.mid(lineEnd);
        }
        lineStart = lineEnd;
        if (lineEnd == limit)
            break;
    }
    return bytes;
}

QString cleanName(const QString &typed)
{
    QString kept;
    for (char32_t c : typed.toUcs4()) {
        // Direction controls count as format characters, not control characters, so they need
        // their own test. Other format characters stay, among them the joiner that holds combined
        // emoji together.
        if (QChar::category(c) == QChar::Other_Control || isBidiControl(c))
            continue;
        kept.append(QString::fromUcs4(&c, 1));
    }
    // Trimming comes after the removal, so blanks that stood behind a dropped character go too.
    kept = kept.trimmed();
    // Forty characters as a reader counts them, so an accent or an emoji is
    // never cut in half.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, kept);
    int count = 0;
    while (graphemes.toNextBoundary() >= 0) {
        // The position is the end of the fortieth character, so a name of exactly forty comes back
        // whole.
        if (++count == 40)
            return kept.left(graphemes.position());
    }
    return kept;
}

QByteArray response(const QByteArray &status, const QList<QByteArray> &headers, const QByteArray &body)
{
    // The length counts bytes, so the body must already be encoded when it gets here.
    QByteArray out = "HTTP/1.1 " + status + "\r\nContent-Length: " + QByteArray::number(body.size())
                   + "\r\nConnection: close\r\nCache-Control: no-store\r\n";
    // Each header is passed without a line break, which is added here; one inside a header would
    // split it in two.
    for (const QByteArray &header : headers)
        out += header + "\r\n";
    return out + "\r\n" + body;
}

QByteArray page(const QString &html, const QByteArray &status, const QList<QByteArray> &headers)
{
    QList<QByteArray> lines{QByteArrayLiteral("Content-Type: text/html; charset=utf-8")};
    lines.append(headers);
    return response(status, lines, html.toUtf8());
}

QByteArray redirect(const QString &target, const QList<QByteArray> &headers)
{
    // The target goes into the header as given; `isOriginForm` is the check for whether it stays
    // on this server.
    QList<QByteArray> lines{"Location: " + target.toUtf8()};
    lines.append(headers);
    return response("302 Found", lines, {});
}

QByteArray gateAnswer(const QString &state, const QString &to)
{
    // QJsonDocument does the escaping, so quotes in the target cannot break the answer the waiting
    // page parses.
    const QJsonObject answer{{QStringLiteral("state"), state}, {QStringLiteral("to"), to}};
    return response("200 OK", {QByteArrayLiteral("Content-Type: application/json")},
                    QJsonDocument(answer).toJson(QJsonDocument::Compact));
}

} // namespace PhoneHttp
