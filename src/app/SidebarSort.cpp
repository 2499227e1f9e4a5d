/*
 * Turns the sort setting into an order of records. The text forms and the enum are matched through
 * rawValue() alone, and current() reads the stored choice that way. Both sorting functions order
 * positions instead of the items themselves, with a stable sort: sortImlets() then copies the
 * records out in that order, while nameOrder() returns the positions.
 */
#include "SidebarSort.h"

#include "Defaults.h"
#include "NameOrder.h"
#include "Timestamp.h"

#include <QCollator>

#include <algorithm>
#include <numeric>

namespace SidebarSorts {

const QList<SidebarSort> &allCases()
{
    static const QList<SidebarSort> cases{SidebarSort::name, SidebarSort::updated, SidebarSort::lastOpened};
    return cases;
}

QString rawValue(SidebarSort sort)
{
    switch (sort) {
    case SidebarSort::name:
        return QStringLiteral("name");
    case SidebarSort::updated:
        return QStringLiteral("updated");
    case SidebarSort::lastOpened:
        return QStringLiteral("lastOpened");
    }
    return {};
}

// Searches through rawValue(), so reading and writing can't disagree. A new enumerator must also
// be added to allCases(), or its text would not be read back.
std::optional<SidebarSort> fromRawValue(const QString &text)
{
    for (SidebarSort sort : allCases()) {
        if (rawValue(sort) == text)
            return sort;
    }
    return std::nullopt;
}

QString title(SidebarSort sort)
{
    switch (sort) {
    case SidebarSort::name:
        return QStringLiteral("Name");
    case SidebarSort::updated:
        return QStringLiteral("Updated");
    case SidebarSort::lastOpened:
        return QStringLiteral("Last Opened");
    }
    return {};
}

SidebarSort current()
{
    return fromRawValue(Defaults::shared().stringValue(QString(defaultsKey)).value_or(QString()))
        .value_or(SidebarSort::name);
}

} // namespace SidebarSorts

namespace {

// Each key is worked out once; the indexes are sorted stably, so records
// whose keys are equal keep the order they came in.
template <typename Key, typename Before>
QList<ProjectRecord> sortedBy(const QList<ProjectRecord> &records, Key key, Before before)
{
    using Value = decltype(key(records.first()));
    // Key i belongs to record i throughout, since only the indexes are moved. With the keys 3, 1,
    // 3 and the larger first, the order becomes 0, 2, 1.
    QList<Value> keys;
    keys.reserve(records.size());
    for (const ProjectRecord &record : records)
        keys.append(key(record));
    QList<qsizetype> order(records.size());
    std::iota(order.begin(), order.end(), 0);
    // `before` has to be a strict ordering that is false for equal keys; with >= or <= in it the
    // sort would have undefined behaviour.
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return before(keys.at(a), keys.at(b)); });
    QList<ProjectRecord> sorted;
    sorted.reserve(records.size());
    for (const qsizetype i : order)
        sorted.append(records.at(i));
    return sorted;
}

} // namespace

QList<ProjectRecord> sortImlets(const QList<ProjectRecord> &records, SidebarSort sort)
{
    if (records.size() < 2)
        return records;
    switch (sort) {
    case SidebarSort::name: {
        // One collator serves all comparisons of this sort. The lambda holds it by reference,
        // which is fine as sortedBy() finishes before it goes out of scope.
        const QCollator collator = nameCollator();
        return sortedBy(
            records, [](const ProjectRecord &record) { return record.name; },
            [&](const QString &a, const QString &b) { return collator.compare(a, b) < 0; });
    }
    // Compared with > so that the latest date comes first.
    case SidebarSort::updated:
        return sortedBy(
            records, [](const ProjectRecord &record) { return record.updatedDate(); },
            [](const QDateTime &a, const QDateTime &b) { return a > b; });
    case SidebarSort::lastOpened:
        // Records that were never opened all get the same key, so they tie and keep their incoming
        // order among themselves.
        return sortedBy(
            records, [](const ProjectRecord &record) { return record.lastOpenedDate().value_or(distantPast()); },
            [](const QDateTime &a, const QDateTime &b) { return a > b; });
    }
    return records;
}

// Entry i of the result is the position in `names` of the name to list at place i: pear, apple,
// fig gives 1, 2, 0. An empty list gives an empty result.
QList<qsizetype> nameOrder(const QStringList &names)
{
    QList<qsizetype> order(names.size());
    std::iota(order.begin(), order.end(), qsizetype(0));
    const QCollator collator = nameCollator();
    std::stable_sort(order.begin(), order.end(),
                     [&](qsizetype a, qsizetype b) { return collator.compare(names.at(a), names.at(b)) < 0; });
    return order;
}
