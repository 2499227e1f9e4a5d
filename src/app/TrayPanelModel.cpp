/*
 * Derives the panel's lists, texts and button states from the store and the keep-awake object
 * whenever they are read, and caches none of them. Changes in those objects are passed on as
 * listsChanged and keepAwakeStateChanged, which make bindings read again. Row clicks arrive with
 * an id as text, which recordOf() turns into a current record. Port conflicts link three methods:
 * startFavorites() fills the m_waiting queue, conflictChanged() notices that the screen is free,
 * and openWaiting() empties the queue until the next conflict.
 */
#include "TrayPanelModel.h"

#include "DesktopOpener.h"
#include "DisplayAddress.h"
#include "ImletCategory.h"
#include "KeepAwake.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "RunStateLook.h"
#include "UuidText.h"
#include "WebAddress.h"

#include <QLocale>
#include <QTimer>
#include <QUrl>

namespace {

struct KeepAwakeChoice {
    const char *title;
    int seconds; // 0: until turned off, -1: off
};

// The position is the key: keepAwakeChoices() lists the titles in this order and chooseKeepAwake()
// takes the index back, so index 1 means 3600 seconds.
constexpr KeepAwakeChoice kChoices[] = {
    {"Off", -1},
    {"For 1 Hour", 3600},
    {"For 4 Hours", 14400},
    {"Until I Turn It Off", 0},
};

} // namespace

TrayPanelModel::TrayPanelModel(QObject *parent)
    : QObject(parent)
    , m_now([] { return QDateTime::currentDateTimeUtc(); })
{
}

void TrayPanelModel::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // The waiting ids came from the previous store's records and must not be opened in another
    // store.
    m_waiting.clear();
    if (store) {
        // A braced list holds members of one type, so a signal with different parameters needs its
        // own connect.
        for (auto signal : {&RegistryStore::projectsChanged, &RegistryStore::activeLaunchIDsChanged,
                            &RegistryStore::runsChanged})
            connect(store, signal, this, &TrayPanelModel::listsChanged);
        connect(store, &RegistryStore::runChanged, this, &TrayPanelModel::listsChanged);
        connect(store, &RegistryStore::portConflictChanged, this, &TrayPanelModel::conflictChanged);
    }
    emit storeChanged();
    emit listsChanged();
    emit waitingFavoritesChanged();
}

void TrayPanelModel::setKeepAwake(KeepAwake *keepAwake)
{
    if (keepAwake == m_keepAwake)
        return;
    if (m_keepAwake)
        disconnect(m_keepAwake, nullptr, this, nullptr);
    m_keepAwake = keepAwake;
    if (keepAwake) {
        for (auto signal : {&KeepAwake::manualChanged, &KeepAwake::isActiveChanged,
                            &KeepAwake::isActiveForAppsChanged, &KeepAwake::whileRunningChanged})
            connect(keepAwake, signal, this, &TrayPanelModel::keepAwakeStateChanged);
    }
    emit keepAwakeChanged();
    emit keepAwakeStateChanged();
}

void TrayPanelModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit queryChanged();
    // The sections and the empty text are notified by listsChanged, so without this the panel
    // would keep the rows of the old query.
    emit listsChanged();
}

void TrayPanelModel::setClock(std::function<QDateTime()> now)
{
    m_now = std::move(now);
    // The status compares a manual end with the clock, so a new clock can change it.
    emit keepAwakeStateChanged();
}

QList<ProjectRecord> TrayPanelModel::runningProjects() const
{
    QList<ProjectRecord> list;
    if (!m_store)
        return list;
    for (const ProjectRecord &record : m_store->projects()) {
        if (m_store->isRunning(record.id))
            list.append(record);
    }
    return list;
}

QList<ProjectRecord> TrayPanelModel::favoriteProjects() const
{
    QList<ProjectRecord> list;
    if (!m_store)
        return list;
    for (const ProjectRecord &record : m_store->projects()) {
        // A running favourite is left out, so it appears once, under Running, and
        // startableFavorites() needs no running check of its own.
        if (record.isFavorite && !m_store->isRunning(record.id))
            list.append(record);
    }
    return list;
}

QList<ProjectRecord> TrayPanelModel::startableFavorites() const
{
    QList<ProjectRecord> list;
    for (const ProjectRecord &record : favoriteProjects()) {
        // Favourites of other launch kinds stay in their section but are not started in bulk, and
        // they alone do not bring up the button.
        if (record.launch.kind == LaunchKind::command)
            list.append(record);
    }
    return list;
}

QList<ProjectRecord> TrayPanelModel::searchResults() const
{
    QList<ProjectRecord> list;
    // Every text contains the empty one, so without this test an empty query would match all
    // records.
    if (!m_store || m_query.isEmpty())
        return list;
    for (const ProjectRecord &record : m_store->projects()) {
        if (record.name.contains(m_query, Qt::CaseInsensitive) || record.summary.contains(m_query, Qt::CaseInsensitive))
            list.append(record);
    }
    return list;
}

int TrayPanelModel::runningCount() const
{
    // Counts the records listed under Running, whereas TrayController counts active launch ids.
    return int(runningProjects().size());
}

QString TrayPanelModel::liveText() const
{
    const int count = runningCount();
    return count == 0 ? QString() : QStringLiteral("%1 live").arg(count);
}

int TrayPanelModel::liveState()
{
    return RunStateLook::number(RunState::live);
}

QVariantList TrayPanelModel::sections() const
{
    const auto section = [this](const QString &title, const QList<ProjectRecord> &records, const QString &empty) {
        QVariantList rows;
        for (const ProjectRecord &record : records)
            rows.append(rowValues(record));
        return QVariantMap{{"title", title}, {"rows", rows}, {"emptyText", records.isEmpty() ? empty : QString()}};
    };
    // A search replaces both usual sections with a single one, kept even without rows because it
    // carries "No matches". Of 12 matches the first 8 are shown.
    if (!m_query.isEmpty())
        return {section(QStringLiteral("Results"), searchResults().mid(0, resultLimit), QStringLiteral("No matches"))};
    QVariantList list;
    if (const QList<ProjectRecord> running = runningProjects(); !running.isEmpty())
        list.append(section(QStringLiteral("Running"), running, {}));
    if (const QList<ProjectRecord> favorites = favoriteProjects(); !favorites.isEmpty())
        list.append(section(QStringLiteral("Favorites"), favorites, {}));
    return list;
}

QString TrayPanelModel::emptyText() const
{
    // The same conditions as in sections(), so this text is there exactly when that list is empty;
    // a change to one needs the other changed too.
    if (!m_query.isEmpty() || !runningProjects().isEmpty() || !favoriteProjects().isEmpty())
        return {};
    return QStringLiteral("Star an imlet to keep it here.");
}

QVariantMap TrayPanelModel::rowValues(const ProjectRecord &record) const
{
    const ManagedRun *run = m_store ? m_store->run(record.id) : nullptr;
    const bool running = m_store && m_store->isRunning(record.id);

    QString subtitle;
    bool warns = false;
    // A failure shows only while the imlet is stopped. A running row keeps an empty subtitle, and
    // any other stopped row names its category.
    if (run && run->failed() && !running) {
        subtitle = QStringLiteral("Last run failed");
        warns = true;
    } else if (!running) {
        subtitle = title(record.category());
    }

    QString address, addressText;
    if (running && run && run->detectedURL()) {
        const QUrl url = *run->detectedURL();
        address = url.toString();
        // QUrl::port() is -1 when the address names no port. An address with port 5173 is shown as
        // ":5173", one without goes through displayAddress().
        addressText = url.port() > 0 ? QStringLiteral(":%1").arg(url.port()) : displayAddress(url);
    }

    // With nothing to launch the pill is hidden, and its texts and flags are blank or false with
    // it. During a stop it stays visible but disabled.
    const bool hasAction = record.launch.kind != LaunchKind::none;
    return {
        {"id", uuidText(record.id)},
        {"name", record.name},
        {"subtitle", subtitle},
        {"subtitleWarns", warns},
        {"iconPath", record.iconPath.value_or(QString())},
        {"initial", record.initial()},
        {"hue", record.hue()},
        {"openHelp", QStringLiteral("Open %1 in Imlet").arg(record.name)},
        {"address", address},
        {"addressText", addressText},
        {"addressHelp", address.isEmpty() ? QString() : QStringLiteral("Open ") + address},
        {"pillShown", hasAction},
        {"pillTitle", !hasAction ? QString() : running ? QStringLiteral("Stop") : record.primaryActionTitle()},
        {"pillSymbol", !hasAction ? QString() : running ? QStringLiteral("stop.fill") : record.primaryActionSymbol()},
        {"pillStops", hasAction && running},
        {"pillEnabled", hasAction && !(run && run->isStopping())},
    };
}

bool TrayPanelModel::keepAwakeFilled() const
{
    return m_keepAwake && m_keepAwake->isActive();
}

QString TrayPanelModel::keepAwakeLabel() const
{
    if (!m_keepAwake)
        return QStringLiteral("Off");
    switch (m_keepAwake->manualMode()) {
    case KeepAwake::Mode::indefinitely:
        return QStringLiteral("On");
    case KeepAwake::Mode::until:
        // The mode alone does not tell whether the hold still applies, so the object is asked.
        return m_keepAwake->manualIsActive() ? QStringLiteral("On") : QStringLiteral("Off");
    case KeepAwake::Mode::off:
        break;
    }
    return QStringLiteral("Off");
}

QString TrayPanelModel::keepAwakeStatus() const
{
    if (!m_keepAwake)
        return QStringLiteral("Off");
    // The order below sets which state is told first: a manual hold before one for running imlets,
    // and a hold in effect before a setting that may bring one. A timed hold whose end equals or
    // precedes the clock falls through to the later cases. The comparison is between moments in
    // time, so the UTC clock works with a date in any zone.
    const KeepAwake::Manual &manual = m_keepAwake->manual();
    if (manual.mode == KeepAwake::Mode::until && manual.date > m_now())
        return QStringLiteral("Until ") + QLocale().toString(manual.date.toLocalTime().time(), QLocale::ShortFormat);
    if (manual.mode == KeepAwake::Mode::indefinitely)
        return QStringLiteral("Until you turn it off");
    if (m_keepAwake->isActiveForApps())
        return QStringLiteral("On while imlets run");
    if (m_keepAwake->whileRunning())
        return QStringLiteral("Turns on while imlets run");
    return QStringLiteral("Off");
}

QStringList TrayPanelModel::keepAwakeChoices()
{
    QStringList titles;
    for (const KeepAwakeChoice &choice : kChoices)
        titles.append(QString::fromLatin1(choice.title));
    return titles;
}

std::optional<ProjectRecord> TrayPanelModel::recordOf(const QString &id) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    // Callers touch the store only after a record has come back, which is why toggle() does not
    // test m_store itself.
    if (!m_store || !uuid)
        return std::nullopt;
    return m_store->record(*uuid);
}

void TrayPanelModel::toggle(const QString &id)
{
    if (const std::optional<ProjectRecord> record = recordOf(id))
        m_store->toggle(*record);
}

void TrayPanelModel::openRow(const QString &id)
{
    // The record serves only as a check; the id is passed on as text.
    if (recordOf(id))
        emit openAppRequested(id);
}

void TrayPanelModel::openApp()
{
    emit openAppRequested(QString());
}

void TrayPanelModel::openAddress(const QString &address)
{
    // Only what a run printed as its own web address goes to the desktop.
    if (isWebAddress(address))
        DesktopOpener::shared().openUrl(QUrl(address));
}

void TrayPanelModel::startFavorites()
{
    if (!m_store)
        return;
    // The list is a copy, so open() may change the store during the loop. With A's conflict on
    // screen, B with a taken port is queued while C with a free one is opened at once.
    for (const ProjectRecord &record : startableFavorites()) {
        // A second conflict would replace the one on screen: it waits.
        if (m_store->portConflict() && m_store->portConflict(record)) {
            // Pressing the button again while favourites wait must not queue them twice.
            if (!m_waiting.contains(record.id))
                m_waiting.append(record.id);
            continue;
        }
        m_store->open(record, true);
    }
    emit waitingFavoritesChanged();
}

void TrayPanelModel::conflictChanged()
{
    // The signal does not say whether a conflict came or went, so the queue moves on only when
    // none is left.
    if (m_waiting.isEmpty() || !m_store || m_store->portConflict())
        return;
    // After the closing sheet has finished with the conflict it showed.
    QTimer::singleShot(0, this, &TrayPanelModel::openWaiting);
}

void TrayPanelModel::openWaiting()
{
    // The call comes through the event loop, and the store may have gone in between; the QPointer
    // is then null.
    if (!m_store)
        return;
    // open() can raise a new conflict, which ends the loop with the rest still queued. If B of B
    // and C conflicts, C stays until that conflict closes and conflictChanged() runs again.
    while (!m_waiting.isEmpty() && !m_store->portConflict()) {
        // Taken off before the checks, so a skipped entry also shortens the queue and the loop
        // comes to an end.
        const QUuid id = m_waiting.takeFirst();
        const std::optional<ProjectRecord> record = m_store->record(id);
        // Removed, no longer a favourite or started meanwhile: nothing to do.
        if (!record || !record->isFavorite || m_store->isRunning(id))
            continue;
        m_store->open(*record, true);
    }
    emit waitingFavoritesChanged();
}

void TrayPanelModel::chooseKeepAwake(int index)
{
    // An index outside the table, such as -1 for no selection, changes nothing.
    if (!m_keepAwake || index < 0 || index >= int(std::size(kChoices)))
        return;
    // The markers -1 and 0 are sorted out first and do not reach keepAwakeFor() as durations;
    // index 2 passes 14400.
    const int seconds = kChoices[index].seconds;
    if (seconds < 0)
        m_keepAwake->turnOff();
    else if (seconds == 0)
        m_keepAwake->keepAwakeIndefinitely();
    else
        m_keepAwake->keepAwakeFor(seconds);
}

void TrayPanelModel::quit()
{
    emit quitRequested();
}
