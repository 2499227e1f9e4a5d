/*
 * Keeps a copy of each record's values and signals how it differs from the subclass's current
 * records. refresh first lets followList settle which rows exist and where, then compares values
 * role by role; if the rows can't be followed it falls back on rebuild. Each structural change
 * happens between its begin and end calls, as Qt's model contract demands.
 */
#include "RecordListModel.h"

#include <QSet>

// The rows start empty: the subclass's virtual functions can't be reached from this constructor,
// so the first fill waits for refresh or rebuild.
RecordListModel::RecordListModel(int roleCount, QObject *parent)
    : QAbstractListModel(parent)
    , m_roleCount(roleCount)
{
}

RecordListModel::Row RecordListModel::rowFor(const ProjectRecord &record) const
{
    Row row{record.id, rowValues(record)};
    // data finds a value by its role's offset, so a short row would be read past its end.
    Q_ASSERT(row.values.size() == m_roleCount);
    return row;
}

void RecordListModel::rebuild()
{
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows.clear();
    for (const ProjectRecord &record : currentRecords())
        m_rows.append(rowFor(record));
    endResetModel();
    if (m_rows.size() != before)
        emit countChanged();
}

void RecordListModel::refresh()
{
    const QList<ProjectRecord> records = currentRecords();
    // Taken before followList, which already changes the number of rows.
    const qsizetype before = m_rows.size();
    if (!followList(records)) {
        rebuild();
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row fresh = rowFor(records.at(i));
        QList<int> changed;
        for (int r = 0; r < m_roleCount; ++r) {
            // Values are matched by position, which relies on followList having put the rows in
            // the records' order. Position r stands for role firstRole + r.
            if (fresh.values.at(r) != m_rows.at(i).values.at(r))
                changed.append(firstRole + r);
        }
        if (changed.isEmpty())
            continue;
        // Stored before the signal, because views read data in answer to it.
        m_rows[i] = fresh;
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, changed);
    }
    if (m_rows.size() != before)
        emit countChanged();
}

bool RecordListModel::followList(const QList<ProjectRecord> &records)
{
    QList<QUuid> wanted;
    QSet<QUuid> wantedSet;
    for (const ProjectRecord &record : records) {
        wanted.append(record.id);
        wantedSet.insert(record.id);
    }
    // Rows are told apart by their id; a list that holds one twice cannot be
    // followed row by row.
    if (wantedSet.size() != wanted.size())
        return false;

    // Neighbouring rows that go are removed as one range, from the end up. With rows A, B, C, D
    // and only A and D wanted, last stops at 2, first walks back to 1, two rows go, and the scan
    // resumes at 0.
    for (qsizetype last = m_rows.size() - 1; last >= 0;) {
        if (wantedSet.contains(m_rows.at(last).id)) {
            --last;
            continue;
        }
        qsizetype first = last;
        while (first > 0 && !wantedSet.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, int(first), int(last));
        m_rows.remove(first, last - first + 1);
        endRemoveRows();
        last = first - 1;
    }

    QSet<QUuid> kept;
    for (const Row &row : std::as_const(m_rows))
        kept.insert(row.id);
    qsizetype place = 0;
    for (const QUuid &id : std::as_const(wanted)) {
        if (!kept.contains(id))
            continue;
        if (m_rows.at(place).id != id) {
            qsizetype from = place + 1;
            // The search needs no bound: the id is among the kept rows, and the places before this
            // one hold other ids.
            while (m_rows.at(from).id != id)
                ++from;
            // Rows only move up, so the destination is simply place. Turning A, B, C into C, A, B
            // takes one move, from 2 to 0.
            beginMoveRows({}, int(from), int(from), {}, int(place));
            m_rows.move(from, place);
            endMoveRows();
        }
        ++place;
    }

    // What is left are the rows of the kept imlets in the new order; the new
    // ones go in between.
    for (qsizetype i = 0; i < wanted.size();) {
        if (kept.contains(wanted.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < wanted.size() && !kept.contains(wanted.at(end)))
            ++end;
        // Everything before i is final, so record and row numbers agree. For A, X, Y, B with X and
        // Y new, i is 1 and end is 3, giving one insertion of rows 1 to 2.
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k)
            m_rows.insert(k, rowFor(records.at(k)));
        endInsertRows();
        i = end;
    }
    return true;
}

int RecordListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant RecordListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    // Other roles, Qt's built-in display role among them, get an invalid value.
    if (role < firstRole || role >= firstRole + m_roleCount)
        return {};
    return m_rows.at(index.row()).values.at(role - firstRole);
}

QUuid RecordListModel::idAt(int row) const
{
    // A row out of range gives a null id, so callers may pass -1 from rowOf.
    return row >= 0 && row < m_rows.size() ? m_rows.at(row).id : QUuid();
}

int RecordListModel::rowOf(const QUuid &id) const
{
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).id == id)
            return int(i);
    }
    return -1;
}
