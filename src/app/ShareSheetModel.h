#pragma once

#include "ProjectRecord.h"
#include "RegistryStore.h"
#include "SharedReach.h"
#include "SharingCenter.h"

#include <QDateTime>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <chrono>
#include <functional>
#include <optional>
#include <set>

// The people and requests of one imlet's share sheet: who may open it, who
// may also start it, who waits for an answer. Every list is read afresh
// from the center on each of its changes; only the order of the people is
// taken once, when the sheet is shown, so that ticking somebody never moves
// their row. Decisions go straight to the center, which saves at once; the
// sheet keeps nothing when it closes.
class ShareSheetModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    // The registry whose copy of the record the sheet shows and whose record
    // the reach edits change; the center is the registry's.
    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY changed)
    Q_PROPERTY(SharingCenter *center READ center NOTIFY changed)
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString projectName READ projectName NOTIFY changed)
    Q_PROPERTY(QString iconPath READ iconPath NOTIFY changed)
    Q_PROPERTY(QString iconInitial READ iconInitial NOTIFY changed)
    Q_PROPERTY(double iconHue READ iconHue NOTIFY changed)
    Q_PROPERTY(QString badgeText READ badgeText CONSTANT)

    Q_PROPERTY(QString title READ title NOTIFY changed)
    Q_PROPERTY(QString subtitle READ subtitle CONSTANT)

    // {id, name, detail}; only the first two until all are asked for.
    Q_PROPERTY(QVariantList requestRows READ requestRows NOTIFY changed)
    // "<n> more", or "" when every request is listed.
    Q_PROPERTY(QString moreRequestsText READ moreRequestsText NOTIFY changed)

    // "none", "plain" (one to five people) or "box" (six or more, searchable).
    Q_PROPERTY(QString peopleLayout READ peopleLayout NOTIFY changed)
    // {id, name, shared, permissionIndex, permissionTitle, dot, status,
    // shareLabel, menuLabel, highlighted}: every person for "plain", the
    // filtered ones for "box".
    Q_PROPERTY(QVariantList personRows READ personRows NOTIFY changed)
    Q_PROPERTY(QString noneFoundText READ noneFoundText CONSTANT)
    Q_PROPERTY(QStringList permissionTitles READ permissionTitles CONSTANT)
    // {key, title, symbol, divider} of the access menu; the key is the index.
    Q_PROPERTY(QVariantList permissionChoices READ permissionChoices CONSTANT)

    // The summary row of the long list: shown only with someone shared.
    Q_PROPERTY(bool showsSummary READ showsSummary NOTIFY changed)
    Q_PROPERTY(QString summaryText READ summaryText NOTIFY changed)
    // {id, name, tooltip, label}: the first eight people with access.
    Q_PROPERTY(QVariantList summaryAvatars READ summaryAvatars NOTIFY changed)
    // "+<n - 8>" or "Show all"; "" below nine people with access.
    Q_PROPERTY(QString countButtonText READ countButtonText NOTIFY changed)
    Q_PROPERTY(QString countButtonHelp READ countButtonHelp NOTIFY changed)

    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY changed)
    Q_PROPERTY(bool onlyShared READ onlyShared NOTIFY changed)
    Q_PROPERTY(QString highlighted READ highlighted NOTIFY changed)
    // The row of `highlighted` in personRows, or -1.
    Q_PROPERTY(int highlightedRow READ highlightedRow NOTIFY changed)

    // Return means Done only once a live invite is out and nobody waits.
    Q_PROPERTY(bool doneIsDefault READ doneIsDefault NOTIFY changed)

    // What the imlet reaches on this computer: the warning alone until the
    // record names something or the owner edits it here.
    Q_PROPERTY(QString reachWarning READ reachWarning CONSTANT)
    Q_PROPERTY(bool reachExpandable READ reachExpandable NOTIFY changed)
    Q_PROPERTY(bool showsReach READ showsReach NOTIFY changed)
    Q_PROPERTY(QString reachStateText READ reachStateText NOTIFY changed)
    Q_PROPERTY(QString reachHelp READ reachHelp NOTIFY changed)
    Q_PROPERTY(QString reachHeading READ reachHeading NOTIFY changed)
    Q_PROPERTY(QString reachEditLabel READ reachEditLabel NOTIFY changed)
    // "•  <what it may do>" for each item shown, in the fixed order.
    Q_PROPERTY(QStringList reachDetails READ reachDetails NOTIFY changed)
    // {title, on} for each item, in the fixed order, for the editor.
    Q_PROPERTY(QVariantList reachChoices READ reachChoices NOTIFY changed)
    Q_PROPERTY(bool editsReach READ editsReach WRITE setEditsReach NOTIFY changed)

public:
    using Clock = std::function<QDateTime()>;

    explicit ShareSheetModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    SharingCenter *center() const { return m_center; }
    QString projectID() const;
    void setProjectID(const QString &id);
    QUuid project() const { return m_project; }
    // The copy of the record taken when the sheet was given it.
    std::optional<ProjectRecord> record() const { return m_record; }
    QString projectName() const;
    QString iconPath() const;
    QString iconInitial() const;
    double iconHue() const;
    QString badgeText() const;
    void setClock(Clock now) { m_now = std::move(now); }
    // How long a highlighted row stays tinted.
    void setHighlightTime(std::chrono::milliseconds time) { m_highlightTime = time; }

    QString title() const;
    QString subtitle() const;

    // What the sheet derives from the center, in display order.
    QList<Connection> people() const;
    QList<Connection> sharedPeople() const;
    QList<Connection> requests() const;
    QList<Connection> filteredPeople() const;

    QVariantList requestRows() const;
    QString moreRequestsText() const;
    QString peopleLayout() const;
    QVariantList personRows() const;
    QString noneFoundText() const;
    QStringList permissionTitles() const;
    QVariantList permissionChoices() const;
    bool showsSummary() const;
    QString summaryText() const;
    QVariantList summaryAvatars() const;
    QString countButtonText() const;
    QString countButtonHelp() const;
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    bool onlyShared() const { return m_onlyShared; }
    QString highlighted() const { return m_highlighted; }
    int highlightedRow() const;
    bool doneIsDefault() const;

    QString reachWarning() const;
    // The set shown: the one edited here, else the record's.
    std::set<SharedReach> shownReach() const;
    bool reachExpandable() const;
    bool showsReach() const { return m_showsReach; }
    QString reachStateText() const;
    QString reachHelp() const;
    QString reachHeading() const;
    QString reachEditLabel() const;
    QStringList reachDetails() const;
    QVariantList reachChoices() const;
    bool editsReach() const { return m_editsReach; }
    void setEditsReach(bool edits);

    // The sheet is shown: people with access first, then by name as file
    // browsers sort it; the center checks everyone again.
    Q_INVOKABLE void snapshotOrder();
    Q_INVOKABLE void setShared(const QString &person, bool on);
    // 0 "Can open", 1 "Can open and start".
    Q_INVOKABLE void setPermissionIndex(const QString &person, int index);
    Q_INVOKABLE void approve(const QString &person);
    Q_INVOKABLE void decline(const QString &person);
    Q_INVOKABLE void showAllRequests();
    Q_INVOKABLE void flipOnlyShared();
    Q_INVOKABLE void highlight(const QString &person);
    Q_INVOKABLE void flipShowsReach();
    // `index` in the fixed order of the items. Saves the registry's own
    // record at once, so edits made elsewhere since the sheet opened stay.
    Q_INVOKABLE void setReach(int index, bool on);

signals:
    void changed();

private:
    std::optional<Connection> find(const QString &person) const;
    bool holds(const QString &person) const;
    QString statusText(const Connection &person) const;
    void answer(const QString &person, bool allow);
    void setCenter(SharingCenter *center);
    void takeRecord();

    QPointer<RegistryStore> m_store;
    QPointer<SharingCenter> m_center;
    QMetaObject::Connection m_watch;
    QMetaObject::Connection m_storeWatch;
    QUuid m_project;
    std::optional<ProjectRecord> m_record;
    std::optional<std::set<SharedReach>> m_reach;
    bool m_editsReach = false;
    bool m_showsReach = false;
    Clock m_now;
    std::chrono::milliseconds m_highlightTime{1400};
    QStringList m_order;
    QString m_query;
    bool m_onlyShared = false;
    QString m_highlighted;
    bool m_showsAllRequests = false;
};
