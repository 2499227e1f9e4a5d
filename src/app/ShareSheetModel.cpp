/*
 * Turns the connections, permissions and share requests of one project into rows and texts for a
 * sheet, and passes the owner's decisions on to the SharingCenter. The store and the project id
 * may be set in either order, as both setters end up in takeRecord(). The lists are computed on
 * each call from people(), requests() and holds(), and the one signal, changed, has the bound
 * properties read them again. Without a center or a project the lists are empty and decisions
 * about people do nothing.
 */
#include "ShareSheetModel.h"

#include "NameOrder.h"
#include "ProfileStore.h"
#include "RegistryStore.h"
#include "RelativeTime.h"
#include "UuidText.h"

#include <QCollator>
#include <QTimer>

#include <algorithm>

namespace {

// The index is the permission's number throughout the sheet: indexOf() gives it,
// permissionChoices() uses it as the key and setPermissionIndex() takes it back.
const QStringList permissionNames{QStringLiteral("Can open"), QStringLiteral("Can open and start")};

int indexOf(SharePermission permission)
{
    return permission == SharePermission::openAndStart ? 1 : 0;
}

} // namespace

ShareSheetModel::ShareSheetModel(QObject *parent)
    : QObject(parent)
{
}

void ShareSheetModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    QObject::disconnect(m_storeWatch);
    m_store = store;
    // The slot asks m_store again when it runs, so it hands on the center the registry has by
    // then, or none if the registry is gone.
    if (store)
        m_storeWatch = QObject::connect(store, &RegistryStore::sharingCenterChanged, this,
                                        [this] { setCenter(m_store ? m_store->sharing() : nullptr); });
    takeRecord();
    setCenter(store ? store->sharing() : nullptr);
    // setCenter() stays silent when the center is the same as before, so the new store needs a
    // signal of its own.
    emit changed();
}

// Copies the record once both the store and the project are known, and keeps that copy: name and
// icon stay as they were then, even if the registry's record changes. If the registry has no such
// record the copy stays empty, and a later call tries again.
void ShareSheetModel::takeRecord()
{
    if (m_record || !m_store || m_project.isNull())
        return;
    m_record = m_store->record(m_project);
}

void ShareSheetModel::setCenter(SharingCenter *center)
{
    if (m_center == center)
        return;
    QObject::disconnect(m_watch);
    m_center = center;
    if (center) {
        m_watch = QObject::connect(center, &SharingCenter::changed, this, &ShareSheetModel::changed);
        QObject::connect(center, &SharingCenter::onlineChanged, this, &ShareSheetModel::changed,
                         Qt::UniqueConnection);
    }
    emit changed();
}

QString ShareSheetModel::projectID() const
{
    return m_project.isNull() ? QString() : uuidText(m_project);
}

void ShareSheetModel::setProjectID(const QString &id)
{
    // Text that is no UUID gives the null id, which stands for "no project" here and empties the
    // lists.
    const QUuid project = QUuid::fromString(id);
    if (project == m_project)
        return;
    m_project = project;
    // takeRecord() leaves an existing copy alone, so the former project's record has to go first.
    m_record.reset();
    takeRecord();
    emit changed();
}

QString ShareSheetModel::projectName() const
{
    return m_record ? m_record->name : QString();
}

QString ShareSheetModel::iconPath() const
{
    return m_record ? m_record->iconPath.value_or(QString()) : QString();
}

QString ShareSheetModel::iconInitial() const
{
    return m_record ? m_record->initial() : QString();
}

double ShareSheetModel::iconHue() const
{
    return m_record ? m_record->hue() : 0;
}

QString ShareSheetModel::badgeText() const
{
    return QStringLiteral("Beta");
}

QString ShareSheetModel::title() const
{
    return QStringLiteral("Share ") + projectName();
}

QString ShareSheetModel::subtitle() const
{
    return QStringLiteral("Runs on your computer. They open it in Imlet, on the same network.");
}

// Lists those connected or still waiting to connect. Somebody with an open share request for this
// project is left out, since requests() lists them until they are answered.
QList<Connection> ShareSheetModel::people() const
{
    QList<Connection> list;
    if (!m_center || m_project.isNull())
        return list;
    const ConnectionStore &store = *m_center->connections();
    for (const Connection &person : store.connections()) {
        const bool listed = person.state == Connection::State::connected || person.state == Connection::State::waiting;
        if (listed && !store.hasShareRequest(person.id, m_project))
            list.append(person);
    }
    // Somebody missing from m_order is placed behind all who are in it. With m_order {b, a}, b is
    // at 0, a at 1 and two newcomers both at 2, so the newcomers are sorted by name among
    // themselves. Before the first snapshot everyone ties at 0 and the name alone decides.
    const auto position = [this](const Connection &person) {
        const qsizetype at = m_order.indexOf(person.id);
        return at < 0 ? m_order.size() : at;
    };
    std::stable_sort(list.begin(), list.end(), [&](const Connection &a, const Connection &b) {
        const qsizetype pa = position(a);
        const qsizetype pb = position(b);
        if (pa != pb)
            return pa < pb;
        return a.name < b.name;
    });
    return list;
}

QList<Connection> ShareSheetModel::sharedPeople() const
{
    QList<Connection> list;
    for (const Connection &person : people())
        if (holds(person.id))
            list.append(person);
    return list;
}

// Joins two kinds of request: people whose connection awaits approval and who already hold a
// permission for this project, then people who asked for this project in particular. answer() has
// to tell the two apart again.
QList<Connection> ShareSheetModel::requests() const
{
    QList<Connection> list;
    if (!m_center || m_project.isNull())
        return list;
    for (const Connection &person : m_center->awaitingMyApproval())
        if (holds(person.id))
            list.append(person);
    for (const ConnectionStore::ShareRequest &request : m_center->connections()->shareRequests())
        if (request.imlet == m_project)
            list.append(request.person);
    return list;
}

// Both filters apply together: with m_onlyShared set, a search looks among the people with access
// alone. The query may match the name or the mac text, in any case.
QList<Connection> ShareSheetModel::filteredPeople() const
{
    QList<Connection> list;
    for (const Connection &person : people()) {
        if (m_onlyShared && !holds(person.id))
            continue;
        if (!m_query.isEmpty() && !person.name.contains(m_query, Qt::CaseInsensitive)
            && !person.mac.contains(m_query, Qt::CaseInsensitive))
            continue;
        list.append(person);
    }
    return list;
}

QVariantList ShareSheetModel::requestRows() const
{
    QVariantList rows;
    const QList<Connection> all = requests();
    // Two requests are both shown; from three on, two are shown and the rest counted, so 3 gives
    // "1 more" and 5 gives "3 more". moreRequestsText() has to use the same limits.
    const qsizetype shown = all.size() >= 3 && !m_showsAllRequests ? 2 : all.size();
    for (qsizetype i = 0; i < shown; ++i) {
        const Connection &person = all.at(i);
        rows.append(QVariantMap{{QStringLiteral("id"), person.id},
                                {QStringLiteral("name"), person.name},
                                {QStringLiteral("detail"), person.mac + QStringLiteral(" · Opened your invite")}});
    }
    return rows;
}

QString ShareSheetModel::moreRequestsText() const
{
    const qsizetype count = requests().size();
    if (count < 3 || m_showsAllRequests)
        return {};
    return QStringLiteral("%1 more").arg(count - 2);
}

QString ShareSheetModel::peopleLayout() const
{
    // Counted before any filter, so a search that finds nobody leaves the layout at "box" instead
    // of turning it into "none".
    const qsizetype count = people().size();
    if (count == 0)
        return QStringLiteral("none");
    return count <= 5 ? QStringLiteral("plain") : QStringLiteral("box");
}

QVariantList ShareSheetModel::personRows() const
{
    QVariantList rows;
    const QList<Connection> list = peopleLayout() == QLatin1String("box") ? filteredPeople() : people();
    for (const Connection &person : list) {
        // The center needs no check in this loop, since people() is empty without one. A person
        // without a permission gets index 0, so the row reads "Can open" while "shared" is false.
        const auto permission = m_center->connections()->permission(m_project, person.id);
        const int index = permission ? indexOf(*permission) : 0;
        const bool dot = person.state == Connection::State::connected && m_center->online().contains(person.id);
        rows.append(QVariantMap{{QStringLiteral("id"), person.id},
                                {QStringLiteral("name"), person.name},
                                {QStringLiteral("shared"), permission.has_value()},
                                {QStringLiteral("permissionIndex"), index},
                                {QStringLiteral("permissionTitle"), permissionNames.at(index)},
                                {QStringLiteral("dot"), dot},
                                {QStringLiteral("status"), statusText(person)},
                                {QStringLiteral("shareLabel"), QStringLiteral("Share with ") + person.name},
                                {QStringLiteral("menuLabel"), QStringLiteral("What %1 can do").arg(person.name)},
                                {QStringLiteral("highlighted"), !m_highlighted.isEmpty() && person.id == m_highlighted}});
    }
    return rows;
}

QString ShareSheetModel::noneFoundText() const
{
    return QStringLiteral("No one found");
}

QStringList ShareSheetModel::permissionTitles() const
{
    return permissionNames;
}

QVariantList ShareSheetModel::permissionChoices() const
{
    QVariantList choices;
    for (int i = 0; i < permissionNames.size(); ++i)
        choices.append(QVariantMap{{QStringLiteral("key"), QString::number(i)},
                                   {QStringLiteral("title"), permissionNames.at(i)},
                                   {QStringLiteral("symbol"), QString()},
                                   {QStringLiteral("divider"), false}});
    return choices;
}

bool ShareSheetModel::showsSummary() const
{
    return peopleLayout() == QLatin1String("box") && !sharedPeople().isEmpty();
}

QString ShareSheetModel::summaryText() const
{
    return QStringLiteral("Shared with %1").arg(sharedPeople().size());
}

QVariantList ShareSheetModel::summaryAvatars() const
{
    QVariantList avatars;
    const QList<Connection> shared = sharedPeople();
    // The limit of eight goes with countButtonText(), which starts at nine: with 11 people shared,
    // eight avatars are followed by "+3".
    for (qsizetype i = 0; i < std::min<qsizetype>(8, shared.size()); ++i) {
        const Connection &person = shared.at(i);
        const auto permission = m_center->connections()->permission(m_project, person.id);
        const int index = permission ? indexOf(*permission) : 0;
        avatars.append(QVariantMap{{QStringLiteral("id"), person.id},
                                   {QStringLiteral("name"), person.name},
                                   {QStringLiteral("tooltip"), person.name + QStringLiteral(" · ") + permissionNames.at(index)},
                                   {QStringLiteral("label"), QStringLiteral("Show ") + person.name}});
    }
    return avatars;
}

QString ShareSheetModel::countButtonText() const
{
    const qsizetype count = sharedPeople().size();
    if (count < 9)
        return {};
    return m_onlyShared ? QStringLiteral("Show all") : QStringLiteral("+%1").arg(count - 8);
}

QString ShareSheetModel::countButtonHelp() const
{
    if (countButtonText().isEmpty())
        return {};
    return m_onlyShared ? QStringLiteral("Show everyone") : QStringLiteral("Show only people it's shared with");
}

void ShareSheetModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

int ShareSheetModel::highlightedRow() const
{
    if (m_highlighted.isEmpty())
        return -1;
    // Searches the rows as they are shown, so the index fits the filtered list too; a person the
    // filter hides gives -1.
    const QVariantList rows = personRows();
    for (int i = 0; i < rows.size(); ++i)
        if (rows.at(i).toMap().value(QStringLiteral("id")).toString() == m_highlighted)
            return i;
    return -1;
}

bool ShareSheetModel::doneIsDefault() const
{
    if (!m_center || m_project.isNull())
        return false;
    return m_center->connections()->latestTicket(m_project).has_value() && requests().isEmpty();
}

// Fixes the order of the rows in m_order, which people() follows until the next call. With Ann and
// Cy shared and Bob not, the order is Ann, Cy, Bob, and it stays so if Cy is unticked afterwards.
void ShareSheetModel::snapshotOrder()
{
    if (!m_center)
        return;
    QList<Connection> list = people();
    const QCollator collator = nameCollator(Qt::CaseSensitive);
    std::stable_sort(list.begin(), list.end(), [&](const Connection &a, const Connection &b) {
        const bool sharedA = holds(a.id);
        const bool sharedB = holds(b.id);
        if (sharedA != sharedB)
            return sharedA;
        // Language-aware comparison, unlike the plain one in people(), which puts "Zoe" before
        // "adam" because it compares character codes.
        return collator.compare(a.name, b.name) < 0;
    });
    m_order.clear();
    for (const Connection &person : list)
        m_order.append(person.id);
    // The new order is announced before the center is asked to refresh; what the refresh finds
    // arrives through the center's own signals.
    emit changed();
    m_center->refresh();
}

// Ticking gives the access the profile names as its default; unticking ends it through stop().
// find() has already made sure of the center and the project, and an unknown person changes
// nothing.
void ShareSheetModel::setShared(const QString &person, bool on)
{
    const auto who = find(person);
    if (!who)
        return;
    if (on)
        m_center->setPermission(m_project, *who, m_center->profile().defaultPermission());
    else
        m_center->stop(m_project, *who);
    // A change the center held back still has the box read its state anew.
    emit changed();
}

void ShareSheetModel::setPermissionIndex(const QString &person, int index)
{
    const auto who = find(person);
    if (!who || index < 0 || index > 1)
        return;
    m_center->setPermission(m_project, *who, index == 1 ? SharePermission::openAndStart : SharePermission::open);
    emit changed();
}

void ShareSheetModel::approve(const QString &person)
{
    answer(person, true);
}

void ShareSheetModel::decline(const QString &person)
{
    answer(person, false);
}

// Settles a request of either kind. A share request is looked for first and answered for this
// project alone; otherwise the answer concerns the connection itself, so declining passes the
// person to remove(), with no project named.
void ShareSheetModel::answer(const QString &person, bool allow)
{
    if (!m_center || m_project.isNull())
        return;
    ConnectionStore &store = *m_center->connections();
    if (store.hasShareRequest(person, m_project)) {
        store.answerShareRequest(person, m_project, allow);
    } else {
        const auto who = store.connection(person);
        // The row may be out of date by the time it is clicked. Without the check on the state, a
        // late "decline" would remove somebody who has been approved in the meantime.
        if (!who || who->state != Connection::State::needsMyApproval)
            return;
        if (allow)
            m_center->approve(*who);
        else
            m_center->remove(*who);
    }
    emit changed();
}

void ShareSheetModel::showAllRequests()
{
    if (m_showsAllRequests)
        return;
    m_showsAllRequests = true;
    emit changed();
}

void ShareSheetModel::flipOnlyShared()
{
    // A query left over would go on narrowing the list after the flip, so "Show all" would not
    // show all.
    m_query.clear();
    m_onlyShared = !m_onlyShared;
    emit changed();
}

// Both filters are lifted first, as either could hide the person and leave highlightedRow() at -1.
void ShareSheetModel::highlight(const QString &person)
{
    m_query.clear();
    m_onlyShared = false;
    m_highlighted = person;
    emit changed();
    QTimer::singleShot(m_highlightTime, this, [this, person] {
        // A newer highlight has to outlast the older one's timer. At 1400 ms, with A highlighted
        // at 0 and B at 1000, A's timer finds B and leaves it; B's own timer clears it at 2400.
        if (m_highlighted != person)
            return;
        m_highlighted.clear();
        emit changed();
    });
}

// The common gate of setShared() and setPermissionIndex(): a result means that center, project and
// person all exist.
std::optional<Connection> ShareSheetModel::find(const QString &person) const
{
    if (!m_center || m_project.isNull())
        return std::nullopt;
    return m_center->connections()->connection(person);
}

bool ShareSheetModel::holds(const QString &person) const
{
    return m_center && m_center->connections()->permission(m_project, person).has_value();
}

// The first case that fits wins: waiting, online, never seen, last seen. Being online therefore
// hides an older lastSeen. Callers must have a center.
QString ShareSheetModel::statusText(const Connection &person) const
{
    if (person.state == Connection::State::waiting)
        return QStringLiteral("Waiting for them to connect");
    if (m_center->online().contains(person.id))
        return person.mac + QStringLiteral(" · Online");
    if (!person.lastSeen)
        return person.mac;
    const QDateTime now = m_now ? m_now() : QDateTime::currentDateTimeUtc();
    return person.mac + QStringLiteral(" · Last seen ") + relativeTimeText(*person.lastSeen, now);
}

QString ShareSheetModel::reachWarning() const
{
    return QStringLiteral("They can do anything the app can, with your files, data and keys.");
}

std::set<SharedReach> ShareSheetModel::shownReach() const
{
    // An edited set counts even when it is empty. Falling back to m_record then would bring back
    // what the owner has just turned off, since that copy is not renewed by an edit.
    if (m_reach)
        return *m_reach;
    return m_record ? m_record->reachSet() : std::set<SharedReach>();
}

bool ShareSheetModel::reachExpandable() const
{
    // Once edited here the details stay reachable, even with nothing left on.
    return m_reach.has_value() || !shownReach().empty();
}

QString ShareSheetModel::reachStateText() const
{
    return m_showsReach ? QStringLiteral("Details shown") : QStringLiteral("Details hidden");
}

QString ShareSheetModel::reachHelp() const
{
    return QStringLiteral("What %1 can do").arg(projectName());
}

QString ShareSheetModel::reachHeading() const
{
    return QStringLiteral("What %1 can do:").arg(projectName());
}

QString ShareSheetModel::reachEditLabel() const
{
    return QStringLiteral("Edit what %1 can do").arg(projectName());
}

QStringList ShareSheetModel::reachDetails() const
{
    QStringList lines;
    const std::set<SharedReach> shown = shownReach();
    for (const SharedReach reach : allSharedReaches)
        if (shown.contains(reach))
            lines.append(QStringLiteral("\u2022  ") + permissionLabel(reach));
    return lines;
}

QVariantList ShareSheetModel::reachChoices() const
{
    QVariantList choices;
    const std::set<SharedReach> shown = shownReach();
    // Each item gets an entry, on or off, so a position in this list is the index setReach()
    // expects.
    for (const SharedReach reach : allSharedReaches)
        choices.append(QVariantMap{{QStringLiteral("title"), label(reach)},
                                   {QStringLiteral("on"), shown.contains(reach)}});
    return choices;
}

void ShareSheetModel::setEditsReach(bool edits)
{
    if (edits == m_editsReach)
        return;
    m_editsReach = edits;
    emit changed();
}

void ShareSheetModel::flipShowsReach()
{
    m_showsReach = !m_showsReach;
    emit changed();
}

void ShareSheetModel::setReach(int index, bool on)
{
    if (index < 0 || index >= int(allSharedReaches.size()) || !m_store || m_project.isNull()) {
        // Even a refused edit is announced, so that a box already flipped on screen reads the true
        // state again.
        emit changed();
        return;
    }
    std::optional<ProjectRecord> stored = m_store->record(m_project);
    if (!stored) {
        // Gone since the sheet opened: the box reads the unchanged set back.
        emit changed();
        return;
    }
    stored->setReach(allSharedReaches.at(index), on);
    // A failed save shows the registry's error; the sheet still shows the
    // edit, as the owner made it.
    m_store->save(*stored, false, false);
    // Taken from the record just read from the registry, so the sheet also picks up reach changes
    // made elsewhere.
    m_reach = stored->reachSet();
    emit changed();
}
