#include "ControlText.h"

#include <QUrl>

#include <gtest/gtest.h>

namespace {

TEST(ControlTextTest, LinkDisplayTextShowsTheHostAndWhetherThereIsMore)
{
    struct Row {
        const char *catches;
        const char *address;
        QString shown;
    };
    const Row rows[] = {
        {"front page without a path", "https://example.com", QStringLiteral("example.com")},
        {"front page with a slash", "https://example.com/", QStringLiteral("example.com")},
        {"deeper page", "https://example.com/docs/start", QStringLiteral("example.com/…")},
        {"www dropped", "https://www.example.com/", QStringLiteral("example.com")},
        {"capitalised www dropped", "https://WWW.Example.com/a", QStringLiteral("example.com/…")},
        {"www only as a prefix", "https://mywww.example.com", QStringLiteral("mywww.example.com")},
        {"a query is no path", "https://example.com/?q=1", QStringLiteral("example.com")},
        {"port is not part of the host", "http://localhost:5173/", QStringLiteral("localhost")},
        {"no host, no path", "about:", QStringLiteral("about:")},
        {"no host but a path", "mailto:someone@example.com", QStringLiteral("mailto:someone@example.com/…")},
        // Outside the domains known to refuse look-alike letters, a host
        // keeps its ASCII form, so it cannot pass for another.
        {"look-alike letters not shown as such", "https://bücher.example/", QStringLiteral("xn--bcher-kva.example")},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(linkDisplayText(QUrl(QString::fromUtf8(row.address))), row.shown) << row.catches;
        EXPECT_EQ(ControlText::linkDisplayText(QString::fromUtf8(row.address)), row.shown) << row.catches;
    }
    // What does not parse as an address is shown as it is.
    EXPECT_EQ(ControlText::linkDisplayText(QStringLiteral("http://exa mple.com")), QStringLiteral("http://exa mple.com"));
}

TEST(ControlTextTest, MiddleTruncationKeepsBothEnds)
{
    const QString thirtyOne = QStringLiteral("abcdefghijklmnopqrstuvwxyz01234");
    struct Row {
        const char *catches;
        QString text;
        int limit;
        QString result;
    };
    const Row rows[] = {
        {"shorter text unchanged", QStringLiteral("notes.md"), 30, QStringLiteral("notes.md")},
        {"exactly the limit unchanged", thirtyOne.left(30), 30, thirtyOne.left(30)},
        {"one over: 15, ellipsis, 14", thirtyOne, 30, QStringLiteral("abcdefghijklmno…rstuvwxyz01234")},
        {"odd limit splits evenly", QStringLiteral("abcdefghij"), 5, QStringLiteral("ab…ij")},
        {"even limit gives the front one more", QStringLiteral("abcdefghij"), 6, QStringLiteral("abc…ij")},
        {"limit of one is the ellipsis", QStringLiteral("abc"), 1, QStringLiteral("…")},
        {"limit of two keeps the first", QStringLiteral("abc"), 2, QStringLiteral("a…")},
        {"empty text", QString(), 4, QString()},
        // An emoji with a skin tone is one character of four UTF-16 units,
        // and a flag one of two code points; neither may be cut apart.
        {"grapheme clusters counted as one", QStringLiteral("👍🏽👍🏽👍🏽🇩🇪🇩🇪🇩🇪"), 5,
         QStringLiteral("👍🏽👍🏽…🇩🇪🇩🇪")},
        {"clusters that fit unchanged", QStringLiteral("👍🏽🇩🇪e\u0301"), 3, QStringLiteral("👍🏽🇩🇪e\u0301")},
    };
    for (const Row &row : rows) {
        const QString result = middleTruncated(row.text, row.limit);
        EXPECT_EQ(result, row.result) << row.catches;
    }
}

TEST(ControlTextTest, SplitButtonHelpNamesTheButtonWhenItShowsOnlyItsIcon)
{
    struct Row {
        const char *catches;
        bool iconOnly;
        QString help;
        QString shown;
    };
    const Row rows[] = {
        {"with its title the help alone", false, QStringLiteral("Open the file"), QStringLiteral("Open the file")},
        {"with its title and no help nothing", false, QString(), QString()},
        {"icon only: title and help", true, QStringLiteral("Open the file"), QStringLiteral("Editor: Open the file")},
        {"icon only without help: the title", true, QString(), QStringLiteral("Editor")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ControlText::splitButtonHelp(QStringLiteral("Editor"), row.help, row.iconOnly), row.shown)
            << row.catches;
}

}
