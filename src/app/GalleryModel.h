#pragma once

#include "GalleryFilter.h"

#include <QAbstractListModel>
#include <QPointer>
#include <QQmlEngine>
#include <QVariantList>

class RegistryStore;
class SharingCenter;
class TrayPanelModel;

// The gallery page's state: one row per own imlet it shows, in the
// gallery's order, and everything else the page lays out (texts, chips,
// which parts show, the shared list). The rows report moves, inserts,
// removals and changes of the roles that changed, so a view keeps the items
// it built; a run's change touches only its own row.
class GalleryModel : public QAbstractListModel
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(bool runningOnly READ runningOnly WRITE setRunningOnly NOTIFY runningOnlyChanged)
    // The selected chip's key (GalleryFilter::key); starts as "all". A key
    // that names no filter is refused.
    Q_PROPERTY(QString filter READ filterKey WRITE setFilterKey NOTIFY filterChanged)

    Q_PROPERTY(int count READ count NOTIFY pageChanged)
    Q_PROPERTY(QString title READ title NOTIFY pageChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY pageChanged)
    Q_PROPERTY(bool showsEmptyGallery READ showsEmptyGallery NOTIFY pageChanged)
    Q_PROPERTY(bool showsEmptyState READ showsEmptyState NOTIFY pageChanged)
    Q_PROPERTY(QString emptyTitle READ emptyTitle NOTIFY pageChanged)
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY pageChanged)
    // {key, title, count, selected, live} per chip, in order.
    Q_PROPERTY(QVariantList chips READ chips NOTIFY pageChanged)
    // SharingValues::received maps, in the gallery's order.
    Q_PROPERTY(QVariantList sharedItems READ sharedItems NOTIFY pageChanged)
    Q_PROPERTY(bool showsOwnHeader READ showsOwnHeader NOTIFY pageChanged)
    Q_PROPERTY(bool showsSharedGroup READ showsSharedGroup NOTIFY pageChanged)
    Q_PROPERTY(bool showsAddRow READ showsAddRow NOTIFY pageChanged)
    Q_PROPERTY(bool showsStartFavorites READ showsStartFavorites NOTIFY pageChanged)

public:
    enum Role { imletIDRole = Qt::UserRole + 1, nameRole, runStateRole, favoriteRole };

    explicit GalleryModel(QObject *parent = nullptr);
    ~GalleryModel() override;

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    bool runningOnly() const { return m_runningOnly; }
    void setRunningOnly(bool runningOnly);
    GalleryFilter filter() const { return m_filter; }
    void setFilter(const GalleryFilter &filter);
    QString filterKey() const { return m_filter.key(); }
    void setFilterKey(const QString &key);

    int rowCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    QString title() const;
    QString subtitle() const;
    bool showsEmptyGallery() const;
    bool showsEmptyState() const;
    QString emptyTitle() const;
    QString emptyText() const;
    QVariantList chips() const;
    QVariantList sharedItems() const;
    bool showsOwnHeader() const { return !m_rows.isEmpty() && !m_shared.isEmpty(); }
    bool showsSharedGroup() const { return m_hasCenter && !m_shared.isEmpty(); }
    bool showsAddRow() const { return showsSharedGroup() && !m_hasOwn; }
    bool showsStartFavorites() const { return !m_runningOnly && m_startable; }

    const QList<ReceivedImlet> &shared() const { return m_shared; }
    QList<QUuid> rowIDs() const;

    // What the items' actions do, by the imlet's id text.
    // Nothing while stopping, stop when running, else open with the port check.
    Q_INVOKABLE void primary(const QString &id);
    // An icon tile's click: the page for an imlet that runs or has no start
    // action (showRequested), else open with the port check.
    Q_INVOKABLE void activate(const QString &id);
    Q_INVOKABLE void reveal(const QString &id);
    Q_INVOKABLE void favorite(const QString &id);
    Q_INVOKABLE void addToDock(const QString &id);
    // Web addresses only, to the desktop's browser.
    Q_INVOKABLE void openAddress(const QUrl &address);
    // The tray panel's operation: every stopped favourite opens with the
    // port check, each conflict shown in turn.
    Q_INVOKABLE void startFavorites();

    // Recomputes everything from the store now.
    enum class Replace { byIdentity, inPlace };
    void refresh(Replace replace = Replace::byIdentity);

signals:
    void storeChanged();
    void runningOnlyChanged();
    void filterChanged();
    void pageChanged();
    void showRequested(const QString &id);

private:
    struct Row {
        QUuid id;
        QString name;
        int runState = 0;
        bool favorite = false;
        bool operator==(const Row &) const = default;
    };
    Row rowFor(const ProjectRecord &record) const;
    void applyRows(const QList<Row> &rows);
    void replaceRows(const QList<Row> &rows);
    static QList<int> changedRoles(const Row &was, const Row &now);
    static bool narrowsOrWidens(const QList<Row> &from, const QList<Row> &to);
    void runChanged(const QUuid &id);
    void watchCenter();
    std::optional<ProjectRecord> recordFor(const QString &id) const;

    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_center;
    bool m_runningOnly = false;
    GalleryFilter m_filter;
    QList<Row> m_rows;
    QList<ReceivedImlet> m_shared;
    QList<GalleryChip> m_chips;
    bool m_hasOwn = false;
    bool m_hasCenter = false;
    int m_receivedCount = 0;
    bool m_unreadable = false;
    bool m_startable = false;
    QList<QMetaObject::Connection> m_storeConnections;
    QMetaObject::Connection m_centerConnection;
    TrayPanelModel *m_starter = nullptr;
};
