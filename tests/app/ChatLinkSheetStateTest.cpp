/*
 * Checks two pieces of the sheet for adding a chat link: the label made from a date and a given
 * present moment, and whether the typed text is enough to add. The label is compared in US English
 * and German; the state is driven through setLink and read back through canAdd and add.
 */
#include "ChatLinkSheetState.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace {

// Qt's recent locale data puts a narrow no-break space before "PM".
QString plainSpaces(QString text)
{
    // Both U+202F and U+00A0 become plain spaces, so the expected strings hold whichever of the
    // two the locale data uses.
    return text.replace(QChar(0x202F), QLatin1Char(' ')).replace(QChar(0x00A0), QLatin1Char(' '));
}

TEST(SessionDateLabel, SaysTodayYesterdayOrMonthDayAndTimeInTheLocalesOrder)
{
    const QTimeZone berlin("Europe/Berlin");
    // Passing in a fixed present moment keeps the labels independent of the clock. Berlin is at
    // UTC+1 on this date, which is how 23:30 UTC becomes 00:30 the next day.
    const QDateTime now(QDate(2026, 3, 5), QTime(15, 41), berlin);
    auto at = [&](int y, int m, int d, int h, int min) { return QDateTime(QDate(y, m, d), QTime(h, min), berlin); };
    struct Row {
        const char *what;
        QDateTime date;
        QString us;
        QString german;
    };
    const Row rows[] = {
        {"a few minutes after midnight", at(2026, 3, 5, 0, 4), "Today, 12:04 AM", "Today, 00:04"},
        {"the evening before", at(2026, 3, 4, 23, 30), "Yesterday, 11:30 PM", "Yesterday, 23:30"},
        // The stored dates are UTC: 23:30 UTC on the 4th is already the 5th here.
        {"late in UTC, early here", QDateTime(QDate(2026, 3, 4), QTime(23, 30), QTimeZone::utc()), "Today, 12:30 AM",
         "Today, 00:30"},
        {"two days ago", at(2026, 3, 3, 9, 5), "Mar 3, 9:05 AM", "3. März, 09:05"},
        {"last year, without the year", at(2025, 3, 5, 15, 41), "Mar 5, 3:41 PM", "5. März, 15:41"},
        {"an abbreviated month with a dot", at(2025, 1, 12, 8, 0), "Jan 12, 8:00 AM", "12. Jan., 08:00"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(plainSpaces(sessionDateLabel(row.date, now, QLocale(QStringLiteral("en_US")))), row.us);
        EXPECT_EQ(plainSpaces(sessionDateLabel(row.date, now, QLocale(QStringLiteral("de_DE")))), row.german);
    }
}

TEST(ChatLinkSheetState, AddWaitsForMoreThanSpacesAndTabs)
{
    // One state serves the rows in turn, so setLink must replace the earlier text and its answer:
    // the third row turns canAdd on after two refusals.
    ChatLinkSheetState state;
    struct Row {
        const char *what;
        QString link;
        bool canAdd;
    };
    const Row rows[] = {
        {"nothing typed", "", false},
        {"only spaces and tabs", " \t  ", false},
        {"a link among spaces", "  https://claude.ai/chat/1 ", true},
        {"any other text", "x", true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        state.setLink(row.link);
        EXPECT_EQ(state.canAdd(), row.canAdd);
        // Without a store nothing is attached, and the sheet stays.
        EXPECT_FALSE(state.add());
    }
}

}
