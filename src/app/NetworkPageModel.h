#pragma once

#include "ConnectionStore.h"
#include "SharingRecords.h"
#include "WatchTimer.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QVariantMap>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

#include "RegistryStore.h"
#include "SharingCenter.h"

// What the "My Network" page shows and does: the requests that wait for
// the user, the people listed with the page's filter, search and order,
// the invite button's look, and which person's page is open. The page
// changes nothing itself; every action goes to the sharing center or its
// connection store.
class NetworkPageModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY centerChanged)
    // The raw value of the filter: "All", "I share with", "Sharing with me".
    Q_PROPERTY(QString filter READ filterText WRITE setFilterText NOTIFY changed)
    Q_PROPERTY(QStringList filters READ filters CONSTANT)
    // The filter's place among `filters`, for the segmented picker.
    Q_PROPERTY(int filterIndex READ filterIndex WRITE setFilterIndex NOTIFY changed)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    // "name", "status", "iShare" or "theyShare".
    Q_PROPERTY(QString sort READ sortText NOTIFY changed)
    Q_PROPERTY(bool ascending READ ascending NOTIFY changed)
    // key, title, chevron (a symbol name, "" on columns not sorted by), help.
    Q_PROPERTY(QVariantList columns READ columns NOTIFY changed)
    // One map per listed person, in order: id, name, mac, dimmed, help,
    // status (NetworkKit::status), shared and received (stack icons).
    Q_PROPERTY(QVariantList people READ people NOTIFY changed)
    // Every connection but those waiting for my approval.
    Q_PROPERTY(int connectionCount READ connectionCount NOTIFY changed)
    // Anybody at all, in any state: the list and its headers show.
    Q_PROPERTY(bool hasConnections READ hasConnections NOTIFY changed)
    Q_PROPERTY(int attentionCount READ attentionCount NOTIFY changed)
    // One map per attention row, in group order: key, group, title, detail,
    // decline, accept, avatarName, offer (an info map, absent for a plain
    // invite or a person), fingerprint (approvals only, "" when the key is
    // not base64).
    Q_PROPERTY(QVariantList attention READ attention NOTIFY changed)
    Q_PROPERTY(bool copied READ copied NOTIFY copiedChanged)
    Q_PROPERTY(QString inviteTitle READ inviteTitle NOTIFY copiedChanged)
    Q_PROPERTY(QString inviteSymbol READ inviteSymbol NOTIFY copiedChanged)
    // The person whose page shows instead of the list; it may be stale.
    Q_PROPERTY(QString selected READ selected NOTIFY selectedChanged)
    // Whether the selected person still is a connection, so their page shows.
    Q_PROPERTY(bool showsConnection READ showsConnection NOTIFY selectedChanged)

public:
    enum class Filter { all, iShare, theyShare };
    enum class Sort { name, status, iShare, theyShare };

    // What the list is made from besides the connections themselves.
    struct ListRules {
        Filter filter = Filter::all;
        QString query;
        Sort sort = Sort::name;
        bool ascending = true;
        QSet<QString> online;
        // How many of my imlets the person may open, and how many of theirs
        // I hold.
        std::function<qsizetype(const QString &person)> sharedCount;
        std::function<qsizetype(const QString &person)> receivedCount;
    };

    struct AttentionRow {
        enum class Group { offer, newConnection, approval, shareRequest };
        Group group = Group::offer;
        QString key;
        QString title;
        QString detail;
        QString decline;
        QString accept;
        QString avatarName;
        std::optional<SharedImletInfo> offer;
        QString fingerprint;
    };

    static constexpr std::chrono::milliseconds copiedFor{2500};
    static constexpr std::chrono::milliseconds refreshEvery{30000};

    explicit NetworkPageModel(QObject *parent = nullptr);
    ~NetworkPageModel() override;

    // Tests hand in timers on their own clock and the time statuses read.
    void setTimerMaker(WatchTimerMaker maker);
    void setClock(std::function<QDateTime()> now);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);

    static QString rawValue(Filter filter);
    static std::optional<Filter> filter(const QString &raw);
    static QString rawValue(Sort sort);
    static std::optional<Sort> sort(const QString &raw);
    static QString title(Sort sort);

    // The people the list shows, in order; those who wait for my approval
    // are never listed.
    static QList<Connection> listed(const QList<Connection> &connections, const ListRules &rules);

    Filter filterValue() const { return m_filter; }
    QString filterText() const { return rawValue(m_filter); }
    void setFilterText(const QString &raw);
    void setFilter(Filter filter);
    QStringList filters() const;
    int filterIndex() const { return int(m_filter); }
    void setFilterIndex(int index);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    Sort sortValue() const { return m_sort; }
    QString sortText() const { return rawValue(m_sort); }
    bool ascending() const { return m_ascending; }
    QVariantList columns() const;

    QList<Connection> listedPeople() const;
    QVariantList people() const;
    int connectionCount() const;
    bool hasConnections() const;
    int attentionCount() const;
    QList<AttentionRow> attentionRows() const;
    QVariantList attention() const;
    bool copied() const { return m_copied; }
    QString inviteTitle() const;
    QString inviteSymbol() const;
    QString selected() const { return m_selected; }
    bool showsConnection() const;

    // The page came up: everyone is checked, the person the center asks
    // for is opened, and checks follow every 30 seconds while it stays.
    Q_INVOKABLE void appeared();
    // A column title was pressed: the same column flips the order, another
    // becomes the order, ascending.
    Q_INVOKABLE void sortBy(const QString &column);
    // A person's row was pressed.
    Q_INVOKABLE void show(const QString &connectionID);
    // Back from a person's page to the list.
    Q_INVOKABLE void back();
    // Opens a person's page on request, as the center's focus asks.
    void open(const QString &connectionID);
    // Copies a link that connects one person with me.
    Q_INVOKABLE void copyInvite();
    // The two buttons of an attention row.
    Q_INVOKABLE void decline(const QString &key);
    Q_INVOKABLE void accept(const QString &key);

signals:
    void storeChanged();
    void centerChanged();
    void changed();
    void copiedChanged();
    void selectedChanged();

private:
    void answer(const QString &key, bool accepting);
    QDateTime now() const;
    void setCopied(bool copied);
    void setSelected(const QString &id);
    ListRules rules() const;
    QString projectName(const QUuid &id) const;

    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_center;
    QList<QMetaObject::Connection> m_centerWatch;
    Filter m_filter = Filter::all;
    QString m_query;
    Sort m_sort = Sort::name;
    bool m_ascending = true;
    bool m_copied = false;
    QString m_selected;
    WatchTimerMaker m_timers;
    std::function<QDateTime()> m_now;
    std::unique_ptr<WatchTimer> m_copiedTimer;
    std::unique_ptr<WatchTimer> m_refreshTimer;
};
