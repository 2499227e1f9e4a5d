/*
 * Turns the store's projects into rows and keeps them in step with it. Signals of the store and of
 * its runs lead to update, which first follows any new runs and then refreshes the rows; being
 * given another store, or losing the one held, rebuilds them instead. A button press goes the
 * other way, through act to the store.
 */
#include "ImletListModel.h"

#include "ManagedRun.h"
#include "RegistryStore.h"
#include "RunStateLook.h"
#include "RunStateStyle.h"
#include "UuidText.h"

// The roles are consecutive, so the count comes to 6, as many values as rowValues lists. A new
// role needs its value there, in the same order, and its name in roleNames.
ImletListModel::ImletListModel(QObject *parent)
    : RecordListModel(CanActRole - IdRole + 1, parent)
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
        // Qt clears m_store before destroyed is emitted, so currentRecords is already empty here;
        // update would return at once and leave the old rows standing.
        connect(m_store, &QObject::destroyed, this, &ImletListModel::rebuild);
    }
    rebuild();
    followRuns();
    emit storeChanged();
}

QList<ProjectRecord> ImletListModel::currentRecords() const
{
    return m_store ? m_store->projects() : QList<ProjectRecord>();
}

QList<QVariant> ImletListModel::rowValues(const ProjectRecord &record) const
{
    const RunState state = m_store->runState(record.id);
    return {
        uuidText(record.id),
        record.name,
        title(state),
        RunStateLook::number(state),
        record.isCommand() && m_store->isRunning(record.id) ? QStringLiteral("Stop") : record.primaryActionTitle(),
        record.launch.kind != LaunchKind::none && !m_store->isStopping(record.id),
    };
}

void ImletListModel::update()
{
    if (!m_store)
        return;
    followRuns();
    refresh();
}

void ImletListModel::followRuns()
{
    // A run turns from starting to live by itself, when its ready deadline
    // passes, without a change the store announces.
    if (!m_store)
        return;
    // This runs on every update and meets the same runs again; without the unique connection, one
    // change would call update once for each earlier pass.
    for (ManagedRun *run : m_store->runs()) {
        connect(run, &ManagedRun::isStartingChanged, this, &ImletListModel::update, Qt::UniqueConnection);
        connect(run, &ManagedRun::isStoppingChanged, this, &ImletListModel::update, Qt::UniqueConnection);
    }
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
