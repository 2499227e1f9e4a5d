#include "ImletListModel.h"

#include "RunStateStyle.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "ManagedRun.h"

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
        connect(m_store, &RegistryStore::projectsChanged, this, &ImletListModel::reset);
        connect(m_store, &RegistryStore::runsChanged, this, &ImletListModel::reset);
        connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &ImletListModel::reset);
    }
    reset();
    emit storeChanged();
}

void ImletListModel::reset()
{
    // A run turns from starting to live by itself, when its ready deadline
    // passes, without a change the store announces.
    if (m_store) {
        for (ManagedRun *run : m_store->runs()) {
            connect(run, &ManagedRun::isStartingChanged, this, &ImletListModel::reset, Qt::UniqueConnection);
            connect(run, &ManagedRun::isStoppingChanged, this, &ImletListModel::reset, Qt::UniqueConnection);
        }
    }
    beginResetModel();
    endResetModel();
    emit countChanged();
}

int ImletListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_store ? 0 : int(m_store->projects().size());
}

QVariant ImletListModel::data(const QModelIndex &index, int role) const
{
    if (!m_store || !index.isValid() || index.row() >= m_store->projects().size())
        return {};
    const ProjectRecord &record = m_store->projects().at(index.row());
    const RunState state = m_store->runState(record.id);
    switch (role) {
    case IdRole:
        return uuidText(record.id);
    case NameRole:
        return record.name;
    case StateTitleRole:
        return title(state);
    case StateColorRole:
        return color(state).value_or(QColor(Qt::transparent));
    case ActionTitleRole:
        if (record.isCommand() && m_store->isRunning(record.id))
            return QStringLiteral("Stop");
        return record.primaryActionTitle();
    case CanActRole:
        return record.launch.kind != LaunchKind::none && !m_store->isStopping(record.id);
    default:
        return {};
    }
}

QHash<int, QByteArray> ImletListModel::roleNames() const
{
    return {
        {IdRole, "imletID"},
        {NameRole, "name"},
        {StateTitleRole, "stateTitle"},
        {StateColorRole, "stateColor"},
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
