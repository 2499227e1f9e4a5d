#include "ImletSearch.h"

namespace ImletSearch {

int score(const ProjectRecord &record, const QString &query, const QList<int> &)
{
    const QString q = query.trimmed().toLower();
    if (q.isEmpty())
        return 1;
    return record.name.toLower().contains(q) ? 70 : 0;
}

bool matches(const ProjectRecord &record, const QString &query, const QList<int> &ports)
{
    return score(record, query, ports) > 0;
}

} // namespace ImletSearch
