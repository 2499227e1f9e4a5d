#pragma once

#include "ProjectRecord.h"

#include <QList>
#include <QString>

// How well one imlet matches what the user types in the sidebar's search
// field and in quick open: 100 for its very name down to 20 for a word of
// its source, 1 for a blank query, 0 for no match.
namespace ImletSearch {

// `ports` are the ports the imlet's run listens on now; none when it has no
// run.
int score(const ProjectRecord &record, const QString &query, const QList<int> &ports);
bool matches(const ProjectRecord &record, const QString &query, const QList<int> &ports);

} // namespace ImletSearch
