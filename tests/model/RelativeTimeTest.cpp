/*
 * Feeds relativeTimeText pairs of instants and compares the English phrase it returns. The table
 * test holds "now" fixed and shifts the other instant by a signed number of seconds, so each row
 * pins one side of a unit boundary. The second test keeps the distance and changes only the UTC
 * offset of one argument.
 */
#include "RelativeTime.h"

#include <gtest/gtest.h>

namespace {

struct RelativeRow {
    const char *name;
    // The test subtracts this from now, so 59 gives an instant 59 seconds back and -30 gives one
    // 30 seconds ahead.
    qint64 secondsAgo; // negative: in the future
    const char *text;
};

constexpr qint64 kMinute = 60;
constexpr qint64 kHour = 3600;
constexpr qint64 kDay = 86400;

TEST(RelativeTime, NamesTheDistanceInWholeUnits)
{
    // Units round down: 119 seconds is 1 minute and 29 days is 4 weeks. Months are not simply days
    // divided by 30, since 360 / 30 would give 12 while the text must stay at 11 months until day
    // 365.
    const RelativeRow rows[] = {
        {"the same moment", 0, "now"},
        {"under a minute", 59, "now"},
        {"a minute is singular", kMinute, "1 minute ago"},
        {"minutes round down", 2 * kMinute - 1, "1 minute ago"},
        {"last minute of the hour", kHour - 1, "59 minutes ago"},
        {"one hour", kHour, "1 hour ago"},
        {"hours are plural", 3 * kHour + 59 * kMinute, "3 hours ago"},
        {"a day less a second", kDay - 1, "23 hours ago"},
        {"one day is yesterday", kDay, "yesterday"},
        {"almost two days is still yesterday", 2 * kDay - 1, "yesterday"},
        {"days", 2 * kDay, "2 days ago"},
        {"six days", 6 * kDay + 23 * kHour, "6 days ago"},
        {"a week is last week", 7 * kDay, "last week"},
        {"thirteen days is last week", 13 * kDay, "last week"},
        {"weeks", 14 * kDay, "2 weeks ago"},
        {"four weeks", 29 * kDay, "4 weeks ago"},
        {"thirty days is last month", 30 * kDay, "last month"},
        {"two months", 62 * kDay, "2 months ago"},
        {"short of a year stays in months", 364 * kDay, "11 months ago"},
        {"360 days is not twelve months", 360 * kDay, "11 months ago"},
        {"a year is last year", 365 * kDay, "last year"},
        {"almost two years is last year", 729 * kDay, "last year"},
        {"years", 3 * 365 * kDay, "3 years ago"},
        {"the future under a minute", -30, "now"},
        {"in minutes", -5 * kMinute, "in 5 minutes"},
        {"in one hour", -kHour, "in 1 hour"},
        {"a day ahead is tomorrow", -kDay, "tomorrow"},
        {"a week ahead is next week", -7 * kDay, "next week"},
        {"a month ahead", -30 * kDay, "next month"},
        {"a year ahead", -365 * kDay, "next year"},
        {"years ahead", -2 * 365 * kDay, "in 2 years"},
    };
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);
    for (const RelativeRow &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(relativeTimeText(now.addSecs(-row.secondsAgo), now).toStdString(), std::string(row.text));
    }
}

TEST(RelativeTime, TimeZonesDoNotMatter)
{
    const QDateTime now(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);
    // Only the representation moves: 07:00 UTC becomes 16:00 at +09:00. Comparing the clock
    // readings would put it seven hours ahead instead of two hours back.
    const QDateTime twoHoursEarlierInTokyo = now.addSecs(-2 * kHour).toOffsetFromUtc(9 * kHour);
    EXPECT_EQ(relativeTimeText(twoHoursEarlierInTokyo, now).toStdString(), "2 hours ago");
}

}
