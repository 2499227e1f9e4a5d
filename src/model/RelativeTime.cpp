#include "RelativeTime.h"

#include <algorithm>

namespace {

QString counted(qint64 n, const char *unit, bool past)
{
    const QString amount = QStringLiteral("%1 %2%3").arg(n).arg(QLatin1String(unit)).arg(n == 1 ? "" : "s");
    return past ? amount + QStringLiteral(" ago") : QStringLiteral("in ") + amount;
}

}

QString relativeTimeText(const QDateTime &date, const QDateTime &now)
{
    const qint64 seconds = date.secsTo(now);
    const bool past = seconds >= 0;
    const qint64 s = past ? seconds : -seconds;

    if (s < 60)
        return QStringLiteral("now");
    if (s < 3600)
        return counted(s / 60, "minute", past);
    if (s < 86400)
        return counted(s / 3600, "hour", past);

    const qint64 days = s / 86400;
    if (days == 1)
        return past ? QStringLiteral("yesterday") : QStringLiteral("tomorrow");
    if (days < 7)
        return counted(days, "day", past);
    const qint64 weeks = days / 7;
    if (days < 30) {
        if (weeks == 1)
            return past ? QStringLiteral("last week") : QStringLiteral("next week");
        return counted(weeks, "week", past);
    }
    // Months of average length, so that 360 days is still "11 months ago"
    // rather than "12 months ago" just before "last year".
    const qint64 months = std::max<qint64>(1, days * 12 / 365);
    if (months < 12) {
        if (months == 1)
            return past ? QStringLiteral("last month") : QStringLiteral("next month");
        return counted(months, "month", past);
    }
    const qint64 years = months / 12;
    if (years == 1)
        return past ? QStringLiteral("last year") : QStringLiteral("next year");
    return counted(years, "year", past);
}
