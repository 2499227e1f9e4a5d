#pragma once

#include "ProjectRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QUuid>
#include <QVariant>

// A list of imlets as rows of values, one value per role, for the views.
// A subclass says which records the list holds and what each row shows; the
// model tells the views what changed since they last heard: the roles of a
// row whose values changed, and rows inserted, removed or moved when the
// list changes. It resets only when the list cannot be followed row by row
// (an imlet listed twice) or when the subclass asks for it.
//
// The views read the values kept here, not the records, so what they show
// changes only with the signal that says so, and row numbers stay those the
// views know while the records have already changed.
class RecordListModel : public QAbstractListModel
{
    Q_OBJECT

    Q_PROPERTY(int count READ rowCount NOTIFY countChanged)

public:
    // The roles are numbered from this one on, in the order of the values.
    static constexpr int firstRole = Qt::UserRole + 1;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;

    // The id of the imlet of `row`, as the model last told the views.
    QUuid idAt(int row) const;
    // The row of the imlet, -1 when it has none.
    int rowOf(const QUuid &id) const;

signals:
    void countChanged();

protected:
    // `roleCount` is the number of values of a row.
    RecordListModel(int roleCount, QObject *parent);

    // The records the list holds now, in order.
    virtual QList<ProjectRecord> currentRecords() const = 0;
    // What the row of `record` shows: exactly roleCount values.
    virtual QList<QVariant> rowValues(const ProjectRecord &record) const = 0;

    // Brings the rows up to the records and values of now.
    void refresh();
    // Throws the rows away and reads them anew.
    void rebuild();

private:
    struct Row {
        QUuid id;
        QList<QVariant> values;
    };

    Row rowFor(const ProjectRecord &record) const;
    // Brings the rows into the records' order by removing, moving and
    // inserting; false when the list cannot be followed row by row.
    bool followList(const QList<ProjectRecord> &records);

    int m_roleCount;
    QList<Row> m_rows;
};
