#pragma once

#include "KeepAwake.h"
#include "ProjectRecord.h"
#include "RegistryStore.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QVariantList>

#include <functional>


// What the tray panel shows and what its buttons do: the running imlets and
// the favourites (or what a search finds), the keep-awake row and the
// bottom bar. The panel only lays these out and hands its clicks here.
//
// "Start favorites" opens every stopped favourite with the port check. The
// store shows one port conflict at a time, so a favourite whose port is
// taken while another conflict is on screen waits here and is opened, with
// the check again, once that conflict is closed: every conflict is shown,
// one after another, and none is lost.
class TrayPanelModel : public QObject
{
    Q_OBJECT
    QML_ELEMENT

    Q_PROPERTY(RegistryStore *store READ store WRITE setStore NOTIFY storeChanged)
    Q_PROPERTY(KeepAwake *keepAwake READ keepAwake WRITE setKeepAwake NOTIFY keepAwakeChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)

    Q_PROPERTY(int runningCount READ runningCount NOTIFY listsChanged)
    // "2 live"; empty while nothing runs, when the header shows no count.
    Q_PROPERTY(QString liveText READ liveText NOTIFY listsChanged)
    // The state the header's dot shows beside the count.
    Q_PROPERTY(int liveState READ liveState CONSTANT)
    // One map per section shown: "title", "rows" (maps as rowValues gives
    // them) and "emptyText" ("No matches" for a search that finds nothing).
    Q_PROPERTY(QVariantList sections READ sections NOTIFY listsChanged)
    // What the list area shows instead of any section; empty while there is one.
    Q_PROPERTY(QString emptyText READ emptyText NOTIFY listsChanged)
    Q_PROPERTY(bool showsStartFavorites READ showsStartFavorites NOTIFY listsChanged)
    // Favourites still waiting for a port conflict to be closed.
    Q_PROPERTY(int waitingFavorites READ waitingFavorites NOTIFY waitingFavoritesChanged)

    Q_PROPERTY(bool keepAwakeFilled READ keepAwakeFilled NOTIFY keepAwakeStateChanged)
    // "On" or "Off", after the manual choice only.
    Q_PROPERTY(QString keepAwakeLabel READ keepAwakeLabel NOTIFY keepAwakeStateChanged)
    Q_PROPERTY(QString keepAwakeStatus READ keepAwakeStatus NOTIFY keepAwakeStateChanged)
    Q_PROPERTY(QStringList keepAwakeChoices READ keepAwakeChoices CONSTANT)

public:
    // The search shows at most this many results.
    static constexpr int resultLimit = 8;

    explicit TrayPanelModel(QObject *parent = nullptr);

    RegistryStore *store() const { return m_store; }
    void setStore(RegistryStore *store);
    KeepAwake *keepAwake() const { return m_keepAwake; }
    void setKeepAwake(KeepAwake *keepAwake);
    QString query() const { return m_query; }
    void setQuery(const QString &query);
    // What the status line tells a manual end against; tests put in their own.
    void setClock(std::function<QDateTime()> now);

    // The lists, in the store's order.
    QList<ProjectRecord> runningProjects() const;
    QList<ProjectRecord> favoriteProjects() const;
    QList<ProjectRecord> startableFavorites() const;
    // Every record whose name or summary holds the query as typed, letter
    // case aside; the panel shows only the first resultLimit.
    QList<ProjectRecord> searchResults() const;

    int runningCount() const;
    QString liveText() const;
    static int liveState();
    QVariantList sections() const;
    QString emptyText() const;
    bool showsStartFavorites() const { return !startableFavorites().isEmpty(); }
    int waitingFavorites() const { return int(m_waiting.size()); }

    // The row of `record`: "id", "name", "subtitle", "subtitleWarns",
    // "iconPath", "initial", "hue", "openHelp", "address" (empty when none
    // is shown), "addressText", "addressHelp", "pillShown", "pillTitle",
    // "pillSymbol", "pillStops", "pillEnabled".
    QVariantMap rowValues(const ProjectRecord &record) const;

    bool keepAwakeFilled() const;
    QString keepAwakeLabel() const;
    QString keepAwakeStatus() const;
    static QStringList keepAwakeChoices();

    // The pill: stops a running imlet, opens a stopped one with the port
    // check, nothing while it stops.
    Q_INVOKABLE void toggle(const QString &id);
    Q_INVOKABLE void openRow(const QString &id);
    Q_INVOKABLE void openApp();
    Q_INVOKABLE void openAddress(const QString &address);
    Q_INVOKABLE void startFavorites();
    // By its place in keepAwakeChoices.
    Q_INVOKABLE void chooseKeepAwake(int index);
    Q_INVOKABLE void quit();

signals:
    void storeChanged();
    void keepAwakeChanged();
    void queryChanged();
    void listsChanged();
    void waitingFavoritesChanged();
    void keepAwakeStateChanged();
    // The main window is to come forward, on the imlet of `id` when it is
    // not empty.
    void openAppRequested(const QString &id);
    // The panel's power button: a quit that never offers the background.
    void quitRequested();

private:
    std::optional<ProjectRecord> recordOf(const QString &id) const;
    void conflictChanged();
    void openWaiting();

    QPointer<RegistryStore> m_store;
    QPointer<KeepAwake> m_keepAwake;
    QString m_query;
    std::function<QDateTime()> m_now;
    QList<QUuid> m_waiting;
};
