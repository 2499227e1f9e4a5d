/*
 * Keeps the network page's own state (filter, search, order, selected person, copied look) and
 * derives its rows from the sharing center's data whenever QML reads them. Signals from the center
 * and the store are passed on as changed or selectedChanged, which makes QML read again, so no
 * copy of the list has to be kept in step. In the other direction, a pressed button comes back as
 * a row key that answer takes apart and turns into a call on the center or its connection store.
 * The center has to be set before appeared is called, because without one no refresh timer starts.
 */
#include "NetworkPageModel.h"

#include "Clipboard.h"
#include "NameOrder.h"
#include "NetworkKit.h"
#include "QtWatchTimer.h"
#include "SharingValues.h"

#include <QCollator>
#include <QTimer>

#include <algorithm>

namespace {

using Filter = NetworkPageModel::Filter;
using Sort = NetworkPageModel::Sort;

// Must stay in the order of the enum: filterIndex returns the enum's number, while setFilterIndex
// uses that number as a place in this array.
constexpr Filter allFilters[] = {Filter::all, Filter::iShare, Filter::theyShare};
// This is also the order in which columns lists the headers.
constexpr Sort allSorts[] = {Sort::name, Sort::status, Sort::iShare, Sort::theyShare};

const QString middleDot = QStringLiteral(" \u00B7 ");

// Lower ranks come first: 0 connected and online, 1 connected but offline, 2 waiting, 3 removed by
// them. People who need my approval would fall under the default, but listed drops them before it
// sorts.
int statusRank(const Connection &person, const QSet<QString> &online)
{
    switch (person.state) {
    case Connection::State::removedByThem:
        return 3;
    case Connection::State::waiting:
        return 2;
    default:
        return online.contains(person.id) ? 0 : 1;
    }
}

} // namespace

NetworkPageModel::NetworkPageModel(QObject *parent)
    : QObject(parent)
    , m_timers(QtWatchTimer::maker())
{
}

NetworkPageModel::~NetworkPageModel() = default;

void NetworkPageModel::setTimerMaker(WatchTimerMaker maker)
{
    // Timers already made came from the old maker, so they are dropped. Nothing restarts them
    // here; the next copyInvite or appeared makes new ones.
    m_timers = std::move(maker);
    m_copiedTimer.reset();
    m_refreshTimer.reset();
}

void NetworkPageModel::setClock(std::function<QDateTime()> now)
{
    // Status texts such as "Last seen" are worded against this clock, so the rows have to be read
    // again. An empty function brings back the system time.
    m_now = std::move(now);
    emit changed();
}

QDateTime NetworkPageModel::now() const
{
    return m_now ? m_now() : QDateTime::currentDateTimeUtc();
}

void NetworkPageModel::setStore(RegistryStore *store)
{
    if (store == m_store)
        return;
    // The pointer is a QPointer and turns null when the store is destroyed, so only a store that
    // still lives is disconnected. The model does not own it.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    // Share requests name the user's projects through projectName, so a renamed project changes
    // the attention rows.
    if (m_store)
        connect(m_store, &RegistryStore::projectsChanged, this, &NetworkPageModel::changed);
    emit storeChanged();
    emit changed();
}

void NetworkPageModel::setCenter(SharingCenter *center)
{
    if (center == m_center)
        return;
    // Without this the old center would go on opening people and refreshing the page after another
    // one took its place.
    for (const QMetaObject::Connection &watch : std::as_const(m_centerWatch))
        disconnect(watch);
    m_centerWatch.clear();
    m_center = center;
    if (m_center) {
        // showsConnection depends on the center's connections but notifies through
        // selectedChanged. Both signals are needed, or the page of a person who was just removed
        // would stay up.
        m_centerWatch << connect(m_center, &SharingCenter::changed, this, [this] {
            emit changed();
            emit selectedChanged();
        });
        m_centerWatch << connect(m_center, &SharingCenter::onlineChanged, this, &NetworkPageModel::changed);
        m_centerWatch << connect(m_center, &SharingCenter::offersChanged, this, &NetworkPageModel::changed);
        // Only later changes of the focus arrive here. A focus that was set before this connection
        // is picked up by appeared.
        m_centerWatch << connect(m_center, &SharingCenter::focusChanged, this, [this] { open(m_center->focus()); });
    }
    emit centerChanged();
    emit changed();
    emit selectedChanged();
}

// These texts are labels and keys at once: filter finds a value by comparing with them exactly, so
// new wording also changes what setFilterText accepts.
QString NetworkPageModel::rawValue(Filter filter)
{
    switch (filter) {
    case Filter::all:
        return QStringLiteral("All");
    case Filter::iShare:
        return QStringLiteral("I share with");
    case Filter::theyShare:
        return QStringLiteral("Sharing with me");
    }
    return {};
}

std::optional<NetworkPageModel::Filter> NetworkPageModel::filter(const QString &raw)
{
    for (const Filter filter : allFilters)
        if (rawValue(filter) == raw)
            return filter;
    return std::nullopt;
}

QString NetworkPageModel::rawValue(Sort sort)
{
    switch (sort) {
    case Sort::name:
        return QStringLiteral("name");
    case Sort::status:
        return QStringLiteral("status");
    case Sort::iShare:
        return QStringLiteral("iShare");
    case Sort::theyShare:
        return QStringLiteral("theyShare");
    }
    return {};
}

std::optional<NetworkPageModel::Sort> NetworkPageModel::sort(const QString &raw)
{
    for (const Sort sort : allSorts)
        if (rawValue(sort) == raw)
            return sort;
    return std::nullopt;
}

QString NetworkPageModel::title(Sort sort)
{
    switch (sort) {
    case Sort::name:
        return QStringLiteral("Name");
    case Sort::status:
        return QStringLiteral("Status");
    case Sort::iShare:
        return QStringLiteral("I share");
    case Sort::theyShare:
        return QStringLiteral("They share");
    }
    return {};
}

// Works in three passes: leave people out, sort in the column's natural direction, then turn the
// list round if the order is descending. It is static and reads nothing but its arguments.
QList<Connection> NetworkPageModel::listed(const QList<Connection> &connections, const ListRules &rules)
{
    // An unset count function counts as 0, so the two sharing filters then leave nobody in the
    // list.
    const auto count = [](const std::function<qsizetype(const QString &)> &of, const QString &person) {
        return of ? of(person) : 0;
    };
    QList<Connection> people;
    for (const Connection &person : connections) {
        if (person.state == Connection::State::needsMyApproval)
            continue;
        if (rules.filter == Filter::iShare && count(rules.sharedCount, person.id) == 0)
            continue;
        if (rules.filter == Filter::theyShare && count(rules.receivedCount, person.id) == 0)
            continue;
        // As typed, in any letter case; the e-mail address is never searched.
        if (!rules.query.isEmpty() && !person.name.contains(rules.query, Qt::CaseInsensitive)
            && !person.mac.contains(rules.query, Qt::CaseInsensitive))
            continue;
        people.append(person);
    }

    const QCollator collator = nameCollator(Qt::CaseSensitive);
    // std::stable_sort needs a strict order, so each case answers false for equal people; using <=
    // or >= here would break the sort. The two sharing columns compare with >, so their
    // "ascending" order puts the largest count first.
    const auto before = [&](const Connection &a, const Connection &b) {
        switch (rules.sort) {
        case Sort::name:
            return collator.compare(a.name, b.name) < 0;
        case Sort::status: {
            const int rankA = statusRank(a, rules.online);
            const int rankB = statusRank(b, rules.online);
            if (rankA != rankB)
                return rankA < rankB;
            // Someone never seen is given a date in 1901 and so sorts after everyone of the same
            // rank with a recent date, as the latest seen come first.
            const QDateTime never = QDateTime::fromSecsSinceEpoch(std::numeric_limits<qint32>::min(), Qt::UTC);
            return a.lastSeen.value_or(never) > b.lastSeen.value_or(never);
        }
        case Sort::iShare:
            return count(rules.sharedCount, a.id) > count(rules.sharedCount, b.id);
        case Sort::theyShare:
            return count(rules.receivedCount, a.id) > count(rules.receivedCount, b.id);
        }
        return false;
    };
    // Ties keep the order of the connections passed in. With A, B and C sharing 2, 0 and 2 imlets
    // the result is A, C, B, and descending it is B, C, A.
    std::stable_sort(people.begin(), people.end(), before);
    // The whole list turns round, people who compare equal too.
    if (!rules.ascending)
        std::reverse(people.begin(), people.end());
    return people;
}

void NetworkPageModel::setFilterText(const QString &raw)
{
    // An unknown text leaves the filter as it was.
    if (const std::optional<Filter> given = filter(raw))
        setFilter(*given);
}

void NetworkPageModel::setFilter(Filter filter)
{
    if (filter == m_filter)
        return;
    m_filter = filter;
    emit changed();
}

void NetworkPageModel::setFilterIndex(int index)
{
    // An index outside the array, such as -1 for no selection, is ignored.
    if (index >= 0 && index < int(std::size(allFilters)))
        setFilter(allFilters[index]);
}

QStringList NetworkPageModel::filters() const
{
    QStringList raws;
    for (const Filter filter : allFilters)
        raws << rawValue(filter);
    return raws;
}

void NetworkPageModel::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    emit changed();
}

QVariantList NetworkPageModel::columns() const
{
    QVariantList list;
    for (const Sort sort : allSorts) {
        // Only the sorted column has a chevron, pointing down while ascending.
        const QString chevron = sort != m_sort ? QString()
                                : m_ascending ? QStringLiteral("chevron.down")
                                              : QStringLiteral("chevron.up");
        list.append(QVariantMap{{QStringLiteral("key"), rawValue(sort)},
                                {QStringLiteral("title"), title(sort)},
                                {QStringLiteral("chevron"), chevron},
                                {QStringLiteral("help"), QStringLiteral("Sort by ") + title(sort).toLower()}});
    }
    return list;
}

void NetworkPageModel::sortBy(const QString &column)
{
    const std::optional<Sort> chosen = sort(column);
    if (!chosen)
        return;
    // From the initial order, pressing "name" turns it to descending. Pressing "status" after that
    // starts ascending again, since a direction is not remembered per column.
    if (*chosen == m_sort) {
        m_ascending = !m_ascending;
    } else {
        m_sort = *chosen;
        m_ascending = true;
    }
    emit changed();
}

NetworkPageModel::ListRules NetworkPageModel::rules() const
{
    ListRules rules;
    rules.filter = m_filter;
    rules.query = m_query;
    rules.sort = m_sort;
    rules.ascending = m_ascending;
    // Without a center the online set stays empty and both counts stay unset, which listed can
    // handle.
    if (!m_center)
        return rules;
    rules.online = m_center->online();
    ConnectionStore *store = m_center->connections();
    // The functions hold a bare store pointer, so the rules are meant to be used at once, as
    // listedPeople does, and not kept.
    rules.sharedCount = [store](const QString &person) { return store->sharedImletIDs(person).size(); };
    rules.receivedCount = [store](const QString &person) { return store->received(person).size(); };
    return rules;
}

QList<Connection> NetworkPageModel::listedPeople() const
{
    return m_center ? listed(m_center->connections()->connections(), rules()) : QList<Connection>();
}

QVariantList NetworkPageModel::people() const
{
    if (!m_center)
        return {};
    ConnectionStore *store = m_center->connections();
    const QSet<QString> online = m_center->online();
    // Read once, so that all rows measure "last seen" from the same moment.
    const QDateTime at = now();
    QVariantList list;
    for (const Connection &person : listedPeople()) {
        // Captures the current person by reference. That holds because stackIcons calls it for
        // each record before it returns.
        const auto sharedHelp = [&](const ProjectRecord &record) {
            const std::optional<SharePermission> level = store->permission(record.id, person.id);
            return record.name
                + (level == SharePermission::openAndStart ? QStringLiteral(" \u00B7 can open and start")
                                                          : QStringLiteral(" \u00B7 can open"));
        };
        // Received imlets are turned into project records so that both stacks are built by the
        // same NetworkKit function.
        QList<ProjectRecord> theirs;
        for (const ReceivedImlet &item : store->received(person.id))
            theirs.append(SharingCenter::record(item.info));
        list.append(QVariantMap{
            {QStringLiteral("id"), person.id},
            {QStringLiteral("name"), person.name},
            {QStringLiteral("mac"), person.mac},
            {QStringLiteral("dimmed"), person.state == Connection::State::removedByThem},
            {QStringLiteral("help"), QStringLiteral("Show ") + person.name},
            {QStringLiteral("status"), NetworkKit::status(person, online.contains(person.id), at)},
            {QStringLiteral("shared"), NetworkKit::stackIcons(m_center->sharedItems(person), sharedHelp)},
            {QStringLiteral("received"),
             NetworkKit::stackIcons(theirs, [](const ProjectRecord &record) { return record.name; })},
        });
    }
    return list;
}

int NetworkPageModel::connectionCount() const
{
    if (!m_center)
        return 0;
    // Filter and search play no part, so this can be more than the rows shown. With a single
    // person who awaits my approval it is 0 while hasConnections is true.
    const QList<Connection> &all = m_center->connections()->connections();
    return int(std::count_if(all.begin(), all.end(), [](const Connection &person) {
        return person.state != Connection::State::needsMyApproval;
    }));
}

bool NetworkPageModel::hasConnections() const
{
    return m_center && !m_center->connections()->connections().isEmpty();
}

int NetworkPageModel::attentionCount() const
{
    return m_center ? m_center->attentionCount() : 0;
}

QString NetworkPageModel::projectName(const QUuid &id) const
{
    if (m_store)
        for (const ProjectRecord &record : m_store->projects())
            if (record.id == id)
                return record.name;
    // Also used when no store is set. It is worded to fit the row's sentence, as in "Ann wants to
    // open an imlet".
    return QStringLiteral("an imlet");
}

QList<NetworkPageModel::AttentionRow> NetworkPageModel::attentionRows() const
{
    if (!m_center)
        return {};
    using Group = AttentionRow::Group;
    // The four loops run in the order of the Group enum, which fixes the order on the page. Each
    // key is a prefix and an id, and answer matches on the same prefixes, so the two must be
    // changed together.
    QList<AttentionRow> rows;
    for (const ProfileInvite &invite : m_center->offers()) {
        AttentionRow row;
        row.group = Group::offer;
        row.key = QStringLiteral("offer:") + invite.id();
        // An invite may come without an imlet. The title then speaks only of connecting, and the
        // detail shows the mac, as it also does when the offer's summary is empty.
        if (invite.offer) {
            row.title = invite.name + QStringLiteral(" wants to share ") + invite.offer->name + QStringLiteral(" with you");
            row.offer = invite.offer;
        } else {
            row.title = invite.name + QStringLiteral(" wants to connect");
        }
        row.detail = invite.offer && !invite.offer->summary.isEmpty() ? invite.offer->summary : invite.mac;
        row.decline = QStringLiteral("Not Now");
        row.accept = QStringLiteral("Connect");
        row.avatarName = invite.name;
        rows.append(row);
    }
    for (const Connection &person : m_center->newConnections()) {
        AttentionRow row;
        row.group = Group::newConnection;
        row.key = QStringLiteral("new:") + person.id;
        row.title = person.name + QStringLiteral(" accepted. You're now connected");
        row.detail = person.mac;
        row.decline = QStringLiteral("Remove");
        row.accept = QStringLiteral("OK");
        row.avatarName = person.name;
        rows.append(row);
    }
    for (const Connection &person : m_center->awaitingMyApproval()) {
        AttentionRow row;
        row.group = Group::approval;
        row.key = QStringLiteral("approval:") + person.id;
        row.title = person.name + QStringLiteral(" wants to connect");
        row.detail = person.mac + middleDot + QStringLiteral("used your invite");
        row.decline = QStringLiteral("Decline");
        row.accept = QStringLiteral("Approve");
        row.avatarName = person.name;
        // Whoever got hold of the invite could have rewritten the card's
        // texts; the code lets the user compare the key with the person's.
        row.fingerprint = person.fingerprint().value_or(QString());
        rows.append(row);
    }
    for (const ConnectionStore::ShareRequest &request : m_center->connections()->shareRequests()) {
        AttentionRow row;
        row.group = Group::shareRequest;
        row.key = QStringLiteral("request:") + request.id();
        row.title = request.person.name + QStringLiteral(" wants to open ") + projectName(request.imlet);
        row.detail = request.person.mac + middleDot + QStringLiteral("opened your invite");
        row.decline = QStringLiteral("Decline");
        row.accept = QStringLiteral("Approve");
        row.avatarName = request.person.name;
        rows.append(row);
    }
    return rows;
}

QVariantList NetworkPageModel::attention() const
{
    // Indexed by the enum's number, so the order must match AttentionRow::Group. These names are
    // not the key prefixes: a newConnection row has a key that starts with "new:".
    static const char *const groups[] = {"offer", "newConnection", "approval", "shareRequest"};
    QVariantList list;
    for (const AttentionRow &row : attentionRows()) {
        QVariantMap map{{QStringLiteral("key"), row.key},
                        {QStringLiteral("group"), QString::fromLatin1(groups[int(row.group)])},
                        {QStringLiteral("title"), row.title},
                        {QStringLiteral("detail"), row.detail},
                        {QStringLiteral("decline"), row.decline},
                        {QStringLiteral("accept"), row.accept},
                        {QStringLiteral("avatarName"), row.avatarName},
                        {QStringLiteral("fingerprint"), row.fingerprint}};
        if (row.offer)
            map.insert(QStringLiteral("offer"), SharingValues::info(*row.offer));
        list.append(map);
    }
    return list;
}

void NetworkPageModel::decline(const QString &key)
{
    answer(key, false);
}

void NetworkPageModel::accept(const QString &key)
{
    answer(key, true);
}

void NetworkPageModel::answer(const QString &key, bool accepting)
{
    if (!m_center)
        return;
    // Splits at the first colon only, so an id may hold colons itself: "request:a:b" gives
    // "request" and "a:b".
    const qsizetype colon = key.indexOf(QLatin1Char(':'));
    const QString group = key.left(colon);
    const QString rest = key.mid(colon + 1);
    ConnectionStore *store = m_center->connections();
    if (group == QLatin1String("offer")) {
        // The item is looked up again by id because the row may be out of date by the time its
        // button is pressed. If it is gone, nothing happens.
        for (const ProfileInvite &invite : m_center->offers()) {
            if (invite.id() != rest)
                continue;
            accepting ? m_center->connect(invite) : m_center->dismiss(invite);
            // Leaves at once, as the call may have changed the offers this loop runs over.
            return;
        }
    } else if (group == QLatin1String("new") || group == QLatin1String("approval")) {
        const std::optional<Connection> person = store->connection(rest);
        if (!person)
            return;
        // Declining does the same for both groups: the person is removed. Accepting differs, since
        // a new connection already stands and only loses its new mark, while an approval still has
        // to be given.
        if (!accepting)
            m_center->remove(*person);
        else if (group == QLatin1String("new"))
            store->clearNew(person->id);
        else
            m_center->approve(*person);
    } else if (group == QLatin1String("request")) {
        for (const ConnectionStore::ShareRequest &request : store->shareRequests())
            if (request.id() == rest)
                return store->answerShareRequest(request.person.id, request.imlet, accepting);
    }
}

QString NetworkPageModel::inviteTitle() const
{
    return m_copied ? QStringLiteral("Link Copied") : QStringLiteral("Invite to My Network");
}

QString NetworkPageModel::inviteSymbol() const
{
    return m_copied ? QStringLiteral("checkmark") : QStringLiteral("person.badge.plus");
}

void NetworkPageModel::setCopied(bool copied)
{
    // A second copy during the copied look changes nothing here and sends no signal; copyInvite
    // just starts the timer again.
    if (copied == m_copied)
        return;
    m_copied = copied;
    emit copiedChanged();
}

void NetworkPageModel::copyInvite()
{
    if (!m_center)
        return;
    // The link is handed to a callback that may run after the page is gone, so the model is held
    // weakly and checked first.
    const QPointer<NetworkPageModel> self(this);
    m_center->invite(std::nullopt, [self](const QString &link) {
        if (!self)
            return;
        Clipboard::shared().setPlainText(link);
        self->setCopied(true);
        if (self->m_store)
            self->m_store->setNotice(QStringLiteral("Invite link copied. It connects one person"));
        // Counted from the latest hand-back, so a second copy keeps the look.
        if (!self->m_copiedTimer) {
            self->m_copiedTimer = self->m_timers();
            // A bare pointer is enough here because the model owns the timer, and the callback
            // lives no longer than the timer does.
            self->m_copiedTimer->setCallback([raw = self.data()] { raw->setCopied(false); });
        }
        self->m_copiedTimer->start(copiedFor, false);
    });
}

bool NetworkPageModel::showsConnection() const
{
    // The selected id is kept when its person is removed. This then turns false, and the list can
    // show again without anyone calling back.
    return !m_selected.isEmpty() && m_center && m_center->connections()->connection(m_selected);
}

void NetworkPageModel::setSelected(const QString &id)
{
    if (id == m_selected)
        return;
    m_selected = id;
    emit selectedChanged();
}

void NetworkPageModel::show(const QString &connectionID)
{
    // Only selects. Unlike open, it leaves the person's new mark and the center's focus alone.
    setSelected(connectionID);
}

void NetworkPageModel::back()
{
    setSelected(QString());
}

void NetworkPageModel::open(const QString &connectionID)
{
    // The empty id matters: clearing the focus below can bring another focusChanged, and that
    // round ends here.
    if (connectionID.isEmpty() || !m_center)
        return;
    setSelected(connectionID);
    m_center->connections()->clearNew(connectionID);
    // The request is answered; the center forgets it once this turn is over.
    QTimer::singleShot(0, m_center, [center = m_center] {
        if (center)
            center->setFocus(QString());
    });
}

void NetworkPageModel::appeared()
{
    if (!m_center)
        return;
    m_center->refresh();
    // Handles a focus set before this model was listening. With no focus the id is empty and open
    // returns.
    open(m_center->focus());
    // The timer and its callback are made once and reused when the page appears again.
    if (!m_refreshTimer) {
        m_refreshTimer = m_timers();
        m_refreshTimer->setCallback([this] {
            // The center can go away while the timer runs, so it is checked at every tick.
            if (m_center)
                m_center->refresh();
            // Relative dates move on even when nothing else changed.
            emit changed();
        });
    }
    m_refreshTimer->start(refreshEvery, true);
}
