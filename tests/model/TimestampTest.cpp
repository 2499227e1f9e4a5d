/*
 * Covers the one timestamp form used for storage, UTC with exactly three millisecond digits and a
 * Z, together with the stricter whole-second form. Formatting accepts a date in any offset, while
 * parsing accepts nothing but the exact form and always yields UTC. Later tests build on that:
 * texts survive a round trip, sort as their dates do, and never read as earlier than
 * distantPast().
 */
#include "Timestamp.h"

#include <QDateTime>
#include <QTimeZone>

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Keeps the expected dates explicitly in UTC, so the results do not depend on the machine's time
// zone.
QDateTime utc(int y, int mo, int d, int h, int mi, int s, int ms)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

// One date and the exact text it must be written as; the name doubles as the GoogleTest case name.
struct FormatRow {
    const char *name;
    QDateTime date;
    const char *text;
};

// Makes a failing case print its name rather than the bytes of the row.
void PrintTo(const FormatRow &row, std::ostream *os)
{
    *os << row.name;
}

class TimestampFormat : public ::testing::TestWithParam<FormatRow>
{
};

TEST_P(TimestampFormat, WritesTheInternetFormInUtcWithMilliseconds)
{
    EXPECT_EQ(timestampFormatter().string(GetParam().date), QString::fromUtf8(GetParam().text));
}

// Offset dates are converted, not relabelled: 11:26:53 at +02:00 is written as 09:26:53Z. Half
// past midnight on 1 January at +01:00 moves back into the previous year. Milliseconds are padded,
// so 7 becomes 007.
INSTANTIATE_TEST_SUITE_P(
    Timestamp, TimestampFormat,
    ::testing::Values(
        FormatRow{"utc_date", utc(2025, 3, 14, 9, 26, 53, 589), "2025-03-14T09:26:53.589Z"},
        FormatRow{"whole_second_keeps_three_zeros", utc(2025, 3, 14, 9, 26, 53, 0), "2025-03-14T09:26:53.000Z"},
        FormatRow{"one_millisecond_is_padded", utc(2025, 1, 2, 3, 4, 5, 7), "2025-01-02T03:04:05.007Z"},
        FormatRow{"offset_date_is_moved_to_utc",
                  QDateTime(QDate(2025, 3, 14), QTime(11, 26, 53, 589), QTimeZone(2 * 3600)),
                  "2025-03-14T09:26:53.589Z"},
        FormatRow{"offset_date_crossing_midnight",
                  QDateTime(QDate(2025, 1, 1), QTime(0, 30, 0, 0), QTimeZone(3600)), "2024-12-31T23:30:00.000Z"},
        FormatRow{"last_millisecond_of_a_year", utc(1999, 12, 31, 23, 59, 59, 999), "1999-12-31T23:59:59.999Z"}),
    [](const auto &info) { return std::string(info.param.name); });

struct ParseRow {
    const char *name;
    const char *text;
    // Absent when the text must be refused.
    std::optional<QDateTime> date;
};

void PrintTo(const ParseRow &row, std::ostream *os)
{
    *os << row.name;
}

// Rows given to this fixture run only against the formatter; the whole-second reader has its own
// fixture.
class TimestampParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(TimestampParse, ReadsOnlyItsOwnForm)
{
    const auto parsed = timestampFormatter().date(QString::fromUtf8(GetParam().text));
    // The yes-or-no check must agree with the parser on every row, because callers may ask reads()
    // and then rely on date() having a value.
    EXPECT_EQ(timestampFormatter().reads(QString::fromUtf8(GetParam().text)), GetParam().date.has_value());
    // Must be an ASSERT: with a mismatch, the dereference of the expected date below would be
    // undefined.
    ASSERT_EQ(parsed.has_value(), GetParam().date.has_value());
    if (parsed) {
        EXPECT_EQ(*parsed, *GetParam().date);
        // QDateTime equality compares instants, so a result in local time would pass the line
        // above; this checks the time specification itself.
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    }
}

// Refusals fall into three groups: a different shape, such as another fraction length, an offset
// or a lower-case letter; an impossible value, such as 30 February, hour 24 or second 60; and
// characters a lenient number reader might accept, such as a sign or an Arabic-Indic digit. Year
// one is the earliest accepted, as year zero is refused.
INSTANTIATE_TEST_SUITE_P(
    Timestamp, TimestampParse,
    ::testing::Values(
        ParseRow{"own_form", "2025-03-14T09:26:53.589Z", utc(2025, 3, 14, 9, 26, 53, 589)},
        ParseRow{"zero_fraction", "2025-03-14T09:26:53.000Z", utc(2025, 3, 14, 9, 26, 53, 0)},
        ParseRow{"leap_day", "2024-02-29T23:59:59.999Z", utc(2024, 2, 29, 23, 59, 59, 999)},
        ParseRow{"year_one", "0001-01-01T00:00:00.000Z", utc(1, 1, 1, 0, 0, 0, 0)},
        ParseRow{"without_fraction", "2025-03-14T09:26:53Z", std::nullopt},
        ParseRow{"one_fraction_digit", "2025-03-14T09:26:53.5Z", std::nullopt},
        ParseRow{"six_fraction_digits", "2025-03-14T09:26:53.589000Z", std::nullopt},
        ParseRow{"comma_fraction", "2025-03-14T09:26:53,589Z", std::nullopt},
        ParseRow{"offset_instead_of_z", "2025-03-14T09:26:53.589+00:00", std::nullopt},
        ParseRow{"no_zone", "2025-03-14T09:26:53.589", std::nullopt},
        ParseRow{"lower_case_z", "2025-03-14T09:26:53.589z", std::nullopt},
        ParseRow{"lower_case_t", "2025-03-14t09:26:53.589Z", std::nullopt},
        ParseRow{"space_for_t", "2025-03-14 09:26:53.589Z", std::nullopt},
        ParseRow{"date_only", "2025-03-14", std::nullopt},
        ParseRow{"basic_form_without_dashes", "20250314T092653.589Z", std::nullopt},
        ParseRow{"leading_space", " 2025-03-14T09:26:53.589Z", std::nullopt},
        ParseRow{"trailing_text", "2025-03-14T09:26:53.589Z ", std::nullopt},
        ParseRow{"month_thirteen", "2025-13-14T09:26:53.589Z", std::nullopt},
        ParseRow{"february_thirtieth", "2025-02-30T09:26:53.589Z", std::nullopt},
        ParseRow{"no_leap_day_in_2025", "2025-02-29T09:26:53.589Z", std::nullopt},
        ParseRow{"hour_twenty_four", "2025-03-14T24:00:00.000Z", std::nullopt},
        ParseRow{"minute_sixty", "2025-03-14T09:60:53.589Z", std::nullopt},
        ParseRow{"leap_second", "2016-12-31T23:59:60.000Z", std::nullopt},
        ParseRow{"year_zero", "0000-01-01T00:00:00.000Z", std::nullopt},
        ParseRow{"sign_in_a_field", "2025-+3-14T09:26:53.589Z", std::nullopt},
        ParseRow{"arabic_indic_digit", "2025-03-1\u0664T09:26:53.589Z", std::nullopt},
        ParseRow{"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

// A separate fixture is needed although the row type is the same, because each instantiated row
// runs against every TEST_P of its fixture and the two readers disagree on fractions.
class WholeSecondParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(WholeSecondParse, ReadsOnlyWholeSecondsInUtc)
{
    const auto parsed = wholeSecondDate(QString::fromUtf8(GetParam().text));
    // Ends the case on a mismatch, so both optionals hold a value when they are dereferenced
    // below.
    ASSERT_EQ(parsed.has_value(), GetParam().date.has_value());
    if (parsed) {
        EXPECT_EQ(*parsed, *GetParam().date);
        EXPECT_EQ(parsed->timeSpec(), Qt::UTC);
    }
}

// The reverse of the formatter's rule: a fraction is refused even when it is .000, so no text is
// read by both. Impossible dates and times are refused here too.
INSTANTIATE_TEST_SUITE_P(
    Timestamp, WholeSecondParse,
    ::testing::Values(
        ParseRow{"own_form", "2025-03-14T09:26:53Z", utc(2025, 3, 14, 9, 26, 53, 0)},
        ParseRow{"leap_day", "2024-02-29T23:59:59Z", utc(2024, 2, 29, 23, 59, 59, 0)},
        ParseRow{"with_fraction", "2025-03-14T09:26:53.589Z", std::nullopt},
        ParseRow{"with_zero_fraction", "2025-03-14T09:26:53.000Z", std::nullopt},
        ParseRow{"no_zone", "2025-03-14T09:26:53", std::nullopt},
        ParseRow{"offset_instead_of_z", "2025-03-14T09:26:53+00:00", std::nullopt},
        ParseRow{"lower_case_z", "2025-03-14T09:26:53z", std::nullopt},
        ParseRow{"february_thirtieth", "2025-02-30T09:26:53Z", std::nullopt},
        ParseRow{"hour_twenty_four", "2025-03-14T24:00:00Z", std::nullopt},
        ParseRow{"leap_second", "2016-12-31T23:59:60Z", std::nullopt},
        ParseRow{"arabic_indic_digit", "2025-03-1\u0664T09:26:53Z", std::nullopt},
        ParseRow{"trailing_space", "2025-03-14T09:26:53Z ", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(Timestamp, TextsRoundTripThroughTheFormatter)
{
    // The epoch and the last millisecond of year 9999 check that padding and the largest
    // four-digit year survive the trip.
    for (const char *text : {"2025-03-14T09:26:53.589Z", "1970-01-01T00:00:00.000Z", "9999-12-31T23:59:59.999Z"}) {
        const auto date = timestampFormatter().date(QString::fromUtf8(text));
        ASSERT_TRUE(date) << text;
        EXPECT_EQ(timestampFormatter().string(*date), QString::fromUtf8(text));
    }
}

TEST(Timestamp, TheSharedFormatterIsOneObject)
{
    // Compares addresses, so an accessor returning a reference to a new object on each call would
    // fail.
    EXPECT_EQ(&timestampFormatter(), &timestampFormatter());
}

TEST(Timestamp, NowIsTheFormattersTextOfThePresentMoment)
{
    // The clock is read on both sides of the call, each reading widened by a millisecond, because
    // the text holds whole milliseconds only.
    const QDateTime before = QDateTime::currentDateTimeUtc().addMSecs(-1);
    const QString text = timestampNow();
    const QDateTime after = QDateTime::currentDateTimeUtc().addMSecs(1);

    const auto parsed = timestampFormatter().date(text);
    ASSERT_TRUE(parsed) << text.toStdString();
    // Ten characters of date, the T, twelve of time with milliseconds, and the Z make 24.
    EXPECT_EQ(text.size(), 24);
    EXPECT_TRUE(text.endsWith(QLatin1Char('Z')));
    // Takes off a second millisecond, so the lower bound is two below the first clock reading.
    EXPECT_GE(*parsed, before.addMSecs(-1));
    EXPECT_LE(*parsed, after);
}

TEST(Timestamp, DistantPastIsTheFirstOfJanuaryOfYearOneInUtc)
{
    EXPECT_EQ(distantPast(), utc(1, 1, 1, 0, 0, 0, 0));
    // Checked separately because equality of dates ignores how the time is specified.
    EXPECT_EQ(distantPast().timeSpec(), Qt::UTC);
}

// This is what makes distantPast() usable as a fallback: an entry with an unreadable date can
// never sort after a readable one.
TEST(Timestamp, DistantPastIsNoLaterThanAnyReadableText)
{
    // The first text is the distant past itself, hence the comparison by at most; the second is
    // one millisecond later.
    for (const char *text : {"0001-01-01T00:00:00.000Z", "0001-01-01T00:00:00.001Z", "1970-01-01T00:00:00.000Z",
                             "2025-03-14T09:26:53.589Z"}) {
        const auto date = timestampFormatter().date(QString::fromUtf8(text));
        ASSERT_TRUE(date) << text;
        EXPECT_LE(distantPast(), *date) << text;
    }
}

// Fixed widths, leading zeros and a single zone let plain string comparison stand in for parsing.
// Any change to the form that breaks one of these breaks sorting by text.
TEST(Timestamp, TextsItReadsSortAsTheirDates)
{
    // Every field of the form in turn, and the distant past's own text.
    const QStringList texts{u"2025-03-14T09:26:53.589Z"_qs, u"0001-01-01T00:00:00.000Z"_qs,
                            u"2025-03-14T09:26:53.590Z"_qs, u"2025-03-14T09:26:54.000Z"_qs,
                            u"2025-03-14T09:27:00.000Z"_qs, u"2025-03-14T10:00:00.000Z"_qs,
                            u"2025-03-15T00:00:00.000Z"_qs, u"2025-04-01T00:00:00.000Z"_qs,
                            u"2026-01-01T00:00:00.000Z"_qs, u"9999-12-31T23:59:59.999Z"_qs,
                            timestampFormatter().string(distantPast())};
    // Compares all 121 ordered pairs, including each text with itself and the two equal
    // distant-past texts, where neither side may be less.
    for (const QString &a : texts) {
        for (const QString &b : texts) {
            // Both texts must be readable before the next line dereferences the parsed dates.
            ASSERT_TRUE(timestampFormatter().reads(a) && timestampFormatter().reads(b));
            EXPECT_EQ(a < b, *timestampFormatter().date(a) < *timestampFormatter().date(b)) << a.toStdString() << " "
                                                                                            << b.toStdString();
        }
    }
}

}
