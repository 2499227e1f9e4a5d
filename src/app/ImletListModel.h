#pragma once

#include "RecordListModel.h"

#include <QPointer>
#include <QQmlEngine>

#include "RegistryStore.h"

// The imlets of the store, in its order, as rows for the window: name, run
// state and what the row's button does. It resets only when it is given
// another store.
class ImletListModel : public RecordListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)

public:
    enum Role { IdRole = firstRole, NameRole, StateTitleRole, RunStateRole, ActionTitleRole, CanActRole };

    explicit ImletListModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    QHash<int, QByteArray> roleNames() const override;

    // Start, stop or open the imlet of `id`, as its button says.
    Q_INVOKABLE void act(const QString &id);

signals:
    void storeChanged();

protected:
    QList<ProjectRecord> currentRecords() const override;
    QList<QVariant> rowValues(const ProjectRecord &record) const override;

private:
    void update();
    void followRuns();

    QPointer<RegistryStore> m_store;
};
