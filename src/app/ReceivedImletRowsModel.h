#pragma once

#include "ReceivedImletRow.h"

#include <QAbstractListModel>
#include <QList>
#include <QString>

// The rows of "Shared with me": the received imlets the sidebar is given,
// while a search is typed only those whose name holds it (as typed, capitals
// and small letters alike), ordered by name. Each row carries what its view
// draws, worked out by the row's rules.
//
// Without a sharing center it is fed nothing, so it stays empty and the
// section never shows.
class ReceivedImletRowsModel : public QAbstractListModel
{
    Q_OBJECT

public:
    // Apart from the other sections' roles, so the sidebar's one list can
    // hold both kinds of row.
    enum Role {
        IdentityRole = Qt::UserRole + 600,
        NameRole,
        SubtitleRole,
        HelpRole,
        DimmedRole,
        AvailableRole,
        MenuItemsRole,
        InfoRole,
    };

    explicit ReceivedImletRowsModel(QObject *parent = nullptr);

    void setEntries(const QList<ReceivedImletRow::Entry> &entries);
    void setSearch(const QString &search);
    // The entry listed under that identity now; none when it is not listed.
    std::optional<ReceivedImletRow::Entry> entry(const QString &identity) const;

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    void update();
    static QVariant valueOf(const ReceivedImletRow::Entry &entry, int role);

    QList<ReceivedImletRow::Entry> m_entries;
    QString m_search;
    QList<ReceivedImletRow::Entry> m_shown;
};
