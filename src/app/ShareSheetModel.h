#pragma once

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

    Q_PROPERTY(SharingCenter *center READ center WRITE setCenter NOTIFY changed)
    Q_PROPERTY(QString projectID READ projectID WRITE setProjectID NOTIFY changed)
    Q_PROPERTY(QString projectName READ projectName WRITE setProjectName NOTIFY changed)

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

public:
    using Clock = std::function<QDateTime()>;

    explicit ShareSheetModel(QObject *parent = nullptr);

    SharingCenter *center() const { return m_center; }
    void setCenter(SharingCenter *center);
    QString projectID() const;
    void setProjectID(const QString &id);
    QString projectName() const { return m_projectName; }
    void setProjectName(const QString &name);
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

signals:
    void changed();

private:
    std::optional<Connection> find(const QString &person) const;
    bool holds(const QString &person) const;
    QString statusText(const Connection &person) const;
    void answer(const QString &person, bool allow);

    QPointer<SharingCenter> m_center;
    QMetaObject::Connection m_watch;
    QUuid m_project;
    QString m_projectName;
    Clock m_now;
    std::chrono::milliseconds m_highlightTime{1400};
    QStringList m_order;
    QString m_query;
    bool m_onlyShared = false;
    QString m_highlighted;
    bool m_showsAllRequests = false;
};
