#pragma once

#include <QDateTime>
#include <QString>

// "now", "3 minutes ago", "yesterday", "last week", "in 2 hours": how far a
// date lies from `now`, named where English has a name and otherwise in full
// unit words.
QString relativeTimeText(const QDateTime &date, const QDateTime &now);
