#include "ImletListModel.h"

#include "RunStateLook.h"
#include "RunStateStyle.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "ManagedRun.h"

#include <QSet>

ImletListModel::ImletListModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

void ImletListModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store) {
        connect(m_store, &RegistryStore::projectsChanged, this, &ImletListModel::update);
        connect(m_store, &RegistryStore::runsChanged, this, &ImletListModel::update);
        connect(m_store, &RegistryStore::runChanged, this, &ImletListModel::update);
        connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &ImletListModel::update);
        connect(m_store, &QObject::destroyed, this, &ImletListModel::rebuild);
    }
    rebuild();
    emit storeChanged();
}

ImletListModel::Row ImletListModel::rowFor(const ProjectRecord &record) const
{
    const RunState state = m_store->runState(record.id);
    Row row;
    row.id = record.id;
    row.values[IdRole - IdRole] = uuidText(record.id);
    row.values[NameRole - IdRole] = record.name;
    row.values[StateTitleRole - IdRole] = title(state);
    row.values[RunStateRole - IdRole] = RunStateLook::number(state);
    row.values[ActionTitleRole - IdRole] = record.isCommand() && m_store->isRunning(record.id)
        ? QStringLiteral("Stop")
        : record.primaryActionTitle();
    row.values[CanActRole - IdRole] = record.launch.kind != LaunchKind::none && !m_store->isStopping(record.id);
    return row;
}

void ImletListModel::rebuild()
{
    const qsizetype before = m_rows.size();
    beginResetModel();
    m_rows.clear();
    if (m_store) {
        for (const ProjectRecord &record : m_store->projects())
            m_rows.append(rowFor(record));
    }
    endResetModel();
    followRuns();
    if (m_rows.size() != before)
        emit countChanged();
}

void ImletListModel::update()
{
    if (!m_store)
        return;
    followRuns();
    const QList<ProjectRecord> &records = m_store->projects();
    const qsizetype before = m_rows.size();
    if (!followList(records)) {
        rebuild();
        return;
    }
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        const Row fresh = rowFor(records.at(i));
        QList<int> changed;
        for (int r = 0; r < kRoleCount; ++r) {
            if (fresh.values[r] != m_rows[i].values[r])
                changed.append(IdRole + r);
        }
        if (changed.isEmpty())
            continue;
        m_rows[i] = fresh;
        const QModelIndex at = index(int(i));
        emit dataChanged(at, at, changed);
    }
    if (m_rows.size() != before)
        emit countChanged();
}

bool ImletListModel::followList(const QList<ProjectRecord> &records)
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
            while (m_rows.at(from).id != id)
                ++from;
            beginMoveRows({}, int(from), int(from), {}, int(place));
            m_rows.move(from, place);
            endMoveRows();
        }
        ++place;
    }

    // What is left are the rows of the kept imlets in the store's order; the
    // new ones go in between.
    for (qsizetype i = 0; i < wanted.size();) {
        if (kept.contains(wanted.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < wanted.size() && !kept.contains(wanted.at(end)))
            ++end;
        beginInsertRows({}, int(i), int(end - 1));
        for (qsizetype k = i; k < end; ++k)
            m_rows.insert(k, rowFor(records.at(k)));
        endInsertRows();
        i = end;
    }
    return true;
}

void ImletListModel::followRuns()
{
    // A run turns from starting to live by itself, when its ready deadline
    // passes, without a change the store announces.
    if (!m_store)
        return;
    for (ManagedRun *run : m_store->runs()) {
        connect(run, &ManagedRun::isStartingChanged, this, &ImletListModel::update, Qt::UniqueConnection);
        connect(run, &ManagedRun::isStoppingChanged, this, &ImletListModel::update, Qt::UniqueConnection);
    }
}

int ImletListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant ImletListModel::data(const QModelIndex &index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid))
        return {};
    if (role < IdRole || role > CanActRole)
        return {};
    return m_rows.at(index.row()).values[role - IdRole];
}

QHash<int, QByteArray> ImletListModel::roleNames() const
{
    return {
        {IdRole, "imletID"},
        {NameRole, "name"},
        {StateTitleRole, "stateTitle"},
        {RunStateRole, "runState"},
        {ActionTitleRole, "actionTitle"},
        {CanActRole, "canAct"},
    };
}

void ImletListModel::act(const QString &id)
{
    if (!m_store)
        return;
    const auto uuid = parseUuid(id);
    if (!uuid)
        return;
    if (const auto record = m_store->record(*uuid))
        m_store->toggle(*record);
}
