/*
 * Gathers what the sidebar shows from the window's state, the state's store and the store's
 * sharing center, and passes the user's choices back to them. Changes run down that chain:
 * setState connects the state, followStore the store and updateReceived the center, each dropping
 * its old connections before making new ones. The remembered pointers tell which objects are
 * connected now. Signals then make the views read the values again. Actions on a row look its id
 * up anew before acting, as the row may be gone by then.
 */
#include "SidebarModel.h"

#include "Appearance.h"
#include "Defaults.h"
#include "ImletMenu.h"
#include "ReceivedImletRowsModel.h"
#include "ConnectionStore.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SidebarRowsModel.h"
#include "UuidText.h"

#include <QVariantMap>

#include <algorithm>

namespace {

// The count alone does not dim an entry: with running at 0 the gallery stays undimmed, while the
// running page is dimmed.
QVariantMap pageEntry(ImletPage page, const QString &symbol, const QString &title, int running, int attention)
{
    return {
        {QStringLiteral("page"), ImletPages::rawValue(page)},
        {QStringLiteral("symbol"), symbol},
        {QStringLiteral("title"), title},
        {QStringLiteral("running"), running},
        {QStringLiteral("attention"), attention},
        // Only the running page has a count that can be nothing.
        {QStringLiteral("dimmed"), page == ImletPage::running && running == 0},
    };
}

} // namespace

// Members are initialised in the order the class declares them, so m_rows must stay declared after
// the three models it is given here.
SidebarModel::SidebarModel(QObject *parent)
    : QObject(parent)
    , m_favorites(new SidebarSectionModel(SidebarSectionModel::Section::favorites, this))
    , m_others(new SidebarSectionModel(SidebarSectionModel::Section::others, this))
    , m_received(new ReceivedImletRowsModel(this))
    , m_rows(new SidebarRowsModel({{m_favorites, QStringLiteral("favorites")},
                                   {m_others, QStringLiteral("others")},
                                   {m_received, QStringLiteral("shared")}},
                                  this))
{
    for (SidebarSectionModel *section : {m_favorites, m_others})
        connect(section, &RecordListModel::countChanged, this, &SidebarModel::sectionsChanged);
    // hasRows counts the received rows too, and their number can change through a reset as well as
    // through single insertions and removals.
    connect(m_received, &QAbstractItemModel::modelReset, this, &SidebarModel::sectionsChanged);
    connect(m_received, &QAbstractItemModel::rowsInserted, this, &SidebarModel::sectionsChanged);
    connect(m_received, &QAbstractItemModel::rowsRemoved, this, &SidebarModel::sectionsChanged);
    // The settings report changes of any key, so the others are filtered out. Changes made
    // elsewhere in the application arrive here too, which is why chooseAppearance emits nothing
    // itself.
    connect(&Defaults::shared(), &Defaults::valueChanged, this, [this](const QString &key) {
        if (key == appearanceKey)
            emit appearanceChanged();
    });
}

// The rows model goes before the sections it reads.
SidebarModel::~SidebarModel()
{
    // Deleting a child takes it out of its parent's list, so the QObject destructor, which runs
    // after this body, does not delete it a second time.
    delete m_rows;
}

QAbstractItemModel *SidebarModel::rows() const
{
    return m_rows;
}

void SidebarModel::setState(ContentViewState *state)
{
    // Setting the same state again must not get past here, or the connections below would be
    // remade and every view told to read again for nothing.
    if (m_state == state)
        return;
    // Cuts everything the old state sends to this object, the search lambda included, so a state
    // that is no longer shown can't alter the rows.
    if (m_state)
        disconnect(m_state, nullptr, this, nullptr);
    m_state = state;
    if (m_state) {
        connect(m_state, &ContentViewState::storeChanged, this, &SidebarModel::followStore);
        connect(m_state, &ContentViewState::sidebarSortChanged, this, &SidebarModel::sortChanged);
        connect(m_state, &ContentViewState::searchChanged, this,
                [this] { m_received->setSearch(m_state->search()); });
        // Qt clears QPointers before it emits destroyed, so followStore finds m_state null here
        // and lets go of the store as well.
        connect(m_state, &QObject::destroyed, this, &SidebarModel::followStore);
    }
    // The connection reports only later changes, so the search text already there is handed over
    // once by hand; without a state the search is emptied.
    m_received->setSearch(m_state ? m_state->search() : QString());
    // The sections get the state before followStore emits sectionsChanged, whose readers ask them
    // for their row counts.
    m_favorites->setState(state);
    m_others->setState(state);
    followStore();
    emit stateChanged();
    emit sortChanged();
}

void SidebarModel::followStore()
{
    RegistryStore *now = m_state ? m_state->store() : nullptr;
    // Connections are remade only for a different store, since a second set would deliver each
    // signal twice. The refresh below runs either way.
    if (now != m_store) {
        if (m_store)
            disconnect(m_store, nullptr, this, nullptr);
        m_store = now;
        if (m_store) {
            connect(m_store, &RegistryStore::activeLaunchIDsChanged, this, &SidebarModel::pagesChanged);
            connect(m_store, &RegistryStore::projectsChanged, this, &SidebarModel::footerTextChanged);
            connect(m_store, &RegistryStore::sharingChanged, this, &SidebarModel::updateReceived);
            connect(m_store, &RegistryStore::sharingCenterChanged, this, &SidebarModel::updateReceived);
        }
    }
    // Comes before sectionsChanged, so that whoever reads hasRows on that signal already counts
    // the new store's received rows.
    updateReceived();
    emit pagesChanged();
    emit footerTextChanged();
    emit sectionsChanged();
}

RegistryStore *SidebarModel::store() const
{
    // Asks the state each time, whereas m_store is the store whose signals are connected. Null
    // without a state or when the state has no store, so callers check it.
    return m_state ? m_state->store() : nullptr;
}

QVariantList SidebarModel::pages() const
{
    // Without a store the count is 0, which also dims the running page.
    const int running = store() ? int(store()->activeLaunchIDs().size()) : 0;
    QVariantList list{
        pageEntry(ImletPage::gallery, QStringLiteral("square.grid.2x2"), QStringLiteral("Gallery"), 0, 0),
        pageEntry(ImletPage::running, QStringLiteral("play.circle"), QStringLiteral("Running"), running, 0),
        pageEntry(ImletPage::ports, QStringLiteral("point.3.connected.trianglepath.dotted"), QStringLiteral("Ports"),
                  0, 0),
    };
    // The sharing center counts no questions yet.
    if (m_state && m_state->sharingAvailable())
        list << pageEntry(ImletPage::network, QStringLiteral("person.2"), QStringLiteral("My Network"), 0, 0);
    return list;
}

QString SidebarModel::footerText() const
{
    const qsizetype count = store() ? store()->projects().size() : 0;
    // Gives "0 imlets", also without a store, then "1 imlet" and "2 imlets".
    return QStringLiteral("%1 %2").arg(count).arg(count == 1 ? QStringLiteral("imlet") : QStringLiteral("imlets"));
}

QString SidebarModel::othersTitle() const
{
    // "All" only makes sense beside a favourites section, so the title changes when the first
    // favourite row appears or the last one goes.
    return m_favorites->rowCount() > 0 ? QStringLiteral("All imlets") : QStringLiteral("Imlets");
}

bool SidebarModel::hasRows() const
{
    return m_favorites->rowCount() > 0 || m_others->rowCount() > 0 || m_received->rowCount() > 0;
}

void SidebarModel::setReceived(const QList<ReceivedImletRow::Entry> &received)
{
    // updateReceived comes through here as well, so a list set by another caller lasts until its
    // next run.
    m_received->setEntries(received);
}

void SidebarModel::updateReceived()
{
    // Runs for the store's two sharing signals, for the center's own and from followStore, so it
    // must cope with an unchanged center: that one keeps its single connection and only the
    // entries are rebuilt.
    SharingCenter *center = m_store ? m_store->sharing() : nullptr;
    if (center != m_center) {
        if (m_center)
            disconnect(m_center, nullptr, this, nullptr);
        m_center = center;
        // The store follows the center's changes too, but not while it is
        // being set up: the center's own signal is the sure one.
        if (m_center)
            connect(m_center, &SharingCenter::changed, this, &SidebarModel::updateReceived);
    }
    QList<ReceivedImletRow::Entry> entries;
    if (m_center && m_center->connections()) {
        // This local name hides the store() method inside the block.
        const ConnectionStore &store = *m_center->connections();
        // Taken once before the loop, so all entries of one pass are judged by the same set of
        // owners online.
        const QSet<QString> online = m_center->online();
        for (const ReceivedImlet &item : store.received())
            entries.append({item.id(), ReceivedImletRow::input(item, store.connection(item.ownerID),
                                                                online.contains(item.ownerID))});
    }
    // Reached without a center or connections too: the empty list then clears rows left from an
    // earlier center.
    setReceived(entries);
}

// Returns a copy of the first item with that identity. A result also proves that m_center and its
// connections are there, which openReceived and triggerReceived rely on when they use them
// unchecked.
std::optional<ReceivedImlet> SidebarModel::receivedItem(const QString &identity) const
{
    if (!m_center || !m_center->connections())
        return std::nullopt;
    for (const ReceivedImlet &item : m_center->connections()->received()) {
        if (item.id() == identity)
            return item;
    }
    return std::nullopt;
}

void SidebarModel::openReceived(const QString &identity)
{
    if (!m_received->entry(identity))
        return;
    // The signal depends only on the row being listed, so it also goes out for a row that came
    // through setReceived and is unknown to the center. The item is looked up afterwards.
    emit receivedOpenRequested(identity);
    if (const std::optional<ReceivedImlet> item = receivedItem(identity))
        m_center->openReceived(*item);
}

bool SidebarModel::triggerReceived(const QString &identity, const QString &key)
{
    const std::optional<ReceivedImletRow::Entry> found = m_received->entry(identity);
    if (!found)
        return false;
    // The menu is built from the row as it is now, so a key from a menu opened earlier is refused
    // if its item has since gone. An empty key never matches, even if an item has one.
    const QList<ReceivedImletRow::Item> items = ReceivedImletRow::menuItems(found->row);
    if (key.isEmpty()
        || std::none_of(items.begin(), items.end(), [&](const ReceivedImletRow::Item &item) { return item.key == key; }))
        return false;
    if (key == ReceivedImletRow::open) {
        openReceived(identity);
    } else if (key == ReceivedImletRow::sendFeedback) {
        emit feedbackRequested(identity);
        if (m_state)
            m_state->sendFeedback(identity);
    } else if (key == ReceivedImletRow::showInNetwork && m_state) {
        m_state->setPage(ImletPage::network);
    } else if (key == ReceivedImletRow::removeFromList) {
        emit receivedRemoveRequested(identity);
        // The item is a copy, so it stays valid while the list it came from loses its entry.
        if (const std::optional<ReceivedImlet> item = receivedItem(identity))
            m_center->connections()->removeReceived(*item);
    }
    return true;
}

QString SidebarModel::sortHelp() const
{
    const SidebarSort sort = m_state ? m_state->sidebarSort() : SidebarSorts::current();
    return QStringLiteral("Sort by ") + SidebarSorts::title(sort).toLower();
}

QVariantList SidebarModel::sortChoices() const
{
    // Same fallback as in sortHelp, so the ticked entry and the help text name the same order,
    // with or without a state.
    const SidebarSort current = m_state ? m_state->sidebarSort() : SidebarSorts::current();
    QVariantList list;
    for (const SidebarSort sort : SidebarSorts::allCases()) {
        list << QVariantMap{{QStringLiteral("value"), SidebarSorts::rawValue(sort)},
                            {QStringLiteral("title"), SidebarSorts::title(sort)},
                            {QStringLiteral("checked"), sort == current}};
    }
    return list;
}

void SidebarModel::chooseSort(const QString &value)
{
    if (m_state)
        m_state->setSidebarSortText(value);
}

QString SidebarModel::appearanceSymbol() const
{
    const std::optional<QString> stored = Defaults::shared().stringValue(QString(appearanceKey));
    // Only a stored "dark" gives the moon; any other text, or no stored value, gives the
    // half-filled circle.
    return stored == QLatin1String("dark") ? QStringLiteral("moon.fill") : QStringLiteral("circle.lefthalf.filled");
}

QVariantList SidebarModel::appearanceChoices() const
{
    // An absent setting is compared as empty text, so it ticks no appearance whose raw value has
    // any characters.
    const QString stored = Defaults::shared().stringValue(QString(appearanceKey)).value_or(QString());
    QVariantList list;
    for (const Appearance appearance : allAppearances) {
        list << QVariantMap{{QStringLiteral("value"), rawValue(appearance)},
                            {QStringLiteral("title"), title(appearance)},
                            {QStringLiteral("checked"), rawValue(appearance) == stored}};
    }
    return list;
}

void SidebarModel::chooseAppearance(const QString &value)
{
    // Checked before storing, so a text that names no appearance leaves the setting as it was.
    if (appearanceFromRaw(value))
        Defaults::shared().setValue(QString(appearanceKey), value);
}

std::optional<ProjectRecord> SidebarModel::record(const QString &id) const
{
    const std::optional<QUuid> uuid = parseUuid(id);
    // Nothing for a text that is no UUID and nothing without a store. A found record thus implies
    // a store, so the callers below use store() without checking it.
    if (!uuid || !store())
        return std::nullopt;
    return store()->record(*uuid);
}

int SidebarModel::rowOf(const QString &id) const
{
    // A row that gives no id reads as empty text as well, so an empty id could match it.
    if (id.isEmpty())
        return -1;
    for (int row = 0; row < m_rows->rowCount(); ++row) {
        const QModelIndex at = m_rows->index(row, 0);
        // Received rows are passed over even if their id is the same: this looks for the user's
        // own imlets only.
        if (at.data(SidebarRowsModel::sectionRole).toString() != u"shared"
            && at.data(SidebarSectionModel::IdRole).toString() == id)
            return row;
    }
    return -1;
}

void SidebarModel::select(const QString &id)
{
    // The record is looked up only to make sure that the id names an imlet; the state is given the
    // text itself.
    if (m_state && record(id))
        m_state->show(id);
}

void SidebarModel::launch(const QString &id)
{
    if (const std::optional<ProjectRecord> found = record(id))
        store()->toggle(*found);
}

void SidebarModel::toggleFavorite(const QString &id)
{
    if (const std::optional<ProjectRecord> found = record(id))
        store()->toggleFavorite(*found);
}

QVariantList SidebarModel::menuItems(const QString &id) const
{
    const std::optional<ProjectRecord> found = record(id);
    return found ? ImletMenu::itemsForQml(*found, *store()) : QVariantList();
}

bool SidebarModel::trigger(const QString &id, const QString &key)
{
    const std::optional<ProjectRecord> found = record(id);
    // The checks run from left to right, so perform is reached only with a record, its store and a
    // state to hand it.
    return found && m_state && ImletMenu::perform(key, *found, *store(), *m_state);
}
