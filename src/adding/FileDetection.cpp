/*
 * Fills a Detection from one file or one link, and tidies the link text and page titles that go
 * with links. detectFile() decides by the file name's extension alone and does not read the file.
 * For links, normalizedLink() completes text that lacks a scheme, while detectLink() adds none and
 * returns nothing when webUrl() refuses the text. cleanTitle() works separately, from a page title
 * and the link it belongs to.
 */
#include "ProjectDetector.h"

#include "DetectionText.h"
#include "WebAddress.h"

#include <QDir>
#include <QFileInfo>
#include <QUrl>

#include <algorithm>

namespace ProjectDetector {

namespace {

// Plain substring tests on a link's host.
const QString kClaudeDomain = QStringLiteral("claude.ai");
const QString kChatGPTDomain = QStringLiteral("chatgpt.com");
const QString kOpenAIDomain = QStringLiteral("openai.com");
// Compared for equality, after lower-casing and removing "www.".
const QString kRepositoryDomain = QStringLiteral("github.com");

const QStringList kTitleSeparators = {
    QStringLiteral(" | "),
    QStringLiteral(" \u2013 "),
    QStringLiteral(" \u2014 "),
    QStringLiteral(" - "),
};

// The extension as a path's last component shows it: a leading dot starts a
// hidden name, not an extension.
QString extensionOf(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.mid(dot + 1) : QString();
}

// Must split at the same dot as extensionOf(): "archive.tar.gz" loses only ".gz", and ".env" keeps
// its whole name.
QString withoutExtension(const QString &fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? fileName.left(dot) : fileName;
}

bool holdsWhiteSpace(const QString &text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isSpace(); });
}

// The one gate for links here: normalizedLink() and detectLink() both accept an address only
// through it.
std::optional<QUrl> webUrl(const QString &text)
{
    if (!isWebAddress(text))
        return std::nullopt;
    return QUrl(text, QUrl::StrictMode);
}

// Keeps letters and digits only, so "Stack Overflow" becomes "stackoverflow" and matches the key
// of stackoverflow.com. `siteKey` must already be in lower case and not empty, since every text
// contains an empty one.
bool mentionsSite(const QString &part, const QString &siteKey)
{
    QString reduced;
    for (const QChar c : part.toLower()) {
        if (c.isLetterOrNumber())
            reduced.append(c);
    }
    return reduced.contains(siteKey);
}

// Drops the site's name from one end of a title. With the key "example", "Intro | Docs | Example"
// becomes "Intro | Docs". When both ends or neither mention the site, there is no telling which
// end to drop, so the next separator is tried and in the end the title stays whole.
QString shortenedTitle(const QString &title, const QString &siteKey)
{
    if (siteKey.isEmpty())
        return title;
    for (const QString &separator : kTitleSeparators) {
        QStringList parts = title.split(separator);
        if (parts.size() < 2)
            continue;
        const bool first = mentionsSite(parts.first(), siteKey);
        const bool last = mentionsSite(parts.last(), siteKey);
        if (last && !first) {
            parts.removeLast();
            return parts.join(separator);
        }
        if (first && !last) {
            parts.removeFirst();
            return parts.join(separator);
        }
    }
    return title;
}

} // namespace

Detection detectFile(const QString &path)
{
    // Removes a trailing slash, without which fileName() would be empty for a path such as
    // "/Apps/Notes.app/".
    const QString cleaned = QDir::cleanPath(path);
    const QFileInfo info(cleaned);
    const QString fileName = info.fileName();
    const QString extension = extensionOf(fileName).toLower();
    const QString folder = info.path();

    Detection detection;
    detection.name = prettyName(withoutExtension(fileName));
    detection.projectPath = folder;
    detection.source = source(folder);
    // The only extension launched as a command; what follows opens everything else as a file.
    if (extension == QLatin1String("command")) {
        detection.launch = Detection::Launch::existing({LaunchKind::command, cleaned});
        detection.category = ImletCategory::app;
        detection.origins.insert(QStringLiteral("Starts with"), fileName);
        detection.findings.append(QStringLiteral("Start script: ") + fileName);
        return detection;
    }
    detection.launch = Detection::Launch::existing({LaunchKind::file, cleaned});
    detection.origins.insert(QStringLiteral("Opens"), fileName);
    if (extension == QLatin1String("app")) {
        detection.category = ImletCategory::app;
        detection.findings.append(QStringLiteral("Mac app: ") + fileName);
    } else {
        detection.category = ImletCategory::document;
        detection.findings.append(extension.toUpper() + QStringLiteral(" document"));
    }
    return detection;
}

std::optional<QString> normalizedLink(const QString &text)
{
    QString link = text.trimmed();
    if (link.isEmpty() || holdsWhiteSpace(link))
        return std::nullopt;
    if (!link.contains(QLatin1String("://"))) {
        const qsizetype slash = link.indexOf(QLatin1Char('/'));
        if (slash < 0 || !link.left(slash).contains(QLatin1Char('.')))
            return std::nullopt;
        // Relative paths such as "../a" pass the dot test above, so they are turned away here, as
        // is text with an "@", such as a mail address.
        if (link.contains(QLatin1Char('@')) || link.startsWith(QLatin1Char('/')) || link.startsWith(QLatin1Char('.')))
            return std::nullopt;
        link.prepend(QStringLiteral("https://"));
    }
    if (!webUrl(link))
        return std::nullopt;
    return link;
}

std::optional<Detection> detectLink(const QString &text)
{
    const QString link = text.trimmed();
    const auto url = webUrl(link);
    if (!url)
        return std::nullopt;
    const QString host = url->host();

    Detection detection;
    if (host.contains(kClaudeDomain)) {
        detection.name = QStringLiteral("Claude artifact");
        detection.source = QStringLiteral("Claude");
    } else if (host.contains(kChatGPTDomain) || host.contains(kOpenAIDomain)) {
        detection.name = QStringLiteral("ChatGPT link");
        detection.source = QStringLiteral("ChatGPT");
    } else {
        detection.name = QString(host).remove(QStringLiteral("www."));
        detection.source = QStringLiteral("Other");
    }
    // Opens the trimmed text as it was given, not a form rebuilt from the parsed URL.
    detection.launch = Detection::Launch::existing({LaunchKind::url, link});
    detection.category = ImletCategory::link;
    detection.origins.insert(QStringLiteral("Opens"), host);
    detection.findings.append(QStringLiteral("Link to ") + host);
    return detection;
}

QString cleanTitle(const QString &title, const QString &link)
{
    const QString trimmed = title.trimmed();
    const QUrl url(link.trimmed());
    // An invalid link gives an empty host, hence an empty site key below, and the title is then
    // only trimmed and capped.
    const QString host = url.isValid() ? url.host().toLower().remove(QStringLiteral("www.")) : QString();

    QString result = trimmed;
    bool repository = false;
    // A repository page is named after the repository: the path "/owner/tool/issues/5" gives
    // "tool". With fewer than two path parts the trimmed title stays, and the site's name is not
    // cut from it.
    if (host == kRepositoryDomain) {
        const QStringList components = url.path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
        if (components.size() >= 2 && !components[1].isEmpty()) {
            result = components[1];
            repository = true;
        }
    }
    if (!repository && host != kRepositoryDomain) {
        const QStringList pieces = host.split(QLatin1Char('.'), Qt::SkipEmptyParts);
        QString siteKey;
        // Takes the label before the last one, so "docs.example.com" gives "example"; a
        // single-label host such as "localhost" is its own key.
        if (pieces.size() >= 2)
            siteKey = pieces[pieces.size() - 2].toLower();
        else if (pieces.size() == 1)
            siteKey = pieces.first().toLower();
        result = shortenedTitle(trimmed, siteKey);
    }
    return DetectionText::capped(result, 60, 59);
}

} // namespace ProjectDetector
