/*
 * Puts the distance between two dates into English words. The distance is cut down to whole units,
 * and the first range it fits, from seconds up to years, picks the wording. Direction is kept
 * apart from size, so past and future share the same thresholds. A count goes through counted(), a
 * single week, month or year through named().
 */
#include "RelativeTime.h"

#include <algorithm>

namespace {

struct Unit {
    const char *wide;
    // Null where the full word is used in both styles, as for days.
    const char *abbreviated; // the same for one and many
};

constexpr Unit kMinute{"minute", "min."};
constexpr Unit kHour{"hour", "hr."};
constexpr Unit kDay{"day", nullptr};
constexpr Unit kWeek{"week", "wk."};
constexpr Unit kMonth{"month", "mo."};
constexpr Unit kYear{"year", "yr."};

// One minute ahead gives "in 1 minute", three past hours abbreviated give "3 hr. ago". Only full
// words take the plural s.
QString counted(qint64 n, Unit unit, bool past, RelativeUnits units)
{
    const QString amount = units == RelativeUnits::abbreviated && unit.abbreviated
        ? QStringLiteral("%1 %2").arg(n).arg(QLatin1String(unit.abbreviated))
        : QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit.wide)).arg(n == 1 ? "" : "s");
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

QString named(const char *which, Unit unit, RelativeUnits units)
{
    const char *word = units == RelativeUnits::abbreviated && unit.abbreviated ? unit.abbreviated : unit.wide;
    return QLatin1String(which) + QLatin1Char(' ') + QLatin1String(word);
}

}

QString relativeTimeText(const QDateTime &date, const QDateTime &now)
{
    return relativeTimeText(date, now, RelativeUnits::wide);
}

QString relativeTimeText(const QDateTime &date, const QDateTime &now, RelativeUnits units)
{
    const qint64 seconds = date.secsTo(now);
    // Equal dates count as past; from here on `s` is the size alone.
    const bool past = seconds >= 0;
    const qint64 s = past ? seconds : -seconds;

    if (s < 60)
        return QStringLiteral("now");
    if (s < 3600)
        return counted(s / 60, kMinute, past, units);
    if (s < 86400)
        return counted(s / 3600, kHour, past, units);

    // Days are spans of 86400 seconds, not calendar days: 23 hours ago stays "23 hours ago" even
    // across midnight, and 47 hours ago is still "yesterday".
    const qint64 days = s / 86400;
    if (days == 1)
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    if (days < 7)
        return counted(days, kDay, past, units);
    // Days 7 to 13 give one week and are named; days 14 to 29 give 2 to 4 weeks.
    const qint64 weeks = days / 7;
    if (days < 30) {
        if (weeks == 1)
            return named(past ? "last" : "next", kWeek, units);
        return counted(weeks, kWeek, past, units);
    }
    // Months of average length, so that 360 days is still "11 months ago"
    // rather than "12 months ago" just before "last year".
    const qint64 months = std::max<qint64>(1, days * 12 / 365);
    // 30 days gives 360 / 365 = 0, which the lower bound lifts to 1, so 30 to 60 days is "last
    // month" and 61 days is 2 months. 364 days gives 11, and 365 reaches 12 and falls through to
    // years.
    if (months < 12) {
        if (months == 1)
            return named(past ? "last" : "next", kMonth, units);
        return counted(months, kMonth, past, units);
    }
    // Months 12 to 23 make one year, so "2 years ago" begins at 730 days.
    const qint64 years = months / 12;
    if (years == 1)
        return named(past ? "last" : "next", kYear, units);
    return counted(years, kYear, past, units);
}
