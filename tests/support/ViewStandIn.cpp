/*
 * Mirrors a model's rows in m_rows by applying each change signal as it arrives, the way a view
 * would. The constructor takes the first full copy and connects the handlers; from then on a
 * signal is logged in events before the copy is updated. Resets and layout changes reread
 * everything, while inserts, removals and moves touch only the rows they name, so a wrong signal
 * can leave the copy different from the model. matchesModel() reveals that difference, and
 * takeChange() records mismatched role lists in faults.
 */
#include "ViewStandIn.h"

#include "UuidText.h"

const char *ViewStandIn::name(Kind kind)
{
    switch (kind) {
    case Kind::reset: return "reset";
    case Kind::inserted: return "inserted";
    case Kind::removed: return "removed";
    case Kind::moved: return "moved";
    case Kind::changed: return "changed";
    }
    return "?";
}

ViewStandIn::ViewStandIn(QAbstractItemModel &model)
    : m_model(model)
{
    // The roles are read once, so ones the model adds later are not followed.
    m_roles = model.roleNames().keys();
    readAll();
    // With m_context as the receiver, the connections end when this object is destroyed, and no
    // handler runs on a dead one.
    QObject::connect(&model, &QAbstractItemModel::modelReset, &m_context, [this] {
        events.append({Kind::reset, -1, -1, {}});
        readAll();
    });
    QObject::connect(&model, &QAbstractItemModel::layoutChanged, &m_context, [this] {
        events.append({Kind::reset, -1, -1, {}});
        readAll();
    });
    QObject::connect(&model, &QAbstractItemModel::rowsInserted, &m_context,
                     [this](const QModelIndex &, int first, int last) {
                         events.append({Kind::inserted, first, last, {}});
                         for (int row = first; row <= last; ++row)
                             m_rows.insert(row, read(row));
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsRemoved, &m_context,
                     [this](const QModelIndex &, int first, int last) {
                         events.append({Kind::removed, first, last, {}});
                         m_rows.remove(first, last - first + 1);
                     });
    QObject::connect(&model, &QAbstractItemModel::rowsMoved, &m_context,
                     [this](const QModelIndex &, int first, int last, const QModelIndex &, int before) {
                         events.append({Kind::moved, first, last, {}});
                         const QList<QMap<int, QVariant>> moving = m_rows.mid(first, last - first + 1);
                         m_rows.remove(first, moving.size());
                         // The target counts rows as they stood ahead of the move, so a move down
                         // must subtract those taken out. Moving rows 1 to 2 before 5 gives 5 - 2
                         // = 3, which turns A B C D E into A D E B C.
                         const int at = before > last ? before - int(moving.size()) : before;
                         for (int i = 0; i < moving.size(); ++i)
                             m_rows.insert(at + i, moving.at(i));
                     });
    QObject::connect(&model, &QAbstractItemModel::dataChanged, &m_context,
                     [this](const QModelIndex &topLeft, const QModelIndex &bottomRight, const QList<int> &roles) {
                         events.append({Kind::changed, topLeft.row(), bottomRight.row(), roles});
                         for (int row = topLeft.row(); row <= bottomRight.row(); ++row)
                             takeChange(row, roles);
                     });
}

QVariant ViewStandIn::value(int row, const QByteArray &roleName) const
{
    // An unknown role name becomes -1, and looking that up gives an invalid QVariant.
    return value(row, m_model.roleNames().key(roleName, -1));
}

int ViewStandIn::rowOf(const QUuid &id) const
{
    for (int row = 0; row < m_rows.size(); ++row) {
        if (value(row, "imletID") == uuidText(id))
            return row;
    }
    return -1;
}

QStringList ViewStandIn::names() const
{
    QStringList list;
    for (int row = 0; row < m_rows.size(); ++row)
        list << value(row, "name").toString();
    return list;
}

bool ViewStandIn::matchesModel() const
{
    if (m_rows.size() != m_model.rowCount())
        return false;
    for (int row = 0; row < m_rows.size(); ++row) {
        if (m_rows.at(row) != read(row))
            return false;
    }
    return true;
}

QList<ViewStandIn::Kind> ViewStandIn::kindsSeen() const
{
    QList<Kind> seen;
    for (const Event &event : events) {
        if (!seen.contains(event.kind))
            seen.append(event.kind);
    }
    return seen;
}

QMap<int, QVariant> ViewStandIn::read(int row) const
{
    QMap<int, QVariant> values;
    for (const int role : m_roles)
        values.insert(role, m_model.data(m_model.index(row, 0), role));
    return values;
}

void ViewStandIn::readAll()
{
    m_rows.clear();
    for (int row = 0; row < m_model.rowCount(); ++row)
        m_rows.append(read(row));
}

void ViewStandIn::takeChange(int row, const QList<int> &roles)
{
    const QMap<int, QVariant> now = read(row);
    for (const int role : m_roles) {
        // An empty list means that any role may have changed, so it counts as naming them all, and
        // every unchanged one is a fault.
        const bool named = roles.isEmpty() || roles.contains(role);
        const bool changed = now.value(role) != m_rows.at(row).value(role);
        if (named && !changed)
            faults << QStringLiteral("row %1: role %2 named but unchanged").arg(row).arg(role);
        if (!named && changed)
            faults << QStringLiteral("row %1: role %2 changed unnamed").arg(row).arg(role);
    }
    // Stored even after a fault, so the next signal is judged against the current values and does
    // not report the same change again.
    m_rows[row] = now;
}
