/*
 * Reads a page's title, description, picture and icon out of raw HTML with regular expressions and
 * text searches. LinkMeta::parse drives the rest: htmlTags cuts out the "meta" and "link" tags,
 * htmlAttributes turns each into a map of names to values, and one value per field is picked while
 * still encoded. The picked values then pass through decodeHTMLEntities, and addresses also
 * through webURL, which drops what does not end up as http or https. Nothing is kept between calls
 * except one compiled pattern.
 */
#include "LinkMeta.h"

#include <QRegularExpression>

namespace {

// Chooses by presence, not by content: an empty but present `first` would win. parse() fills its
// slots with non-blank text only, so a present slot there is a usable one.
std::optional<QString> slotValue(const std::optional<QString> &first, const std::optional<QString> &second)
{
    return first ? first : second;
}

} // namespace

// Unicode properties give \b and \s their Unicode meaning, as pages are
// written in every script.
QStringList htmlTags(const QString &name, const QString &text)
{
    QStringList tags;
    // The \b ends the name, so "meta" finds "<meta charset>" but not "<metadata>". Escaping keeps
    // pattern characters in `name` literal.
    const QRegularExpression pattern(QLatin1Char('<') + QRegularExpression::escape(name) + QStringLiteral("\\b[^>]*>"),
                                     QRegularExpression::CaseInsensitiveOption
                                         | QRegularExpression::UseUnicodePropertiesOption);
    // An empty name would leave a pattern that matches almost any opening tag, so it gives no tags
    // instead.
    if (name.isEmpty() || !pattern.isValid())
        return tags;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(text))
        tags.append(match.captured(0));
    return tags;
}

QHash<QString, QString> htmlAttributes(const QString &tag)
{
    static const QRegularExpression pattern(
        QStringLiteral("([a-zA-Z:_-]+)\\s*=\\s*(?:\"([^\"]*)\"|'([^']*)')"),
        QRegularExpression::UseUnicodePropertiesOption);
    QHash<QString, QString> attributes;
    for (const QRegularExpressionMatch &match : pattern.globalMatch(tag)) {
        const QString name = match.captured(1).toLower();
        if (attributes.contains(name))
            continue;
        // capturedStart is -1 for a group that took no part in the match, which tells content=""
        // (group 2, empty) from content='x' (group 3).
        if (match.capturedStart(2) >= 0)
            attributes.insert(name, match.captured(2));
        else
            attributes.insert(name, match.captured(3));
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
    // For "<title>Hi</title>" `close` is 6 and `end` is 9, so mid(7, 2) cuts out "Hi". A title of
    // nothing but white space collapses to empty and counts as none.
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
            // A space is only noted here and written before the next visible character, so " a  b
            // " gives "a b": the leading one is dropped while `collapsed` is empty, and the
            // trailing one has no character after it.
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
    // An empty reference would resolve to `base` itself and pass the page off as its own picture.
    if (text.isEmpty())
        return std::nullopt;
    const QUrl reference(text, QUrl::StrictMode);
    if (!reference.isValid())
        return std::nullopt;
    const QUrl absolute = base.resolved(reference);
    // The scheme is checked after resolving, as "//cdn.example/a.png" takes its scheme from
    // `base`. A "data:" address is absolute already and is refused here.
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
        // "property" decides when a tag has both names. A tag with neither leaves the key empty,
        // which matches no slot.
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
        // The first non-blank value in document order stays. "og:image" and "og:image:url" share a
        // slot, so whichever comes first wins.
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
        // A substring test, so "apple-touch-icon-precomposed" counts too. The first such link
        // beats a plain icon that stands earlier in the page.
        if (candidate.first.contains(QLatin1String("apple-touch-icon"))) {
            chosen = &candidate;
            break;
        }
    }
    if (!chosen) {
        for (const auto &candidate : iconCandidates) {
            // Here "icon" must be a whole word of the list: "shortcut icon" matches, "mask-icon"
            // does not.
            if (candidate.first.split(QLatin1Char(' ')).contains(QLatin1String("icon"))) {
                chosen = &candidate;
                break;
            }
        }
    }
    if (chosen)
        meta.icon = webURL(decodeHTMLEntities(chosen->second), baseURL);
    // Also reached when the chosen icon did not resolve to a web address, as with a "data:" icon.
    if (!meta.icon)
        meta.icon = webURL(QStringLiteral("/favicon.ico"), baseURL);
    return meta;
}
