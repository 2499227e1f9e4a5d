/*
 * Lists the user's own imlets as rows and holds the gallery page's other values: shared items,
 * filter chips, counts and flags. Store and sharing signals and the filter setters lead to
 * refresh(), which reads one GallerySource, derives all of these from it, brings m_rows to the new
 * rows through applyRows() or replaceRows(), and then emits pageChanged. A change in a single run
 * takes a shorter way: runChanged() updates that imlet's row alone. The actions that take an id
 * look the record up in the store, not in the rows.
 */
#include "GalleryModel.h"

#include "DesktopOpener.h"
#include "RegistryStore.h"
#include "RunState.h"
#include "SharingCenter.h"
#include "SharingValues.h"
#include "TrayPanelModel.h"
#include "UuidText.h"
#include "WebAddress.h"

#include <QHash>

#include <algorithm>

GalleryModel::GalleryModel(QObject *parent)
    : QAbstractListModel(parent)
{
}

GalleryModel::~GalleryModel() = default;

void GalleryModel::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    for (const QMetaObject::Connection &c : std::as_const(m_storeConnections))
        disconnect(c);
    m_storeConnections.clear();
    m_store = store;
    // The starter is bound to one store, so a change of store replaces it. Its parent is this
    // model, which deletes the last one.
    delete m_starter;
    m_starter = nullptr;
    if (m_store) {
        auto again = [this] { refresh(); };
        m_storeConnections = {
            connect(m_store, &RegistryStore::projectsChanged, this, again),
            connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, again),
            connect(m_store, &RegistryStore::sharingChanged, this, again),
            connect(m_store, &RegistryStore::sharingCenterChanged, this, [this] {
                // The center may be another object now, so its signal is connected anew before the
                // rows are read.
                watchCenter();
                refresh();
            }),
            connect(m_store, &RegistryStore::runChanged, this, &GalleryModel::runChanged),
        };
        m_starter = new TrayPanelModel(this);
        m_starter->setStore(m_store);
    }
    watchCenter();
    emit storeChanged();
    refresh();
}

void GalleryModel::watchCenter()
{
    // Disconnecting an empty or already broken connection does nothing, so this also holds for the
    // first call and after the center is gone.
    disconnect(m_centerConnection);
    m_center = m_store ? m_store->sharing() : nullptr;
    // Who is online is not part of the store's own change signal.
    if (m_center)
        m_centerConnection = connect(m_center, &SharingCenter::onlineChanged, this, [this] { refresh(); });
}

void GalleryModel::setRunningOnly(bool runningOnly)
{
    if (runningOnly == m_runningOnly)
        return;
    m_runningOnly = runningOnly;
    emit runningOnlyChanged();
    refresh();
}

void GalleryModel::setFilter(const GalleryFilter &filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit filterChanged();
    // Only a change of filter asks for rows to be overwritten in place, and refresh() still
    // decides whether that suits the two lists.
    refresh(Replace::inPlace);
}

void GalleryModel::setFilterKey(const QString &key)
{
    // A key that stands for no filter leaves the present one as it is.
    if (const std::optional<GalleryFilter> filter = GalleryFilter::fromKey(key))
        setFilter(*filter);
}

int GalleryModel::rowCount(const QModelIndex &parent) const
{
    // The list is flat, so a valid parent, which is one of the rows, has no children.
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant GalleryModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= m_rows.size())
        return {};
    const Row &row = m_rows.at(index.row());
    switch (role) {
    case imletIDRole:
        return uuidText(row.id);
    case nameRole:
        return row.name;
    case runStateRole:
        return row.runState;
    case favoriteRole:
        return row.favorite;
    }
    return {};
}

QHash<int, QByteArray> GalleryModel::roleNames() const
{
    return {{imletIDRole, "imletID"}, {nameRole, "name"}, {runStateRole, "runState"}, {favoriteRole, "isFavorite"}};
}

GalleryModel::Row GalleryModel::rowFor(const ProjectRecord &record) const
{
    // The state is kept as a number, so that data() can hand it to views and changedRoles() can
    // compare it; without a store it is 0.
    return {record.id, record.name, m_store ? int(m_store->runState(record.id)) : 0, record.isFavorite};
}

QList<QUuid> GalleryModel::rowIDs() const
{
    QList<QUuid> ids;
    for (const Row &row : m_rows)
        ids << row.id;
    return ids;
}

void GalleryModel::refresh(Replace replace)
{
    GallerySource source;
    // Without a store the source stays as constructed, and the steps below run on it just the
    // same.
    if (m_store)
        source = GallerySource::read(*m_store);
    QList<Row> rows;
    for (const ProjectRecord &record : Gallery::filteredProjects(source, m_runningOnly, m_filter))
        rows << rowFor(record);
    // The page's values are set before the rows change, so whatever responds to a row signal by
    // reading them finds the new ones.
    m_shared = Gallery::sharedWithMeItems(source, m_runningOnly, m_filter);
    m_chips = Gallery::filterChips(source, m_runningOnly);
    m_hasOwn = !source.projects.isEmpty();
    m_hasCenter = source.hasCenter;
    m_receivedCount = source.hasCenter ? int(source.received.size()) : 0;
    m_unreadable = m_store && m_store->isRegistryUnreadable();
    m_startable = !Gallery::favoritesToStart(source).isEmpty();
    // Going from A, B, C to B, D overwrites in place, since neither list holds all of the other.
    // Going from A, B, C to B is left to applyRows(), which removes A and C and keeps B's item.
    if (replace == Replace::inPlace && !narrowsOrWidens(m_rows, rows))
        replaceRows(rows);
    else
        applyRows(rows);
    emit pageChanged();
}

// Equal rows give an empty list, which replaceRows() takes as nothing to report.
QList<int> GalleryModel::changedRoles(const Row &was, const Row &now)
{
    QList<int> roles;
    if (was.id != now.id)
        roles << imletIDRole;
    if (was.name != now.name)
        roles << nameRole;
    if (was.runState != now.runState)
        roles << runStateRole;
    if (was.favorite != now.favorite)
        roles << favoriteRole;
    return roles;
}

// Whether one list holds every imlet of the other: a filter that only
// narrows or widens the list keeps the rest where it is.
bool GalleryModel::narrowsOrWidens(const QList<Row> &from, const QList<Row> &to)
{
    // Order does not matter: A, B, C and C, A pass, while A, B and B, C do not. An empty list
    // passes with any other, so filling or emptying the gallery goes through applyRows().
    const QList<Row> &shorter = from.size() <= to.size() ? from : to;
    const QList<Row> &longer = from.size() <= to.size() ? to : from;
    QSet<QUuid> ids;
    for (const Row &row : longer)
        ids.insert(row.id);
    return std::all_of(shorter.begin(), shorter.end(), [&](const Row &row) { return ids.contains(row.id); });
}

// A filter that shows other imlets: the rows are overwritten where they
// stand and only the count's difference is inserted or removed, so each
// item on screen stays and reads another imlet, where removing and
// inserting would have the views put items away and make or fetch others.
void GalleryModel::replaceRows(const QList<Row> &rows)
{
    // Neighbours that changed alike are reported together.
    const qsizetype common = std::min(rows.size(), m_rows.size());
    // `first` is where the current stretch of rows begins and `changed` the roles they share. If
    // rows 0 to 2 change id and name and row 3 stays equal, reaching row 3 reports 0 to 2 at once,
    // and the empty role list that follows is skipped.
    qsizetype first = 0;
    QList<int> changed;
    auto report = [&](qsizetype end) {
        if (!changed.isEmpty() && end > first)
            emit dataChanged(index(int(first)), index(int(end - 1)), changed);
    };
    for (qsizetype i = 0; i < common; ++i) {
        QList<int> roles = changedRoles(m_rows.at(i), rows.at(i));
        // Overwritten before the report, because views read the new values while dataChanged is
        // being delivered.
        m_rows[i] = rows.at(i);
        if (roles != changed) {
            report(i);
            first = i;
            changed = roles;
        }
    }
    report(common);
    if (rows.size() > m_rows.size()) {
        // The last index is inclusive: growing from 5 rows to 8 inserts 5 to 7, and shrinking from
        // 8 to 5 removes 5 to 7.
        beginInsertRows({}, int(m_rows.size()), int(rows.size() - 1));
        m_rows.append(rows.mid(m_rows.size()));
        endInsertRows();
    } else if (rows.size() < m_rows.size()) {
        beginRemoveRows({}, int(rows.size()), int(m_rows.size() - 1));
        m_rows.resize(rows.size());
        endRemoveRows();
    }
}

// Brings the rows to `rows` in as few steps as a view can follow: what went
// is removed, what is new inserted, what changed place moved, and what
// stayed but changed reported by its changed roles only.
void GalleryModel::applyRows(const QList<Row> &rows)
{
    QSet<QUuid> wanted;
    for (const Row &row : rows)
        wanted.insert(row.id);
    QSet<QUuid> held;
    for (const Row &row : std::as_const(m_rows))
        held.insert(row.id);
    // Another program's file may list one imlet twice; rows are found by id,
    // so such a list can only be shown afresh.
    if (wanted.size() != rows.size() || held.size() != m_rows.size()) {
        beginResetModel();
        m_rows = rows;
        endResetModel();
        return;
    }
    // Walks from the end so that a removal does not shift the rows still to be checked. Neighbours
    // go as one range: in A, x, y, B with x and y unwanted, i = 2 finds first = 1, removes 1 to 2
    // and goes on at 0.
    for (qsizetype i = m_rows.size() - 1; i >= 0; --i) {
        if (wanted.contains(m_rows.at(i).id))
            continue;
        qsizetype first = i;
        while (first > 0 && !wanted.contains(m_rows.at(first - 1).id))
            --first;
        beginRemoveRows({}, int(first), int(i));
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first;
    }
    QHash<QUuid, qsizetype> place;
    for (qsizetype i = 0; i < m_rows.size(); ++i)
        place.insert(m_rows.at(i).id, i);
    // At the start of each pass the rows before `target` already have the ids and order of `rows`,
    // and each pass extends that part by one row, or by a whole range of new ones.
    for (qsizetype target = 0; target < rows.size(); ++target) {
        const Row &row = rows.at(target);
        if (target < m_rows.size() && m_rows.at(target).id == row.id)
            continue;
        const auto found = place.constFind(row.id);
        if (found == place.constEnd()) {
            // New rows that come together go in as one range: a view
            // follows one insert of many far faster than many of one.
            qsizetype end = target + 1;
            // With A, B held and A, n, m, B wanted, target 1 finds end = 3 and inserts rows 1 to
            // 2, after which B is already in place.
            while (end < rows.size() && !place.contains(rows.at(end).id))
                ++end;
            beginInsertRows({}, int(target), int(end - 1));
            // Room for the whole range is made at once with blank rows, which are filled before
            // endInsertRows() lets the views read them.
            m_rows.insert(target, end - target, Row());
            for (qsizetype i = target; i < end; ++i) {
                m_rows[i] = rows.at(i);
                place.insert(rows.at(i).id, i);
            }
            endInsertRows();
            // The loop's own step then carries on at `end`, the first row after the range.
            target = end - 1;
            continue;
        } else {
            // Where it stands now: at or after `target`, since everything
            // before is already in order.
            qsizetype from = target + 1;
            // The id is among the held rows and not at `target` or before it, so the search ends
            // before the list does.
            while (m_rows.at(from).id != row.id)
                ++from;
            // Rows only move towards the front. With `target` below `from` the destination lies
            // outside the moved range, as beginMoveRows() demands.
            beginMoveRows({}, int(from), int(from), {}, int(target));
            m_rows.move(from, target);
            endMoveRows();
        }
        // Positions after `target` shifted; only membership is read below.
        place.insert(row.id, target);
    }
    // Both lists now have the same length and the same ids in the same order, so only name, run
    // state and favourite can differ. Rows inserted above are already equal and are passed over.
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const Row &now = rows.at(i);
        Row &was = m_rows[i];
        if (was == now)
            continue;
        const QList<int> roles = changedRoles(was, now);
        was = now;
        emit dataChanged(index(int(i)), index(int(i)), roles);
    }
}

// Updates the one row without a refresh(), so the chips, the shared items and the choice of rows
// stay as they were. An id that has no row changes nothing.
void GalleryModel::runChanged(const QUuid &id)
{
    if (!m_store)
        return;
    for (qsizetype i = 0; i < m_rows.size(); ++i) {
        Row &row = m_rows[i];
        if (row.id != id)
            continue;
        const int state = int(m_store->runState(id));
        // A run can report a change that leaves its state the same; the views are then not
        // disturbed.
        if (state != row.runState) {
            row.runState = state;
            emit dataChanged(index(int(i)), index(int(i)), {runStateRole});
        }
        return;
    }
}

QString GalleryModel::title() const
{
    return m_runningOnly ? QStringLiteral("Running") : QStringLiteral("Gallery");
}

QString GalleryModel::subtitle() const
{
    if (m_runningOnly)
        return QStringLiteral("What Imlet is running right now.");
    // Applies only while there are no imlets of the user's own and others share some.
    if (!m_hasOwn && m_receivedCount > 0)
        return QStringLiteral("What others share with you.");
    return QStringLiteral("Everything you've built, ready to run.");
}

bool GalleryModel::showsEmptyGallery() const
{
    // An unreadable registry also yields no imlets of one's own, so it is kept from passing for an
    // empty gallery.
    return !m_hasOwn && !m_runningOnly && !m_unreadable && m_receivedCount == 0;
}

bool GalleryModel::showsEmptyState() const
{
    // The two empty pages exclude each other. With imlets of one's own but a filter that matches
    // none, this one shows.
    return !showsEmptyGallery() && m_rows.isEmpty() && m_shared.isEmpty();
}

QString GalleryModel::emptyTitle() const
{
    return m_hasOwn ? QStringLiteral("Nothing here yet") : QStringLiteral("Your gallery is empty");
}

QString GalleryModel::emptyText() const
{
    return m_hasOwn ? QStringLiteral("Try another filter.")
                    : QStringLiteral("Add an imlet, or run /imlet in a Claude Code or Codex session.");
}

QVariantList GalleryModel::chips() const
{
    QVariantList list;
    for (const GalleryChip &chip : m_chips) {
        list << QVariantMap{{u"key"_qs, chip.filter.key()},
                            {u"title"_qs, chip.title},
                            {u"count"_qs, chip.count},
                            {u"selected"_qs, chip.filter == m_filter},
                            {u"live"_qs, chip.filter.kind == GalleryFilter::Kind::running}};
    }
    return list;
}

QVariantList GalleryModel::sharedItems() const
{
    QVariantList list;
    list.reserve(m_shared.size());
    for (const ReceivedImlet &item : m_shared)
        list << SharingValues::received(item);
    return list;
}

// Gives none for text that is no UUID, for a missing store and for an id the store does not hold.
// A value therefore means that m_store is set, which the callers rely on when they use it
// unchecked.
std::optional<ProjectRecord> GalleryModel::recordFor(const QString &id) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    if (!m_store || !uuid)
        return std::nullopt;
    return m_store->record(*uuid);
}

void GalleryModel::primary(const QString &id)
{
    if (const std::optional<ProjectRecord> record = recordFor(id))
        m_store->toggle(*record);
}

void GalleryModel::activate(const QString &id)
{
    const std::optional<ProjectRecord> record = recordFor(id);
    if (!record)
        return;
    // An imlet that cannot be launched or already runs is shown by the page, which gets its id by
    // signal; any other is opened through the store.
    if (record->launch.kind == LaunchKind::none || m_store->isRunning(record->id))
        emit showRequested(uuidText(record->id));
    else
        m_store->open(*record, true);
}

void GalleryModel::reveal(const QString &id)
{
    if (const std::optional<ProjectRecord> record = recordFor(id))
        m_store->revealInFinder(*record);
}

void GalleryModel::favorite(const QString &id)
{
    if (const std::optional<ProjectRecord> record = recordFor(id))
        m_store->toggleFavorite(*record);
}

void GalleryModel::addToDock(const QString &id)
{
    if (const std::optional<ProjectRecord> record = recordFor(id))
        m_store->addToDock(*record, true);
}

void GalleryModel::openAddress(const QUrl &address)
{
    // A card hands over what a run printed or a record holds: only web
    // addresses reach the desktop.
    if (isWebAddress(address.toString()))
        DesktopOpener::shared().openUrl(address);
}

void GalleryModel::startFavorites()
{
    // The starter exists only while a store is set, so without one this does nothing.
    if (m_starter)
        m_starter->startFavorites();
}
