#include "LinkMeta.h"

#include <QStringView>

namespace {

// What a regular expression's \b counts as part of a word.
bool isWordCharacter(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Letter_Uppercase:
    case QChar::Letter_Lowercase:
    case QChar::Letter_Titlecase:
    case QChar::Letter_Modifier:
    case QChar::Letter_Other:
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
    case QChar::Number_DecimalDigit:
    case QChar::Punctuation_Connector:
        return true;
    default:
        return c == 0x200C || c == 0x200D;
    }
}

char32_t codePointAt(const QString &text, qsizetype at)
{
    const QChar c = text.at(at);
    if (c.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(at + 1));
    return c.unicode();
}

bool isAttributeNameCharacter(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == ':' || u == '_' || u == '-';
}

// The next `quote` at or after `from`, remembering the last answer: the
// attribute scan only moves forward, so an unclosed quote is looked for once
// instead of once per attribute that follows it.
qsizetype nextQuote(const QString &text, QChar quote, qsizetype from, qsizetype &cached)
{
    if (cached == -1 || cached >= from)
        return cached;
    cached = text.indexOf(quote, from);
    return cached;
}

std::optional<QString> slotValue(const std::optional<QString> &first, const std::optional<QString> &second)
{
    return first ? first : second;
}

} // namespace

// Same matches as the pattern "<name\b[^>]*>" (ignoring case) searched over
// the whole text, in one pass: the pattern itself rescans to the end of the
// text from every "<name" that no ">" follows, which made a page full of
// unclosed tags take minutes.
QStringList htmlTags(const QString &name, const QString &text)
{
    QStringList tags;
    if (name.isEmpty())
        return tags;
    const QString opening = QLatin1Char('<') + name;
    const qsizetype lastClose = text.lastIndexOf(QLatin1Char('>'));
    qsizetype from = 0;
    while (lastClose >= 0) {
        const qsizetype at = text.indexOf(opening, from, Qt::CaseInsensitive);
        if (at < 0 || at > lastClose)
            break;
        const qsizetype after = at + opening.size();
        if (after < text.size() && isWordCharacter(codePointAt(text, after))) {
            from = at + 1;
            continue;
        }
        const qsizetype close = text.indexOf(QLatin1Char('>'), after);
        if (close < 0)
            break;
        tags.append(text.mid(at, close - at + 1));
        from = close + 1;
    }
    return tags;
}

// Same matches as ([a-zA-Z:_-]+)\s*=\s*(?:"([^"]*)"|'([^']*)') in one pass.
// When a name is not followed by "=" and a closed quote, no shorter name
// inside the same run can be either, so the scan goes on after the run.
QHash<QString, QString> htmlAttributes(const QString &tag)
{
    QHash<QString, QString> attributes;
    const qsizetype n = tag.size();
    qsizetype nextDouble = -2;
    qsizetype nextSingle = -2;
    qsizetype i = 0;
    while (i < n) {
        if (!isAttributeNameCharacter(tag.at(i))) {
            ++i;
            continue;
        }
        const qsizetype nameStart = i;
        qsizetype j = i;
        while (j < n && isAttributeNameCharacter(tag.at(j)))
            ++j;
        qsizetype k = j;
        while (k < n && tag.at(k).isSpace())
            ++k;
        if (k < n && tag.at(k) == QLatin1Char('=')) {
            ++k;
            while (k < n && tag.at(k).isSpace())
                ++k;
            if (k < n && (tag.at(k) == QLatin1Char('"') || tag.at(k) == QLatin1Char('\''))) {
                const QChar quote = tag.at(k);
                const qsizetype close =
                    nextQuote(tag, quote, k + 1, quote == QLatin1Char('"') ? nextDouble : nextSingle);
                if (close >= 0) {
                    const QString name = tag.mid(nameStart, j - nameStart).toLower();
                    if (!attributes.contains(name))
                        attributes.insert(name, tag.mid(k + 1, close - k - 1));
                    i = close + 1;
                    continue;
                }
            }
        }
        i = j;
    }
    return attributes;
}

QString decodeHTMLEntities(const QString &text)
{
    // "&amp;" goes first, so "&amp;lt;" ends as "<", as pages that encode
    // twice expect.
    QString decoded = text;
    decoded.replace(QLatin1String("&amp;"), QLatin1String("&"));
    decoded.replace(QLatin1String("&quot;"), QLatin1String("\""));
    decoded.replace(QLatin1String("&#39;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&apos;"), QLatin1String("'"));
    decoded.replace(QLatin1String("&lt;"), QLatin1String("<"));
    decoded.replace(QLatin1String("&gt;"), QLatin1String(">"));
    return decoded;
}

std::optional<QString> htmlTitle(const QString &html)
{
    const QLatin1String opening("<title");
    const qsizetype at = html.indexOf(opening, 0, Qt::CaseInsensitive);
    if (at < 0)
        return std::nullopt;
    const qsizetype close = html.indexOf(QLatin1Char('>'), at + opening.size());
    if (close < 0)
        return std::nullopt;
    const qsizetype end = html.indexOf(QLatin1String("</title"), close + 1, Qt::CaseInsensitive);
    if (end < 0)
        return std::nullopt;
    const QString title = collapsingWhitespace(decodeHTMLEntities(html.mid(close + 1, end - close - 1)));
    if (title.isEmpty())
        return std::nullopt;
    return title;
}

QString collapsingWhitespace(const QString &text)
{
    QString collapsed;
    collapsed.reserve(text.size());
    bool pendingSpace = false;
    for (const QChar c : text) {
        if (c.isSpace()) {
            pendingSpace = !collapsed.isEmpty();
            continue;
        }
        if (pendingSpace)
            collapsed.append(QLatin1Char(' '));
        pendingSpace = false;
        collapsed.append(c);
    }
    return collapsed;
}

std::optional<QUrl> webURL(const QString &text, const QUrl &base)
{
    if (text.isEmpty())
        return std::nullopt;
    const QUrl reference(text, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl absolute = base.resolved(reference);
    const QString scheme = absolute.scheme().toLower();
    if (!absolute.isValid() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return std::nullopt;
    return absolute;
}

LinkMeta LinkMeta::parse(const QString &html, const QUrl &baseURL)
{
    std::optional<QString> ogTitle;
    std::optional<QString> ogDescription;
    std::optional<QString> description;
    std::optional<QString> ogImage;
    std::optional<QString> twitterImage;

    const QString property = QStringLiteral("property");
    const QString nameKey = QStringLiteral("name");
    const QString content = QStringLiteral("content");
    for (const QString &tag : htmlTags(QStringLiteral("meta"), html)) {
        const QHash<QString, QString> attributes = htmlAttributes(tag);
        const auto contentAt = attributes.constFind(content);
        if (contentAt == attributes.constEnd())
            continue;
        const QString value = contentAt->trimmed();
        if (value.isEmpty())
            continue;
        QString key;
        if (attributes.contains(property))
            key = attributes.value(property).toLower();
        else if (attributes.contains(nameKey))
            key = attributes.value(nameKey).toLower();

        std::optional<QString> *slot = nullptr;
        if (key == QLatin1String("og:title"))
            slot = &ogTitle;
        else if (key == QLatin1String("og:description"))
            slot = &ogDescription;
        else if (key == QLatin1String("description"))
            slot = &description;
        else if (key == QLatin1String("og:image") || key == QLatin1String("og:image:url"))
            slot = &ogImage;
        else if (key == QLatin1String("twitter:image") || key == QLatin1String("twitter:image:src"))
            slot = &twitterImage;
        if (slot && !*slot)
            *slot = value;
    }

    QList<std::pair<QString, QString>> iconCandidates;
    for (const QString &tag : htmlTags(QStringLiteral("link"), html)) {
        const QHash<QString, QString> attributes = htmlAttributes(tag);
        const auto rel = attributes.constFind(QStringLiteral("rel"));
        const auto href = attributes.constFind(QStringLiteral("href"));
        if (rel != attributes.constEnd() && href != attributes.constEnd() && !href->isEmpty())
            iconCandidates.append({rel->toLower(), *href});
    }

    LinkMeta meta;
    meta.title = ogTitle ? std::optional<QString>(decodeHTMLEntities(*ogTitle)) : htmlTitle(html);
    if (const auto text = slotValue(ogDescription, description))
        meta.description = collapsingWhitespace(decodeHTMLEntities(*text));
    // The choice is made before resolving: an og:image that does not
    // resolve leaves no picture rather than falling back.
    if (const auto text = slotValue(ogImage, twitterImage))
        meta.image = webURL(decodeHTMLEntities(*text), baseURL);

    const std::pair<QString, QString> *chosen = nullptr;
    for (const auto &candidate : iconCandidates) {
        if (candidate.first.contains(QLatin1String("apple-touch-icon"))) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen) {
        for (const auto &candidate : iconCandidates) {
            if (candidate.first.split(QLatin1Char(' ')).contains(QLatin1String("icon"))) {
                chosen = &candidate;
                break;
            }
        }
    }
    if (chosen)
        meta.icon = webURL(decodeHTMLEntities(chosen->second), baseURL);
    if (!meta.icon)
        meta.icon = webURL(QStringLiteral("/favicon.ico"), baseURL);
    return meta;
}
