/*
 * Presents several models as one flat list by translating row numbers in both directions. Signals
 * from a part go upward: follow() adds the part's offset to the rows they name and passes them on
 * as this model's own. Reads go downward: data() takes away the spans of the earlier parts until
 * the row falls within one. Both directions rest on span(), which counts rows afresh from the
 * parts, so no count is stored that could fall behind.
 */
#include "SidebarRowsModel.h"

SidebarRowsModel::SidebarRowsModel(const QList<Part> &parts, QObject *parent)
    : QAbstractListModel(parent)
{
    for (const Part &part : parts) {
        m_parts.append(Held{part.model, part.section});
        follow(part.model);
    }
}

void SidebarRowsModel::follow(QAbstractItemModel *part)
{
    // The part's count before a change is still the one the views know, so
    // what the "about to" signals work out is where the change lies for
    // them. The header goes in with a part's first rows and out with its
    // last.
    connect(part, &QAbstractItemModel::rowsAboutToBeInserted, this,
            [this, part](const QModelIndex &, int first, int last) {
                // With two rows in the part before, this part starts at 3. If it is empty and gets
                // rows 0 to 1, the views hear of 3 to 5, the header and both rows; if it already
                // has rows, a new row 2 is announced as 6.
                const int at = offset(part);
                if (part->rowCount() == 0)
                    beginInsertRows({}, at, at + 1 + last - first);
                else
                    beginInsertRows({}, at + 1 + first, at + 1 + last);
            });
    connect(part, &QAbstractItemModel::rowsInserted, this, [this] { endInsertRows(); });
    connect(part, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this, part](const QModelIndex &, int first, int last) {
                const int at = offset(part);
                // Only a removal that covers the whole part takes the header along. Three rows at
                // offset 4 go as 4 to 7, while removing just the first goes as 5 to 5.
                if (first == 0 && last == part->rowCount() - 1)
                    beginRemoveRows({}, at, at + 1 + last);
                else
                    beginRemoveRows({}, at + 1 + first, at + 1 + last);
            });
    connect(part, &QAbstractItemModel::rowsRemoved, this, [this] { endRemoveRows(); });
    connect(part, &QAbstractItemModel::rowsAboutToBeMoved, this,
            [this, part](const QModelIndex &, int first, int last, const QModelIndex &, int before) {
                // Past the header, so a move leaves it in place. `before` counts rows as they were
                // before the move, as beginMoveRows expects, so the same shift fits all three
                // numbers.
                const int at = offset(part) + 1;
                beginMoveRows({}, at + first, at + last, {}, at + before);
            });
    connect(part, &QAbstractItemModel::rowsMoved, this, [this] { endMoveRows(); });
    connect(part, &QAbstractItemModel::dataChanged, this,
            [this, part](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                const int at = offset(part) + 1;
                emit dataChanged(index(at + topLeft.row()), index(at + bottomRight.row()), roles);
            });
    connect(part, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(part, &QAbstractItemModel::modelReset, this, [this] { endResetModel(); });
    connect(part, &QAbstractItemModel::layoutAboutToBeChanged, this, [this] { emit layoutAboutToBeChanged(); });
    connect(part, &QAbstractItemModel::layoutChanged, this, [this] { emit layoutChanged(); });
    // QObject clears its QPointers before it emits destroyed, so the dying part is found by its
    // null pointer and already spans no rows. Its former count can't be asked for any more, hence
    // a reset instead of a removal.
    connect(part, &QObject::destroyed, this, [this] {
        beginResetModel();
        m_parts.removeIf([](const Held &held) { return held.model.isNull(); });
        endResetModel();
    });
}

// Three rows span 4 and none span 0. A part whose model is gone counts as empty too.
int SidebarRowsModel::span(const Held &part)
{
    const int count = part.model ? part.model->rowCount() : 0;
    return count > 0 ? count + 1 : 0;
}

int SidebarRowsModel::offset(const QAbstractItemModel *part) const
{
    int at = 0;
    for (const Held &each : m_parts) {
        if (each.model == part)
            return at;
        at += span(each);
    }
    return at;
}

int SidebarRowsModel::rowCount(const QModelIndex &parent) const
{
    if (parent.isValid())
        return 0;
    int count = 0;
    for (const Held &part : m_parts)
        count += span(part);
    return count;
}

QVariant SidebarRowsModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // With spans of 3 and 2, row 4 passes the first part and becomes 1 in the second, which is
    // that part's own row 0.
    int row = index.row();
    for (const Held &part : m_parts) {
        const int rows = span(part);
        // A part that spans nothing is passed over here for every row, so the model used below is
        // never null.
        if (row >= rows) {
            row -= rows;
            continue;
        }
        // Answered before the header is told apart, because headers carry the section as well.
        if (role == sectionRole)
            return part.section;
        if (row == 0)
            return role == rowKindRole ? QVariant(QStringLiteral("header")) : QVariant();
        if (role == rowKindRole)
            return QStringLiteral("row");
        return part.model->data(part.model->index(row - 1, 0), role);
    }
    return {};
}

QHash<int, QByteArray> SidebarRowsModel::roleNames() const
{
    QHash<int, QByteArray> names;
    for (const Held &part : m_parts) {
        if (!part.model)
            continue;
        const QHash<int, QByteArray> own = part.model->roleNames();
        for (auto it = own.begin(); it != own.end(); ++it) {
            // The part's name is the one every row answers.
            if (it.value() != "section")
                names.insert(it.key(), it.value());
        }
    }
    // Put in after the parts' names, so these two win if a part uses the same numbers, just as
    // data() answers them first.
    names.insert(rowKindRole, "rowKind");
    names.insert(sectionRole, "section");
    return names;
}
