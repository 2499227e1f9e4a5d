#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>
#include <QQmlEngine>
#include <QUuid>
#include <QVariant>

#include <array>

#include "RegistryStore.h"

// The imlets of the store as rows for the window: name, run state and what
// the row's button does. The model tells the views what changed: the roles
// of a row whose run changed state, rows inserted, removed or moved when the
// list changes; it resets only when it is given another store.
class ImletListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, StateTitleRole, RunStateRole, ActionTitleRole, CanActRole };

    explicit ImletListModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Start, stop or open the imlet of `id`, as its button says.
    Q_INVOKABLE void act(const QString &id);

signals:
    void storeChanged();
    void countChanged();

private:
    static constexpr int kRoleCount = CanActRole - IdRole + 1;

    // A row as the views last heard of it. The views read these values, not
    // the store, so that what they show changes only with the signal that
    // says so, and row numbers stay those the views know while the store's
    // list has already changed.
    struct Row {
        QUuid id;
        std::array<QVariant, kRoleCount> values;
    };

    Row rowFor(const ProjectRecord &record) const;
    void rebuild();
    void update();
    // Brings the rows into the store's order by removing, moving and
    // inserting; false when the store's list cannot be followed row by row.
    bool followList(const QList<ProjectRecord> &records);
    void followRuns();

    QPointer<RegistryStore> m_store;
    QList<Row> m_rows;
};
