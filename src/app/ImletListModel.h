#pragma once

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>

#include "RegistryStore.h"

// The imlets of the store as rows for the window: name, run state and what
// the row's button does.
class ImletListModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { IdRole = Qt::UserRole + 1, NameRole, StateTitleRole, StateColorRole, ActionTitleRole, CanActRole };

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
    void reset();

    QPointer<RegistryStore> m_store;
};
