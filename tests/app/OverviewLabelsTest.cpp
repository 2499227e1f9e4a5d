/*
 * Checks the short texts that OverviewLabels derives from a project record: what kind of thing it
 * opens, the day it was added and with what, and how long ago it was last opened. A helper builds
 * a record around one launch action, and the two date tests then overwrite just the fields they
 * are about. The labels are compared as literal strings, so a change of wording or of the
 * separator shows up here.
 */
#include "OverviewLabels.h"

#include "Timestamp.h"

#include <gtest/gtest.h>

namespace {

ProjectRecord imlet(LaunchKind kind, const QString &target)
{
    return ProjectRecord(QUuid::createUuid(), QStringLiteral("thing"), QString(), QString(), QString(),
                         LaunchAction{kind, target}, std::nullopt, std::nullopt, false, timestampNow(),
                         timestampNow());
}

TEST(OverviewLabels, KindLabelByWhatTheImletOpens)
{
    struct Row {
        const char *name;
        LaunchKind kind;
        const char *target;
        std::optional<QString> label;
    };
    // The type comes from the last suffix of the file name alone: "/p/backup.tar.gz" gives "GZ
    // file", while the dot in "/p/site.v2/LICENSE" belongs to a folder and gives plain "File".
    // Known types ignore case, and an unlisted suffix is put in capitals.
    const Row rows[] = {
        {"HtmlInAnyCase", LaunchKind::file, "/p/Index.HTM", QStringLiteral("HTML file")},
        {"Pdf", LaunchKind::file, "/p/report.pdf", QStringLiteral("PDF")},
        {"Markdown", LaunchKind::file, "~/notes/README.md", QStringLiteral("Markdown")},
        {"PictureType", LaunchKind::file, "/p/shot.JPEG", QStringLiteral("Image")},
        {"NoExtension", LaunchKind::file, "/p/Makefile", QStringLiteral("File")},
        {"DotFileHasNoExtension", LaunchKind::file, "/p/.bashrc", QStringLiteral("File")},
        {"DotInFolderIsNoExtension", LaunchKind::file, "/p/site.v2/LICENSE", QStringLiteral("File")},
        {"OtherExtensionInCapitals", LaunchKind::file, "/p/data.csv", QStringLiteral("CSV file")},
        {"LastSuffixOnly", LaunchKind::file, "/p/backup.tar.gz", QStringLiteral("GZ file")},
        {"LinkHostWithoutWww", LaunchKind::url, "https://www.Example.org/docs", QStringLiteral("Link · Example.org")},
        {"LinkWithoutHost", LaunchKind::url, "not a link", QStringLiteral("Link · web")},
        {"Folder", LaunchKind::folder, "/p", QStringLiteral("Folder")},
        {"StartScriptHasNone", LaunchKind::command, "/p/Start.command", std::nullopt},
        {"NothingHasNone", LaunchKind::none, "", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(OverviewLabels::kindLabel(imlet(row.kind, QString::fromUtf8(row.target))), row.label);
    }
}

TEST(OverviewLabels, AddedShowsTheDayAndWhatItWasMadeWith)
{
    ProjectRecord record = imlet(LaunchKind::folder, QStringLiteral("/p"));
    // Midday, so the local day is the same in every time zone near UTC.
    record.createdAt = QStringLiteral("2025-03-14T12:00:00.000Z");
    record.source = QStringLiteral("Claude Code");
    EXPECT_EQ(OverviewLabels::addedLabel(record), "Mar 14 · Claude Code");
    // Spaces count as no source, so the separator has to go as well and only the day is left.
    record.source = QStringLiteral("   ");
    EXPECT_EQ(OverviewLabels::addedLabel(record), "Mar 14") << "a blank source adds nothing";
    record.createdAt = QStringLiteral("2025-03-14T12:00:00Z");
    EXPECT_EQ(OverviewLabels::addedLabel(record), "—") << "a date without its fraction does not parse";
}

TEST(OverviewLabels, LastOpenedIsNeverTodayOrHowLongAgo)
{
    // One clock reading serves as both the opening time and the moment of asking, so "Today"
    // cannot fail because midnight passes between two readings.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    ProjectRecord record = imlet(LaunchKind::folder, QStringLiteral("/p"));
    EXPECT_EQ(OverviewLabels::lastOpenedLabel(record, now), "Never");
    record.lastOpenedAt = QStringLiteral("yesterday-ish");
    EXPECT_EQ(OverviewLabels::lastOpenedLabel(record, now), "Never") << "an unreadable date";
    record.lastOpenedAt = timestampFormatter().string(now);
    EXPECT_EQ(OverviewLabels::lastOpenedLabel(record, now), "Today");
    record.lastOpenedAt = timestampFormatter().string(now.addDays(-3));
    EXPECT_EQ(OverviewLabels::lastOpenedLabel(record, now), "3 days ago");
}

}
