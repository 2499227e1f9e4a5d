#include "ReceivedImletRowsModel.h"

#include "SidebarSort.h"

#include <algorithm>

ReceivedImletRowsModel::ReceivedImletRowsModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ReceivedImletRowsModel::setEntries(const QList<ReceivedImletRow::Entry> &entries)
{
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
    if (identities(next) == identities(m_shown)) {
        m_shown = next;
        if (!m_shown.isEmpty())
            emit dataChanged(index(0), index(int(m_shown.size()) - 1));
        return;
    }
    // The list is short and changes seldom: the sidebar is told anew.
    beginResetModel();
    m_shown = next;
    endResetModel();
}

int ReceivedImletRowsModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_shown.size());
}

QVariant ReceivedImletRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    const ReceivedImletRow::Entry &shown = m_shown.at(index.row());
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
    }
    return {};
}

QHash<int, QByteArray> ReceivedImletRowsModel::roleNames() const
{
    return {
        {IdentityRole, "receivedIdentity"}, {NameRole, "receivedName"},       {SubtitleRole, "receivedSubtitle"},
        {HelpRole, "receivedHelp"},         {DimmedRole, "receivedDimmed"},   {AvailableRole, "receivedAvailable"},
        {MenuItemsRole, "receivedMenu"},
    };
}
