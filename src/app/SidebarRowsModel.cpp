#include "SidebarRowsModel.h"

SidebarRowsModel::SidebarRowsModel(const QList<QAbstractItemModel *> &parts, QObject *parent)
    : QAbstractListModel(parent)
{
    for (QAbstractItemModel *part : parts) {
        m_parts.append(part);
        follow(part);
    }
}

void SidebarRowsModel::follow(QAbstractItemModel *part)
{
    // The part's counts before a change are still the whole list's, so the
    // offset read in the "about to" signal is the one the views know.
    connect(part, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, part](const QModelIndex &, int first, int last) {
                const int at = offset(part);
                beginInsertRows({}, at + first, at + last);
            });
    connect(part, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(part, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, part](const QModelIndex &, int first, int last) {
                const int at = offset(part);
                beginRemoveRows({}, at + first, at + last);
            });
    connect(part, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(part, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this, part](const QModelIndex &, int first, int last, const QModelIndex &, int before) {
                const int at = offset(part);
                beginMoveRows({}, at + first, at + last, {}, at + before);
            });
    connect(part, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    connect(part, &QAbstractItemModel::dataChanged, this,
            [this, part](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                const int at = offset(part);
                emit dataChanged(index(at + topLeft.row()), index(at + bottomRight.row()), roles);
            });
    connect(part, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(part, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(part, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(part, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    connect(part, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_parts.removeAll(nullptr);
        endResetModel();
    });
}

int SidebarRowsModel::offset(const QAbstractItemModel *part) const
{
    int at = 0;
    for (const QPointer<QAbstractItemModel> &each : m_parts) {
        if (each == part)
            return at;
        if (each)
            at += each->rowCount();
    }
    return at;
}

int SidebarRowsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    int count = 0;
    for (const QPointer<QAbstractItemModel> &part : m_parts) {
        if (part)
            count += part->rowCount();
    }
    return count;
}

QVariant SidebarRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    int row = index.row();
    for (const QPointer<QAbstractItemModel> &part : m_parts) {
        if (!part)
            continue;
        const int count = part->rowCount();
        if (row < count)
            return part->data(part->index(row, 0), role);
        row -= count;
    }
    return {};
}

QHash<int, QByteArray> SidebarRowsModel::roleNames() const
{
    for (const QPointer<QAbstractItemModel> &part : m_parts) {
        if (part)
            return part->roleNames();
    }
    return {};
}
