/*
 * Keeps the full list it was given in m_entries and the filtered, sorted rows the view knows in
 * m_shown. setEntries and setSearch change only the inputs and leave the rest to update, which
 * works out the wanted rows and then signals the difference: removals first, then a reset or
 * insertions, then changed roles. Lookups and data read m_shown, so they agree with what the view
 * was last told.
 */
#include "ReceivedImletRowsModel.h"

#include "SidebarSort.h"

#include <algorithm>

ReceivedImletRowsModel::ReceivedImletRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ReceivedImletRowsModel::setEntries(const QList<ReceivedImletRow::Entry> &entries)
{
    // Taken without comparing, since update signals only real differences; the same list twice
    // leaves the view undisturbed.
    m_entries = entries;
    update();
}

void ReceivedImletRowsModel::setSearch(const QString &search)
{
    if (m_search == search)
        return;
    m_search = search;
    update();
}

std::optional<ReceivedImletRow::Entry> ReceivedImletRowsModel::entry(const QString &identity) const
{
    // Searches the shown rows, so an entry hidden by the current search is not found.
    for (const ReceivedImletRow::Entry &shown : m_shown) {
        if (shown.identity == identity)
            return shown;
    }
    return std::nullopt;
}

void ReceivedImletRowsModel::update()
{
    QList<ReceivedImletRow::Entry> matching;
    QStringList names;
    for (const ReceivedImletRow::Entry &each : m_entries) {
        // The search is not trimmed: a trailing space must be in the name.
        if (m_search.isEmpty() || each.row.name.contains(m_search, Qt::CaseInsensitive)) {
            // matching and names grow together, so a position in one is the same position in the
            // other. The sorting below relies on that, as nameOrder's results are used as
            // positions in matching.
            matching << each;
            names << each.row.name;
        }
    }
    QList<ReceivedImletRow::Entry> next;
    for (const qsizetype i : nameOrder(names))
        next << matching.at(i);

    const auto identities = [](const QList<ReceivedImletRow::Entry> &list) {
        QStringList ids;
        for (const ReceivedImletRow::Entry &each : list)
            ids << each.identity;
        return ids;
    };
    const QStringList wanted = identities(next);
    // Rows that go are removed, and rows that come are inserted, where they
    // stand, so a search typed in the sidebar moves no other row. Only a
    // new order among rows that stay (a renamed imlet) tells the view anew.
    for (int row = int(m_shown.size()) - 1; row >= 0; --row) {
        // Going from the last row up keeps the numbers of the rows still to be tested unchanged by
        // a removal.
        if (!wanted.contains(m_shown.at(row).identity)) {
            beginRemoveRows({}, row, row);
            m_shown.removeAt(row);
            endRemoveRows();
        }
    }
    const QStringList staying = identities(m_shown);
    QStringList wantedStaying = wanted;
    // Leaves the wanted order of just those rows that are already shown. Comparing it with their
    // present order tells a reordering from mere arrivals: shown A, C against wanted A, B, C
    // compares A, C with A, C and needs no reset.
    wantedStaying.removeIf([&](const QString &id) { return !staying.contains(id); });
    if (wantedStaying != staying) {
        beginResetModel();
        // The view reads everything again after a reset, so the insertions and role signals below
        // are skipped.
        m_shown = next;
        endResetModel();
        return;
    }
    for (int row = 0; row < next.size(); ++row) {
        // The staying rows are in the wanted order by now, so a mismatch means a newcomer belongs
        // here. With A, C shown and A, B, C wanted, row 1 holds C, B goes in before it, and row 2
        // then matches.
        if (row < m_shown.size() && m_shown.at(row).identity == next.at(row).identity)
            continue;
        beginInsertRows({}, row, row);
        m_shown.insert(row, next.at(row));
        endInsertRows();
    }
    // What a row draws may change while it stays: its owner comes online,
    // say. Each row tells the roles that changed.
    const QList<ReceivedImletRow::Entry> before = m_shown;
    // The insertions have lined both lists up, so old and new values can be compared row by row
    // below.
    m_shown = next;
    const QList<int> roles = roleNames().keys();
    for (int row = 0; row < m_shown.size(); ++row) {
        if (before.at(row).row == m_shown.at(row).row)
            continue;
        QList<int> changed;
        for (const int role : roles) {
            if (valueOf(before.at(row), role) != valueOf(m_shown.at(row), role))
                changed << role;
        }
        // Inputs can differ with no visible effect: an unshared imlet whose owner comes online
        // keeps its subtitle, help and dimming. The emptiness test matters because Qt reads an
        // empty role list as every role having changed.
        if (!changed.isEmpty())
            emit dataChanged(index(row), index(row), changed);
    }
}

int ReceivedImletRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ReceivedImletRowsModel::data(const QModelIndex &index, int role) const
{
    // Turns away invalid indexes, rows out of range and indexes with a parent before at() is
    // reached.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    return valueOf(m_shown.at(index.row()), role);
}

// Serves both data and the comparison in update, so a change is judged by the very value the view
// would read.
QVariant ReceivedImletRowsModel::valueOf(const ReceivedImletRow::Entry &shown, int role)
{
    const ReceivedImletRow::Input &row = shown.row;
    switch (role) {
    case IdentityRole:
        return shown.identity;
    case NameRole:
        return row.name;
    case SubtitleRole:
        return ReceivedImletRow::subtitle(row);
    case HelpRole:
        return ReceivedImletRow::helpText(row);
    case DimmedRole:
        return ReceivedImletRow::dimmed(row);
    case AvailableRole:
        return row.state == ReceivedImletRow::State::available;
    case MenuItemsRole:
        return ReceivedImletRow::menuItemsForQml(row);
    case InfoRole:
        return row.info;
    }
    return {};
}

QHash<int, QByteArray> ReceivedImletRowsModel::roleNames() const
{
    return {
        {IdentityRole, "receivedIdentity"}, {NameRole, "receivedName"},       {SubtitleRole, "receivedSubtitle"},
        {HelpRole, "receivedHelp"},         {DimmedRole, "receivedDimmed"},   {AvailableRole, "receivedAvailable"},
        {MenuItemsRole, "receivedMenu"},    {InfoRole, "receivedInfo"},
    };
}
