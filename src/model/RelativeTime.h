#pragma once

#include <QDateTime>
#include <QString>

// "now", "3 minutes ago", "yesterday", "last week", "in 2 hours": how far a
// date lies from `now`, named where English has a name and otherwise in full
// unit words.
QString relativeTimeText(const QDateTime &date, const QDateTime &now);

// The same in abbreviated unit words where space is short ("5 min. ago",
// "3 hr. ago", "last wk.", "in 2 mo."); days keep their full word.
enum class RelativeUnits { wide, abbreviated };
QString relativeTimeText(const QDateTime &date, const QDateTime &now, RelativeUnits units);
