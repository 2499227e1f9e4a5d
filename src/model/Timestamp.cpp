/*
 * Reads and writes UTC date texts by fixed positions. Both readers go through `utcParts`, which
 * checks length, separators, digits and calendar in that order, and they differ only in whether
 * milliseconds are expected. `reads` uses the same checks but stops before a QDateTime is built,
 * so it cannot disagree with `date`.
 */
#include "Timestamp.h"

namespace {

// Reads `count` ASCII digits at `pos`; -1 when any of them is not a digit.
int digits(QStringView text, qsizetype pos, int count)
{
    int value = 0;
    for (int i = 0; i < count; ++i) {
        const QChar c = text[pos + i];
        // Only ASCII digits count: QChar::isDigit also takes digits of other scripts, which the
        // subtraction below would turn into wrong values.
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
        value = value * 10 + (c.unicode() - '0');
    }
    return value;
}

struct DateParts {
    int year, month, day, hour, minute, second, millisecond;
};

// yyyy-MM-ddTHH:mm:ss.SSSZ with milliseconds, yyyy-MM-ddTHH:mm:ssZ without:
// exactly that, and a date and time that exist.
std::optional<DateParts> utcParts(QStringView text, bool withMilliseconds)
{
    // The length must be checked first, because every later step indexes fixed positions, up to 23
    // with milliseconds and 19 without.
    if (text.size() != (withMilliseconds ? 24 : 20))
        return std::nullopt;
    static constexpr struct { qsizetype pos; char c; } separators[] = {
        {4, '-'}, {7, '-'}, {10, 'T'}, {13, ':'}, {16, ':'},
    };
    for (const auto &s : separators) {
        if (text[s.pos] != QLatin1Char(s.c))
            return std::nullopt;
    }
    if (withMilliseconds ? (text[19] != u'.' || text[23] != u'Z') : text[19] != u'Z')
        return std::nullopt;
    const DateParts parts{digits(text, 0, 4),  digits(text, 5, 2),  digits(text, 8, 2),
                          digits(text, 11, 2), digits(text, 14, 2), digits(text, 17, 2),
                          withMilliseconds ? digits(text, 20, 3) : 0};
    // Any field holding a non-digit came back as -1, so a month written "1a" is refused here.
    if (parts.year < 0 || parts.month < 0 || parts.day < 0 || parts.hour < 0 || parts.minute < 0
        || parts.second < 0 || parts.millisecond < 0)
        return std::nullopt;
    // Digits in the right places can still name no real moment, such as 30 February or hour 24.
    if (!QDate::isValid(parts.year, parts.month, parts.day)
        || !QTime::isValid(parts.hour, parts.minute, parts.second, parts.millisecond))
        return std::nullopt;
    return parts;
}

std::optional<QDateTime> utcDate(QStringView text, bool withMilliseconds)
{
    const std::optional<DateParts> parts = utcParts(text, withMilliseconds);
    if (!parts)
        return std::nullopt;
    return QDateTime(QDate(parts->year, parts->month, parts->day),
                     QTime(parts->hour, parts->minute, parts->second, parts->millisecond), Qt::UTC);
}

}

QString TimestampFormatter::string(const QDateTime &date) const
{
    // Converting to UTC first is what makes the text end in "Z" instead of a local offset.
    return date.toUTC().toString(Qt::ISODateWithMs);
}

std::optional<QDateTime> TimestampFormatter::date(QStringView text) const
{
    return utcDate(text, true);
}

bool TimestampFormatter::reads(QStringView text) const
{
    return utcParts(text, true).has_value();
}

std::optional<QDateTime> wholeSecondDate(QStringView text)
{
    return utcDate(text, false);
}

const TimestampFormatter &timestampFormatter()
{
    static const TimestampFormatter formatter;
    return formatter;
}

QString timestampNow()
{
    return timestampFormatter().string(QDateTime::currentDateTimeUtc());
}

QDateTime distantPast()
{
    return QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
}
