#pragma once

#include <QAbstractListModel>
#include <QList>
#include <QPointer>

// The rows of several list models with the same roles, one after the
// other, as one list: the sidebar's sections in one scrolling list, whose
// view makes only the rows on screen. Every change of a part reaches the
// views as that change, at the rows it takes in the whole list: inserts,
// removals, moves within a part and changed roles; a reset of a part resets
// the whole.
class SidebarRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // The parts are not owned and must outlive the model, or be gone before
    // it is used again.
    explicit SidebarRowsModel(const QList<QAbstractItemModel *> &parts, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    // Where the part's rows begin in the whole list.
    int offset(const QAbstractItemModel *part) const;
    void follow(QAbstractItemModel *part);

    QList<QPointer<QAbstractItemModel>> m_parts;
};
