#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QMap>
#include <QObject>
#include <QStringList>
#include <QUuid>
#include <QVariant>

// Stands in for a view: it keeps what the model told it, row by row, and
// notes every signal. A dataChanged must name exactly the roles whose values
// changed; a value that changes without one is what a view would never show.
// Rows are found by their "imletID" role and named by their "name" role.
class ViewStandIn
{
public:
    enum class Kind { reset, inserted, removed, moved, changed };
    struct Event {
        Kind kind;
        int first = -1;
        int last = -1;
        QList<int> roles;
    };

    static const char *name(Kind kind);

    explicit ViewStandIn(QAbstractItemModel &model);

    QVariant value(int row, int role) const { return m_rows.value(row).value(role); }
    // The value of the role of that name.
    QVariant value(int row, const QByteArray &roleName) const;
    int rowOf(const QUuid &id) const;
    QStringList names() const;
    // Whether what it holds is what the model holds now.
    bool matchesModel() const;
    // The kinds of signal seen, each once, in the order first seen.
    QList<Kind> kindsSeen() const;

    QList<Event> events;
    QStringList faults;

private:
    QMap<int, QVariant> read(int row) const;
    void readAll();
    void takeChange(int row, const QList<int> &roles);

    QAbstractItemModel &m_model;
    QList<int> m_roles;
    QList<QMap<int, QVariant>> m_rows;
    QObject m_context;
};
