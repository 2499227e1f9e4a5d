#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

#include <optional>

// The one date form of the registry and of every other date text Imlet
// writes: internet date-time in UTC with milliseconds, 2025-03-14T09:26:53.589Z.
class TimestampFormatter
{
public:
    QString string(const QDateTime &date) const;
    // Parses only the formatter's own form: a text without the fraction, with
    // an offset other than "Z" or with an impossible date does not parse.
    std::optional<QDateTime> date(QStringView text) const;
    // Whether `date` would read the text, found without making the date.
    // The form has one width, so texts it reads sort as their dates do.
    bool reads(QStringView text) const;
};

// Reads the whole-second form of the files other programs read too (the
// sharing file, the feedback notes): 2025-03-14T09:26:53Z. A fraction of a
// second, an offset other than "Z", a missing zone or an impossible date
// does not read, so a file some other writer changed is not half understood.
std::optional<QDateTime> wholeSecondDate(QStringView text);

// The shared formatter, made once on first use.
const TimestampFormatter &timestampFormatter();

// The formatter's text for the current moment.
QString timestampNow();

// The earliest date (1 January of year 1, UTC); what an unreadable date text
// stands for when something must sort as the oldest.
QDateTime distantPast();
