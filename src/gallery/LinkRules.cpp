/*
 * Judges from the address and an optional status alone, without any network access, whether a page
 * is private. The status and host tests come first; the last test cuts host and path into
 * fragments and compares each with a word list.
 */
#include "LinkRules.h"

#include <QStringList>

#include <array>

namespace {

constexpr std::array kSignInHosts = {
    "claude.ai", "chatgpt.com", "chat.openai.com", "docs.google.com", "drive.google.com", "notion.so",
};

constexpr std::array kSignInWords = {
    "login", "log-in", "signin", "sign-in", "sign_in", "auth", "accounts", "sso",
};

bool isFragmentCharacter(char32_t c)
{
    return QChar::isLetterOrNumber(c) || c == U'-' || c == U'_';
}

} // namespace

bool isSignInHost(const QUrl &url)
{
    const QString host = url.host().toLower();
    for (const char *signInHost : kSignInHosts) {
        const QLatin1String name(signInHost);
        if (host == name || host.endsWith(QLatin1Char('.') + name))
            return true;
    }
    return false;
}

bool looksLikeSignInWall(const QUrl &url, std::optional<int> status)
{
    if (status && (*status == 401 || *status == 403))
        return true;
    if (isSignInHost(url))
        return true;

    // The query is left out, so "/page?next=login" is no match.
    QStringList words{url.host().toLower()};
    words += url.path().toLower().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    // Only whole fragments count: "blogin-tips" must not look like "login",
    // while hyphens and underscores stay inside a fragment so "sign-in" can.
    for (const QString &word : words) {
        QString fragment;
        const auto check = [&fragment] {
            for (const char *signInWord : kSignInWords) {
                if (fragment == QLatin1String(signInWord))
                    return true;
            }
            return false;
        };
        for (const char32_t c : word.toUcs4()) {
            if (isFragmentCharacter(c)) {
                fragment += QString::fromUcs4(&c, 1);
                continue;
            }
            if (check())
                return true;
            fragment.clear();
        }
        // The last fragment has no separator after it, so a path such as "/login" is caught only
        // here.
        if (check())
            return true;
    }
    return false;
}
