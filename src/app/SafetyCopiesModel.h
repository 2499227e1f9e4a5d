#pragma once

#include "SafetyCopies.h"

#include <QAbstractListModel>
#include <QDateTime>
#include <QPointer>
#include <QQmlEngine>

#include <functional>
#include <optional>

#include "RegistryStore.h"

// The rows of the safety-copies view and what its buttons do: the texts are
// made here, the view only lays them out.
class SafetyCopiesModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool hasPending READ hasPending NOTIFY pendingChanged)
    Q_PROPERTY(QString pendingMessage READ pendingMessage NOTIFY pendingChanged)
    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    enum Role { DateTextRole = Qt::UserRole + 1, DetailTextRole, CanRestoreRole, PathRole };

    explicit SafetyCopiesModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    bool hasPending() const { return m_pending.has_value(); }
    QString pendingMessage() const;

    // Reads the copies again from the store.
    Q_INVOKABLE void refresh();
    // Asks for confirmation before restoring the copy of `row`.
    Q_INVOKABLE void ask(int row);
    Q_INVOKABLE void confirm();
    Q_INVOKABLE void cancel();
    Q_INVOKABLE void showFolder();

    static QString countText(const std::optional<int> &count);

    // The clock the relative times are measured against; tests set their own.
    std::function<QDateTime()> now = [] { return QDateTime::currentDateTime(); };

signals:
    void storeChanged();
    void pendingChanged();
    void countChanged();

private:
    QPointer<RegistryStore> m_store;
    QList<SafetyCopy> m_copies;
    std::optional<SafetyCopy> m_pending;
};
