#pragma once

#include <QHash>
#include <QString>
#include <QStringList>
#include <QUrl>

#include <optional>

// What a web page announces about itself, read from its HTML text without
// building a document: the "meta" and "link" tags and the title element.
struct LinkMeta {
    std::optional<QString> title;
    std::optional<QString> description;
    // Absolute http(s) addresses only.
    std::optional<QUrl> image;
    std::optional<QUrl> icon;

    bool operator==(const LinkMeta &) const = default;

    // `baseURL` is the address the page was finally served from; relative
    // addresses resolve against it. Never fails: a text without usable tags
    // gives only the site's "/favicon.ico" as icon.
    static LinkMeta parse(const QString &html, const QUrl &baseURL);
};

// Every opening tag called `name` (in any letter case), whole, in document
// order. A tag ends at its first ">", also one inside a quoted value.
QStringList htmlTags(const QString &name, const QString &text);

// The quoted attributes of one tag, names in lower case; the first of a name
// wins. Values without quotes are not recognised.
QHash<QString, QString> htmlAttributes(const QString &tag);

// Decodes the six entities pages use in titles and addresses; no others.
QString decodeHTMLEntities(const QString &text);

// The decoded, white-space-collapsed text of the first title element, when it
// has any.
std::optional<QString> htmlTitle(const QString &html);

// The words of `text` joined by single spaces.
QString collapsingWhitespace(const QString &text);

// `text` as an absolute http or https address, resolved against `base`.
std::optional<QUrl> webURL(const QString &text, const QUrl &base);
