/*
 * Checks the rules for things that are not project folders: single files, typed or pasted links,
 * and the titles of web pages. File rules look at the path and its surroundings, so the tests pass
 * paths that were not created on disk. Link tests go from raw text to a normalized link, then to a
 * full detection, and finally to the name taken from a page title. An empty optional stands for
 * text that is not accepted as a link.
 */
#include "ProjectDetector.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(FileDetection, SingleFiles)
{
    // What differs from row to row; the fields that should be the same for every file are checked
    // in the loop with fixed values.
    struct Row {
        const char *file;
        LaunchKind kind;
        ImletCategory category;
        const char *name;
        const char *origin;
        const char *finding;
    };
    // The name drops the last suffix, turns underscores into blanks and capitalizes words:
    // my_notes.tar.gz becomes "My Notes.tar", and its finding uses just the last suffix, in
    // capitals. A .command file is run, so its origin is "Starts with", while the others are
    // opened.
    const Row rows[] = {
        {"Start.command", LaunchKind::command, ImletCategory::app, "Start", "Starts with", "Start script: Start.command"},
        {"Timer.app", LaunchKind::file, ImletCategory::app, "Timer", "Opens", "Mac app: Timer.app"},
        {"report.PDF", LaunchKind::file, ImletCategory::document, "Report", "Opens", "PDF document"},
        {"my_notes.tar.gz", LaunchKind::file, ImletCategory::document, "My Notes.tar", "Opens", "GZ document"},
    };
    QTemporaryDir dir;
    // This folder beside the files is what makes the source "Codex" for every row.
    QDir().mkpath(dir.path() + QStringLiteral("/.codex"));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        // The file need not exist: a path is all the rules look at.
        const QString path = dir.path() + QLatin1Char('/') + QString::fromUtf8(row.file);
        const Detection d = ProjectDetector::detect(path);
        // The launch target is the path exactly as it was passed in, while the shown name is the
        // tidied one.
        EXPECT_EQ(d.launch, Detection::Launch::existing({row.kind, path}));
        EXPECT_EQ(d.category, row.category);
        EXPECT_EQ(d.name, QString::fromUtf8(row.name));
        // A single file has no project of its own, so the folder that holds it is used.
        EXPECT_EQ(d.projectPath, dir.path());
        EXPECT_EQ(d.source, QStringLiteral("Codex"));
        EXPECT_EQ(d.origins, (QMap<QString, QString>{{row.origin, row.file}}));
        EXPECT_EQ(d.findings, QStringList{QString::fromUtf8(row.finding)});
        EXPECT_TRUE(d.summary.isEmpty());
        // These are optionals, so the line fails as soon as one of them holds a value.
        EXPECT_FALSE(d.iconPath || d.expectedAddress || d.framework || d.gitBranch);
    }
}

TEST(FileDetection, TypedLinks)
{
    const std::pair<const char *, std::optional<QString>> rows[] = {
        {"example.com/app", QStringLiteral("https://example.com/app")},
        {"example.com/", QStringLiteral("https://example.com/")},
        {"  HTTPS://Example.COM/Path?Q=1#F \n", QStringLiteral("HTTPS://Example.COM/Path?Q=1#F")},
        {"example.com", std::nullopt},
        {"readme.md", std::nullopt},
        {"example.com/a b", std::nullopt},
        {"./site.com/x", std::nullopt},
        {"/srv/site.com/x", std::nullopt},
        {"me@example.com/x", std::nullopt},
        {"ftp://example.com/x", std::nullopt},
        {"https:///path", std::nullopt},
        {"localhost/x", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto &[text, expected] : rows)
        EXPECT_EQ(ProjectDetector::normalizedLink(QString::fromUtf8(text)), expected) << text;
}

TEST(FileDetection, LinkSources)
{
    // The host picks both the name and the source, so the path of the link does not show up in
    // either.
    const auto claude = ProjectDetector::detectLink(QStringLiteral("https://claude.ai/public/artifacts/abc"));
    ASSERT_TRUE(claude);
    EXPECT_EQ(claude->name, QStringLiteral("Claude artifact"));
    EXPECT_EQ(claude->source, QStringLiteral("Claude"));
    EXPECT_EQ(claude->category, ImletCategory::link);
    EXPECT_EQ(claude->findings, QStringList{QStringLiteral("Link to claude.ai")});

    const auto chat = ProjectDetector::detectLink(QStringLiteral("https://chatgpt.com/share/1"));
    ASSERT_TRUE(chat);
    EXPECT_EQ(chat->name, QStringLiteral("ChatGPT link"));
    EXPECT_EQ(chat->source, QStringLiteral("ChatGPT"));

    // Text with a scheme other than a web one is refused here as well, so such a link never
    // becomes something to launch.
    EXPECT_FALSE(ProjectDetector::detectLink(QStringLiteral("file:///etc/passwd")));
    EXPECT_FALSE(ProjectDetector::detectLink(QStringLiteral("javascript:alert(1)")));
    EXPECT_FALSE(ProjectDetector::detectLink(QStringLiteral("not a link")));
}

TEST(FileDetection, PageTitles)
{
    struct Row {
        const char *title;
        const char *link;
        const char *expected;
    };
    // A part of the title that names the site is dropped, at either end: "Shop - Pricing" on
    // shop.com gives "Pricing", and "A | B | Shop" keeps its inner separator. A title made of the
    // same part twice stays whole. For a repository link the last part of its path replaces the
    // title, but the bare github.com page keeps its own. Without a valid link there is no site to
    // compare with, so the title is unchanged.
    const Row rows[] = {
        {"Pricing | Shop", "https://www.shop.com/pricing", "Pricing"},
        {"Shop - Pricing", "https://shop.com/", "Pricing"},
        {"Shop Docs \u2013 Shop Docs", "https://shop.com/", "Shop Docs \u2013 Shop Docs"},
        {"My App", "https://shop.com/", "My App"},
        {"Pricing | shop-front", "https://shop.com/", "Pricing"},
        {"A | B | Shop", "https://shop.com/", "A | B"},
        {"  Anything  ", "https://github.com/owner/repo-name", "repo-name"},
        {"GitHub: Let's build from here | GitHub", "https://github.com/", "GitHub: Let's build from here | GitHub"},
        {"Pricing | Shop", "not a link", "Pricing | Shop"},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ProjectDetector::cleanTitle(QString::fromUtf8(row.title), QString::fromUtf8(row.link)),
                  QString::fromUtf8(row.expected))
            << row.title;

    // This is 40 + 1 + 34 = 75 characters. The result keeps 59 and adds the ellipsis, 60 in total,
    // and the cut may fall inside a word.
    const QString longTitle = QString(40, QLatin1Char('a')) + QLatin1Char(' ') + QString(34, QLatin1Char('b'));
    EXPECT_EQ(ProjectDetector::cleanTitle(longTitle, QStringLiteral("https://x.com/")),
              longTitle.left(59) + QStringLiteral("…"));
    // A cut counts what a reader sees as one character.
    const QString flags = QString(30, QLatin1Char('x')) + QString::fromUtf8("\xf0\x9f\x87\xa9\xf0\x9f\x87\xaa").repeated(31);
    const QString cut = ProjectDetector::cleanTitle(flags, QStringLiteral("https://x.com/"));
    // The text has 30 + 31 = 61 visible characters. The first 59 stay, which are 30 letters and 29
    // flags. A flag takes four UTF-16 units, so that is 30 + 29 * 4 = 146 units; cutting at 59
    // units would end inside a flag.
    EXPECT_EQ(cut, flags.left(30 + 29 * 4) + QStringLiteral("…"));
}

} // namespace
