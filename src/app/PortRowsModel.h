#pragma once

#include "PortScanner.h"
#include "ProjectRecord.h"

#include <QAbstractListModel>
#include <QList>
#include <QQmlEngine>
#include <QString>

#include <optional>

// One section of the Ports page: the listeners held by imlets Imlet runs, or
// those of every other process, one row per port with the texts of its
// cells and the actions that apply to it. A new list changes only the rows
// that changed: rows keep their place by the listener's identity (port and
// pid), and a changed row reports the roles that changed.
class PortRowsModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The Ports page's model makes its sections.")

    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The count beside the title; empty when there is none to show.
    Q_PROPERTY(QString countText READ countText NOTIFY countChanged)
    // What an empty section says: "Looking…" until the first scan is in.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY emptyTextChanged)

public:
    enum class Section { imlet, other };

    struct Row {
        PortScanner::Listener listener;
        // The listener's process's start, in clock ticks after boot, read
        // with the scan; it tells that process apart from a later one that
        // gets the same pid.
        std::optional<unsigned long long> startTicks;
        // The imlet whose running run owns the listener's process group.
        std::optional<ProjectRecord> imlet;

        bool operator==(const Row &) const = default;
    };

    enum Role {
        IdRole = Qt::UserRole + 1,
        PortRole,
        PortTextRole,
        FromImletRole,
        ImletIDRole,
        StartedByRole,
        ShowTooltipRole,
        IconPathRole,
        InitialRole,
        HueRole,
        ProcessTextRole,
        FolderTextRole,
        AddressRole,
        OpenTooltipRole,
        CanAddRole,
        CanQuitRole,
        CanStopRole,
    };

    explicit PortRowsModel(Section section, QObject *parent = nullptr);

    Section section() const { return m_section; }
    QString title() const;
    int count() const { return int(m_rows.size()); }
    QString countText() const;
    QString emptyText() const;

    const QList<Row> &rows() const { return m_rows; }
    std::optional<Row> row(const QString &id) const;
    void setRows(const QList<Row> &rows);
    void setLoaded(bool loaded);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // The value of `role` for a row of `section`.
    static QVariant value(const Row &row, Section section, int role);
    // The address a listener's open and copy buttons use, "http://localhost:<port>".
    static QString address(int port);

signals:
    void countChanged();
    void emptyTextChanged();

private:
    Section m_section;
    QList<Row> m_rows;
    bool m_loaded = false;
};
