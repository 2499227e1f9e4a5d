/*
 * Holds one section's listeners as a flat list model and turns each row into texts and flags on
 * demand. New lists enter through setRows, which edits the held list step by step and tells the
 * views about each step, so rows that stay keep their place. The static value function computes
 * the cells for data, and setRows uses it too, to find out which roles of a kept row differ. Both
 * incoming and held lists must be in ascending port order.
 */
#include "PortRowsModel.h"

#include "UuidText.h"

#include <QDir>

namespace {

// setRows loops from the first role to the last, so the enum has to stay contiguous. A role added
// after CanStopRole must become kLastRole, or changes to it are not reported to the views.
constexpr int kFirstRole = PortRowsModel::IdRole;
constexpr int kLastRole = PortRowsModel::CanStopRole;

}

PortRowsModel::PortRowsModel(Section section, QObject *parent)
    : QAbstractListModel(parent)
    , m_section(section)
{
}

QString PortRowsModel::title() const
{
    return m_section == Section::imlet ? QStringLiteral("Started by Imlet") : QStringLiteral("Other processes");
}

QString PortRowsModel::countText() const
{
    return m_rows.isEmpty() ? QString() : QString::number(m_rows.size());
}

QString PortRowsModel::emptyText() const
{
    if (!m_loaded)
        return QStringLiteral("Looking…");
    return m_section == Section::imlet ? QStringLiteral("Nothing is running in Imlet.")
                                       : QStringLiteral("Nothing else is listening on this computer.");
}

// Returns a copy, so the caller's row stays valid when a later setRows changes the list.
std::optional<PortRowsModel::Row> PortRowsModel::row(const QString &id) const
{
    for (const Row &each : m_rows) {
        if (each.listener.id() == id)
            return each;
    }
    return std::nullopt;
}

// Example: held 3000-10 and 5000-20, wanted 3000-11 and 8080-30. The new 3000 row goes in before
// the old one; on the next step the old 3000 and 5000 are both below 8080 and are removed, then
// 8080 is appended. The count is 2 before and after, so countChanged is not emitted.
void PortRowsModel::setRows(const QList<Row> &rows)
{
    const int before = count();
    // Both lists run in ascending port order, one row per port, so one walk
    // over them lines the rows up.
    qsizetype at = 0;
    for (const Row &wanted : rows) {
        while (at < m_rows.size() && m_rows[at].listener.port < wanted.listener.port) {
            beginRemoveRows({}, int(at), int(at));
            m_rows.removeAt(at);
            endRemoveRows();
        }
        if (at < m_rows.size() && m_rows[at].listener.id() == wanted.listener.id()) {
            QList<int> changed;
            // Compares the values the views would see, so a difference that shows in no cell
            // causes no repaint.
            for (int role = kFirstRole; role <= kLastRole; ++role) {
                if (value(m_rows[at], m_section, role) != value(wanted, m_section, role))
                    changed << role;
            }
            // Stored even when no role changed: the start ticks have no role, yet the quit check
            // needs the latest ones.
            m_rows[at] = wanted;
            if (!changed.isEmpty())
                emit dataChanged(index(int(at)), index(int(at)), changed);
        } else {
            // Another process on a port already listed: a new row, and the
            // old one goes with the next step.
            beginInsertRows({}, int(at), int(at));
            m_rows.insert(at, wanted);
            endInsertRows();
        }
        ++at;
    }
    // What is left past the last wanted row has no counterpart in the new list and goes in one
    // removal.
    if (at < m_rows.size()) {
        beginRemoveRows({}, int(at), int(m_rows.size() - 1));
        m_rows.remove(at, m_rows.size() - at);
        endRemoveRows();
    }
    if (count() != before)
        emit countChanged();
}

void PortRowsModel::setLoaded(bool loaded)
{
    if (m_loaded == loaded)
        return;
    m_loaded = loaded;
    emit emptyTextChanged();
}

int PortRowsModel::rowCount(const QModelIndex &parent) const
{
    // A valid parent is a row, and rows have no children.
    return parent.isValid() ? 0 : count();
}

QVariant PortRowsModel::data(const QModelIndex &index, int role) const
{
    // Rejects invalid and out-of-range indexes, which the row access below relies on.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return QVariant();
    return value(m_rows[index.row()], m_section, role);
}

QHash<int, QByteArray> PortRowsModel::roleNames() const
{
    return {
        {IdRole, "listenerID"},
        {PortRole, "port"},
        {PortTextRole, "portText"},
        {FromImletRole, "fromImlet"},
        {ImletIDRole, "imletID"},
        {StartedByRole, "startedBy"},
        {ShowTooltipRole, "showTooltip"},
        {IconPathRole, "iconPath"},
        {InitialRole, "initial"},
        {HueRole, "hue"},
        {ProcessTextRole, "processText"},
        {FolderTextRole, "folderText"},
        {AddressRole, "address"},
        {OpenTooltipRole, "openTooltip"},
        {CanAddRole, "canAdd"},
        {CanQuitRole, "canQuit"},
        {CanStopRole, "canStop"},
    };
}

QString PortRowsModel::address(int port)
{
    return QStringLiteral("http://localhost:%1").arg(port);
}

// Depends on the arguments alone, so callers can ask about a row without holding a model. Rows
// without an imlet still give a value of the same type, such as an empty string or a hue of 0.0.
QVariant PortRowsModel::value(const Row &row, Section section, int role)
{
    const PortScanner::Listener &l = row.listener;
    const bool other = section == Section::other;
    switch (role) {
    case IdRole:
        return l.id();
    case PortRole:
        return l.port;
    case PortTextRole:
        return QStringLiteral(":%1").arg(l.port);
    case FromImletRole:
        return row.imlet.has_value();
    case ImletIDRole:
        return row.imlet ? uuidText(row.imlet->id) : QString();
    case StartedByRole:
        return row.imlet ? row.imlet->name : QStringLiteral("Not from Imlet");
    case ShowTooltipRole:
        return row.imlet ? QStringLiteral("Show %1").arg(row.imlet->name) : QString();
    case IconPathRole:
        return row.imlet ? row.imlet->iconPath.value_or(QString()) : QString();
    case InitialRole:
        return row.imlet ? row.imlet->initial() : QString();
    case HueRole:
        return row.imlet ? row.imlet->hue() : 0.0;
    case ProcessTextRole:
        return QStringLiteral("%1 · %2").arg(l.name).arg(l.pid);
    case FolderTextRole:
        return l.folder ? PortScanner::withTilde(*l.folder, QDir::homePath()) : QStringLiteral("—");
    case AddressRole:
        return address(l.port);
    case OpenTooltipRole:
        return QStringLiteral("Open localhost:%1").arg(l.port);
    case CanAddRole:
        // A folder that is unknown, empty or the root cannot be added. A foreign listener in
        // /home/me/site gives true, and one in / gives false.
        return other && l.folder && !l.folder->isEmpty() && *l.folder != QStringLiteral("/");
    case CanQuitRole:
        return other;
    case CanStopRole:
        return !other && row.imlet.has_value();
    default:
        return QVariant();
    }
}
