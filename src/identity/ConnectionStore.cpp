/*
 * Holds the sharing data of one folder in memory and writes it back whole to sharing.json. Queries
 * read m_data directly; most changes edit m_data and end in commit, which emits changed, then
 * saves, then emits accessChanged if asked to. The maps about imlets are keyed by the uuidText
 * form of the id, so lookups have to go through it. A file that could not be read at the start is
 * moved aside before the first write, and if that fails the later saves write nothing.
 */
#include "ConnectionStore.h"

#include "AtomicFile.h"
#include "RegistryFile.h"
#include "Timestamp.h"
#include "UuidText.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>

namespace {

// One flag for all stores in the process, held in memory only. While it is off, acceptsFeedback is
// false for each imlet, whatever the sharing file says.
bool s_feedbackFeatureFlag = false;

// 32 bytes from the system's random source, as the ticket's shared secret.
QString randomTicketSecret()
{
    // The buffer starts uninitialized and is filled as eight quint32 values, so its size must stay
    // a multiple of four or the last bytes would never be set.
    QByteArray bytes(32, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32 *>(bytes.data()), bytes.size() / 4);
    return QString::fromLatin1(bytes.toBase64());
}

// Renames without ever replacing what is already at `to`.
bool renameAside(const QString &from, const QString &to)
{
    const QByteArray source = QFile::encodeName(from);
    const QByteArray target = QFile::encodeName(to);
    // With RENAME_NOREPLACE the test for a taken name and the rename are one step in the kernel.
    // Callers read errno after a failure, where EEXIST means the name is taken.
    if (::renameat2(AT_FDCWD, source.constData(), AT_FDCWD, target.constData(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL)
        return false;
    // A file system without the flag: the name was free a moment ago.
    struct stat st {};
    // lstat looks at the name itself, so even a link that leads nowhere counts as taken. A
    // successful lstat reports no error, so EEXIST is set by hand for moveUnreadableAside, which
    // tries another name only on that value.
    if (::lstat(target.constData(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    if (errno != ENOENT)
        return false;
    return ::rename(source.constData(), target.constData()) == 0;
}

}

QString ConnectionStore::ShareRequest::id() const
{
    // One person can ask for several imlets and one imlet can be asked for by several people, so
    // only the pair identifies a request.
    return person.id + QLatin1Char('/') + uuidText(imlet);
}

// An empty `now` falls back to the current UTC time. A file that exists but cannot be read or
// decoded leaves the store empty with m_unreadable set; it stays where it is until the first save.
ConnectionStore::ConnectionStore(Profile profile, const QString &folder, Clock now, QObject *parent)
    : QObject(parent)
    , m_profile(std::move(profile))
    , m_file(QDir(folder).filePath(QStringLiteral("sharing.json")))
    , m_now(now ? std::move(now) : Clock([] { return QDateTime::currentDateTimeUtc(); }))
{
    // A folder, a FIFO, a link that leads nowhere or a file this user may
    // not read is as unreadable as bad JSON: only a missing file is new.
    const RegistryFile::ReadResult read = RegistryFile::read(m_file);
    if (!read.exists)
        return;
    std::optional<SharingFile> decoded;
    if (read.error.isEmpty())
        decoded = SharingFile::decode(read.bytes);
    if (decoded)
        m_data = std::move(*decoded);
    else
        m_unreadable = true;
}

// True means that the name m_file is free to be written, either because the file was renamed or
// because it has vanished. Only the rename sets m_kept, which is how save knows whether there is a
// kept file to report.
bool ConnectionStore::moveUnreadableAside()
{
    const QString stamp = m_now().toUTC().toString(QStringLiteral("yyyyMMdd'T'HHmmss'Z'"));
    const QString base = m_file + QStringLiteral(".unreadable-") + stamp;
    // Two unreadable files within one second each keep a name of their own.
    for (int n = 1; n <= 9; ++n) {
        // The first try uses the bare time stamp; later ones add "-2" up to "-9".
        const QString aside = n == 1 ? base : base + QLatin1Char('-') + QString::number(n);
        if (renameAside(m_file, aside)) {
            m_kept = aside;
            return true;
        }
        // Only a taken name is worth another try; after a different error a new suffix would not
        // help.
        if (errno != EEXIST)
            break;
    }
    struct stat st {};
    // Gone meanwhile: nothing is left to keep.
    return ::lstat(QFile::encodeName(m_file).constData(), &st) != 0 && errno == ENOENT;
}

// The unreadable file is dealt with here and not on loading, so a store that is only queried
// leaves it untouched. accessChanged follows even when nothing was written, since the data in
// memory has changed all the same.
void ConnectionStore::save(bool notify)
{
    if (m_unreadable && !m_savesBlocked) {
        if (moveUnreadableAside()) {
            m_unreadable = false;
            if (!m_kept.isEmpty())
                emit unreadableFileKept(
                    m_kept, QStringLiteral("The sharing file could not be read. It was kept as %1.").arg(m_kept));
        } else {
            // Writing now would replace the one copy of the file that could not be read. The block
            // also holds for later saves, so from here on changes live in memory only.
            m_savesBlocked = true;
        }
    }
    if (!m_savesBlocked) {
        // When encode yields nothing, the file on disk stays as it was. Mode 0600 limits reading
        // to this user, as the file holds the ticket secrets.
        if (const std::optional<QByteArray> bytes = m_data.encode())
            AtomicFile::write(m_file, *bytes, 0600);
    }
    if (notify)
        emit accessChanged();
}

// Pass true for `notify` when the change can alter what someone may reach, such as an approval or
// a new level; bookkeeping such as a link or an opened date passes false.
void ConnectionStore::commit(bool notify)
{
    emit changed();
    save(notify);
}

// The index holds only until the list of connections changes, and -1 must be ruled out before it
// is used.
qsizetype ConnectionStore::indexOf(const QString &connectionID) const
{
    for (qsizetype i = 0; i < m_data.connections.size(); ++i) {
        if (m_data.connections.at(i).id == connectionID)
            return i;
    }
    return -1;
}

std::optional<Connection> ConnectionStore::connection(const QString &id) const
{
    const qsizetype i = indexOf(id);
    if (i < 0)
        return std::nullopt;
    return m_data.connections.at(i);
}

QList<ReceivedImlet> ConnectionStore::received(const QString &owner) const
{
    QList<ReceivedImlet> out;
    for (const ReceivedImlet &r : m_data.received) {
        if (r.ownerID == owner)
            out.append(r);
    }
    return out;
}

// Gives the stored level alone and does not look at the state of the connection; refusal is the
// method that weighs both.
std::optional<SharePermission> ConnectionStore::permission(const QUuid &imlet, const QString &person) const
{
    const auto people = m_data.shares.constFind(uuidText(imlet));
    if (people == m_data.shares.constEnd())
        return std::nullopt;
    const auto entry = people->constFind(person);
    if (entry == people->constEnd())
        return std::nullopt;
    return SharePermissions::fromRawValue(*entry);
}

QMap<QString, SharePermission> ConnectionStore::permissions(const QUuid &imlet) const
{
    QMap<QString, SharePermission> out;
    const QMap<QString, QString> people = m_data.shares.value(uuidText(imlet));
    for (auto it = people.begin(); it != people.end(); ++it) {
        const auto level = SharePermissions::fromRawValue(it.value());
        // Entries whose person is no longer a connection are left out, as are levels that are not
        // recognised.
        if (level && indexOf(it.key()) >= 0)
            out.insert(it.key(), *level);
    }
    return out;
}

QList<QUuid> ConnectionStore::sharedImletIDs(const QString &person) const
{
    QList<QUuid> out;
    for (auto it = m_data.shares.begin(); it != m_data.shares.end(); ++it) {
        if (it.value().isEmpty() || !it.value().contains(person))
            continue;
        if (const auto id = parseUuid(it.key()))
            out.append(*id);
    }
    return out;
}

QList<PairingTicket> ConnectionStore::liveTickets() const
{
    // The clock is read once, so all tickets are judged against the same moment.
    const QDateTime now = m_now();
    QList<PairingTicket> out;
    for (const PairingTicket &t : m_data.tickets) {
        if (t.isLive(now))
            out.append(t);
    }
    return out;
}

// A ticket qualifies when it is live, reusable, for exactly this imlet and already has its link.
// Of two with the same creation date the earlier in the list wins.
std::optional<PairingTicket> ConnectionStore::latestTicket(const std::optional<QUuid> &imletID) const
{
    std::optional<PairingTicket> best;
    for (const PairingTicket &t : liveTickets()) {
        if (t.imletID != imletID || !t.link || !t.isReusable.value_or(false))
            continue;
        if (!best || t.createdAt > best->createdAt)
            best = t;
    }
    return best;
}

std::optional<ProfileInvite> ConnectionStore::pendingJoin(const QString &key) const
{
    if (!m_data.pendingJoins)
        return std::nullopt;
    const auto it = m_data.pendingJoins->constFind(key);
    if (it == m_data.pendingJoins->constEnd())
        return std::nullopt;
    return *it;
}

PairingTicket ConnectionStore::makeTicket(const std::optional<SharedImletInfo> &offer)
{
    PairingTicket ticket;
    ticket.id = QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    ticket.secret = randomTicketSecret();
    ticket.createdAt = m_now();
    if (offer)
        ticket.imletID = offer->id;
    // Exactly one of the two flags is true: a ticket that offers an imlet can be used again, one
    // without an offer connects one person.
    ticket.isReusable = offer.has_value();
    ticket.connectsOne = !offer.has_value();

    // The list is rebuilt from the live tickets, which clears out the others whenever a ticket is
    // made; ticketEnded is not emitted for those.
    QList<PairingTicket> tickets = liveTickets();
    tickets.append(ticket);
    m_data.tickets = tickets;
    commit(true);
    return ticket;
}

// Completes a ticket that makeTicket has already stored; until then latestTicket passes it over.
// An unknown id changes and saves nothing.
void ConnectionStore::setLink(const InviteLink &link, const QString &ticketID)
{
    for (PairingTicket &t : m_data.tickets) {
        if (t.id == ticketID) {
            t.link = link;
            commit(false);
            return;
        }
    }
}

// An empty `imletID` ends the tickets that belong to no imlet, not all tickets.
void ConnectionStore::endTickets(const std::optional<QUuid> &imletID)
{
    QList<PairingTicket> ended;
    QList<PairingTicket> kept;
    for (const PairingTicket &t : std::as_const(m_data.tickets))
        (t.imletID == imletID ? ended : kept).append(t);
    if (ended.isEmpty())
        return;
    // The list is replaced before ticketEnded goes out, so a listener that asks the store no
    // longer finds the ended tickets.
    m_data.tickets = kept;
    emit changed();
    for (const PairingTicket &t : std::as_const(ended))
        emit ticketEnded(t);
    save(true);
}

void ConnectionStore::setPendingJoin(const std::optional<ProfileInvite> &invite, const QString &key)
{
    // Setting the same invite again, or clearing a key that has none, causes neither a signal nor
    // a write.
    if (pendingJoin(key) == invite)
        return;
    QMap<QString, ProfileInvite> joins = m_data.pendingJoins.value_or(QMap<QString, ProfileInvite>());
    if (invite)
        joins.insert(key, *invite);
    else
        joins.remove(key);
    // Removing the last join resets the optional, so no empty map is left behind in the file.
    if (joins.isEmpty())
        m_data.pendingJoins.reset();
    else
        m_data.pendingJoins = joins;
    commit(false);
}

// Replaces the connection with the same id in place or appends a new one. Only memory changes
// here; the file receives it with the next save, so a caller that needs it on disk must bring one
// about.
void ConnectionStore::upsert(const Connection &connection)
{
    const qsizetype i = indexOf(connection.id);
    if (i >= 0)
        m_data.connections[i] = connection;
    else
        m_data.connections.append(connection);
    emit changed();
}

bool ConnectionStore::hasShareRequest(const QString &person, const QUuid &imlet) const
{
    return m_data.shareRequests && m_data.shareRequests->value(uuidText(imlet)).contains(person);
}

QList<ConnectionStore::ShareRequest> ConnectionStore::shareRequests() const
{
    QList<ShareRequest> out;
    if (!m_data.shareRequests)
        return out;
    // Keys that are not ids and people who are no longer connections are skipped, so each request
    // returned has a full connection with it.
    for (auto it = m_data.shareRequests->begin(); it != m_data.shareRequests->end(); ++it) {
        const auto imlet = parseUuid(it.key());
        if (!imlet)
            continue;
        for (const QString &person : it.value()) {
            if (const auto c = connection(person))
                out.append({*c, *imlet});
        }
    }
    return out;
}

// Edits memory only and leaves the commit to the caller. The imlet's key goes with its last
// request, so callers must not be iterating over the map meanwhile.
void ConnectionStore::dropShareRequest(const QString &person, const QString &imletKey)
{
    if (!m_data.shareRequests)
        return;
    auto it = m_data.shareRequests->find(imletKey);
    if (it == m_data.shareRequests->end())
        return;
    it->removeAll(person);
    if (it->isEmpty())
        m_data.shareRequests->erase(it);
}

void ConnectionStore::answerShareRequest(const QString &person, const QUuid &imlet, bool allow)
{
    // Without an open request nothing happens, so a second answer to the same request cannot
    // change shares or block anyone.
    if (!hasShareRequest(person, imlet))
        return;
    const QString key = uuidText(imlet);
    dropShareRequest(person, key);
    if (allow) {
        // A request carries no level of its own, so the profile's default is granted.
        m_data.shares[key][person] = SharePermissions::rawValue(m_profile.defaultPermission());
    } else {
        // A refused person stays refused on every invite for this imlet.
        for (PairingTicket &t : m_data.tickets) {
            if (t.imletID == imlet) {
                QStringList blocked = t.blocked.value_or(QStringList());
                blocked.append(person);
                t.blocked = blocked;
            }
        }
    }
    commit(true);
}

std::optional<QDateTime> ConnectionStore::openedDate(const QUuid &imlet, const QString &person) const
{
    if (!m_data.opened)
        return std::nullopt;
    const auto people = m_data.opened->constFind(uuidText(imlet));
    if (people == m_data.opened->constEnd())
        return std::nullopt;
    const auto date = people->constFind(person);
    if (date == people->constEnd())
        return std::nullopt;
    return *date;
}

void ConnectionStore::noteOpened(const QUuid &imlet, const QString &person)
{
    const QDateTime now = m_now();
    const QDateTime last = openedDate(imlet, person).value_or(distantPast());
    // An open within a minute of the recorded one is dropped without moving the recorded time:
    // opens at 0, 40 and 70 seconds store 0 and then 70. This spares a write of the whole file for
    // each request.
    if (last.msecsTo(now) < 60 * 1000)
        return;
    if (!m_data.opened)
        m_data.opened.emplace();
    (*m_data.opened)[uuidText(imlet)][person] = now;
    commit(false);
}

void ConnectionStore::clearNew(const QString &connectionID)
{
    const qsizetype i = indexOf(connectionID);
    if (i < 0 || m_data.connections.at(i).isNew != true)
        return;
    m_data.connections[i].isNew.reset();
    commit(false);
}

void ConnectionStore::approve(const QString &connectionID)
{
    const qsizetype i = indexOf(connectionID);
    // Approval applies to this one state only; for someone who removed me, for example, the call
    // does nothing.
    if (i < 0 || m_data.connections.at(i).state != Connection::State::needsMyApproval)
        return;
    m_data.connections[i].state = Connection::State::connected;
    commit(true);
}

void ConnectionStore::remove(const QString &connectionID)
{
    const qsizetype i = indexOf(connectionID);
    if (i < 0)
        return;
    // This is a copy because the entry leaves the list below, while its state and details are
    // still needed for the removed list.
    const Connection found = m_data.connections.at(i);

    // The person is blocked on each stored ticket, whichever imlet it is for, because joinRefused
    // consults only the ticket's own list.
    for (PairingTicket &t : m_data.tickets) {
        QStringList blocked = t.blocked.value_or(QStringList());
        blocked.append(connectionID);
        t.blocked = blocked;
    }
    m_data.connections.removeIf([&](const Connection &c) { return c.id == connectionID; });
    // Someone who removed me first is not kept as removed by me: a new
    // invite from either side should still work.
    if (found.state != Connection::State::removedByThem) {
        // An older entry goes first, so the person stands in the removed list once, with the
        // latest details.
        m_data.removed.removeIf([&](const Connection &c) { return c.id == connectionID; });
        m_data.removed.append(found);
    }
    for (auto it = m_data.shares.begin(); it != m_data.shares.end();) {
        it->remove(connectionID);
        // erase returns the iterator after the erased entry; advancing the erased one instead
        // would be undefined behaviour.
        it = it->isEmpty() ? m_data.shares.erase(it) : std::next(it);
    }
    m_data.received.removeIf([&](const ReceivedImlet &r) { return r.ownerID == connectionID; });
    if (m_data.pendingJoins) {
        m_data.pendingJoins->remove(connectionID);
        if (m_data.pendingJoins->isEmpty())
            m_data.pendingJoins.reset();
    }
    if (m_data.opened) {
        for (auto &people : *m_data.opened)
            people.remove(connectionID);
    }
    if (m_data.shareRequests) {
        // The loop runs over a copy of the keys because dropShareRequest may erase the entry it is
        // called for.
        const QStringList keys = m_data.shareRequests->keys();
        for (const QString &key : keys)
            dropShareRequest(connectionID, key);
    }
    commit(true);
}

void ConnectionStore::setPermission(SharePermission permission, const QUuid &imlet, const QString &person)
{
    if (indexOf(person) < 0)
        return;
    const QString key = uuidText(imlet);
    // Setting a level by hand also settles an open request for the same imlet, which would
    // otherwise still wait for an answer.
    dropShareRequest(person, key);
    m_data.shares[key][person] = SharePermissions::rawValue(permission);
    commit(true);
}

void ConnectionStore::unshare(const QUuid &imlet, const QString &person)
{
    const auto it = m_data.shares.find(uuidText(imlet));
    if (it != m_data.shares.end()) {
        it->remove(person);
        // The imlet's key goes with its last person, so shares holds no empty entry for it.
        if (it->isEmpty())
            m_data.shares.erase(it);
    }
    commit(true);
}

bool ConnectionStore::acceptsFeedback(const QUuid &imlet) const
{
    return s_feedbackFeatureFlag && m_data.feedback && m_data.feedback->contains(uuidText(imlet));
}

void ConnectionStore::setAcceptsFeedback(bool accepts, const QUuid &imlet)
{
    QSet<QString> keys;
    if (m_data.feedback)
        keys = QSet<QString>(m_data.feedback->begin(), m_data.feedback->end());
    if (accepts)
        keys.insert(uuidText(imlet));
    else
        keys.remove(uuidText(imlet));
    if (keys.isEmpty()) {
        m_data.feedback.reset();
    } else {
        // A QSet has no fixed order, so sorting makes the same choices give the same list in the
        // file.
        QStringList sorted(keys.begin(), keys.end());
        sorted.sort();
        m_data.feedback = sorted;
    }
    commit(false);
}

// Takes the imlet out of tickets, requests, opened dates and shares under a single commit, so
// accessChanged is emitted once for all of them.
void ConnectionStore::forget(const QUuid &imletID)
{
    const QString key = uuidText(imletID);
    const bool hasTickets = std::any_of(m_data.tickets.begin(), m_data.tickets.end(),
                                        [&](const PairingTicket &t) { return t.imletID == imletID; });
    const bool hasRequests = m_data.shareRequests && m_data.shareRequests->contains(key);
    if (!m_data.shares.contains(key) && !hasRequests && !hasTickets)
        return;

    QList<PairingTicket> ended;
    QList<PairingTicket> kept;
    for (const PairingTicket &t : std::as_const(m_data.tickets))
        (t.imletID == imletID ? ended : kept).append(t);
    for (const PairingTicket &t : std::as_const(ended))
        emit ticketEnded(t);
    m_data.tickets = kept;
    if (m_data.shareRequests)
        m_data.shareRequests->remove(key);
    if (m_data.opened)
        m_data.opened->remove(key);
    m_data.shares.remove(key);
    commit(true);
}

// Returns the whole decision, so despite the name an allowed result with its level comes through
// here as well.
AccessDecision ConnectionStore::refusal(const QString &person, const std::optional<QUuid> &imlet) const
{
    return decideAccess(m_data, person, imlet);
}

void ConnectionStore::noteSeen(const QString &person, Contact contact, const std::optional<QString> &address,
                               PeerAddresses::Source source)
{
    const qsizetype i = indexOf(person);
    if (i < 0)
        return;
    Connection &c = m_data.connections[i];
    const Connection::State old = c.state;
    if (old == Connection::State::waiting
        || (old == Connection::State::removedByThem && contact == Contact::iReachedThem))
        c.state = Connection::State::connected;
    c.lastSeen = m_now();
    if (address)
        c.addresses = PeerAddresses::merged(c.addresses, *address, source);
    // For a person who was already connected only the date and addresses change, so accessChanged
    // is left out.
    commit(old != Connection::State::connected);
}

// Replaces what is known of one owner's imlets and returns those that are news. If A and B were
// available and checked and the owner now lists B and C, A is kept as unshared, B is renewed, C is
// added, and only C is returned.
QList<SharedImletInfo> ConnectionStore::updateReceived(const QString &owner, const QList<SharedImletInfo> &items)
{
    const QDateTime now = m_now();
    QList<ReceivedImlet> next;
    QList<ReceivedImlet> old;
    for (const ReceivedImlet &r : std::as_const(m_data.received))
        (r.ownerID == owner ? old : next).append(r);

    for (const SharedImletInfo &item : items)
        next.append({owner, item, ReceivedImlet::State::available, now});
    for (ReceivedImlet r : std::as_const(old)) {
        const bool listed = std::any_of(items.begin(), items.end(),
                                        [&](const SharedImletInfo &item) { return item.id == r.info.id; });
        if (listed)
            continue;
        // An offered imlet the owner has not listed yet keeps waiting.
        if (r.lastChecked) {
            // A set lastChecked means that the owner listed this imlet before, so its absence now
            // is a withdrawal.
            r.state = ReceivedImlet::State::unshared;
            r.lastChecked = now;
        }
        next.append(r);
    }
    m_data.received = next;
    commit(false);

    QList<SharedImletInfo> fresh;
    for (const SharedImletInfo &item : items) {
        // This compares with the entries as they were before the update. An imlet that was
        // unshared and is listed again therefore counts as fresh, and so does an offered one that
        // is listed for the first time.
        const bool known = std::any_of(old.begin(), old.end(), [&](const ReceivedImlet &r) {
            return r.info.id == item.id && r.state == ReceivedImlet::State::available && r.lastChecked;
        });
        if (!known)
            fresh.append(item);
    }
    return fresh;
}

void ConnectionStore::ownerWithdrew(ShareRefusal reason, const QString &owner, const std::optional<QUuid> &imlet)
{
    if (reason == ShareRefusal::unshared) {
        if (imlet) {
            for (ReceivedImlet &r : m_data.received) {
                if (r.ownerID == owner && r.info.id == *imlet) {
                    r.state = ReceivedImlet::State::unshared;
                    break;
                }
            }
        }
        commit(false);
        return;
    }
    // Other reasons, such as awaitingApproval, say nothing about a withdrawal and leave the data
    // as it is.
    if (reason != ShareRefusal::removed)
        return;
    // Someone who removed me may no longer reach my imlets either, so a
    // change of their state is a change of access.
    bool accessChanged = false;
    const qsizetype i = indexOf(owner);
    // A repeated refusal finds the state already set, so accessChanged is emitted for the first
    // one only.
    if (i >= 0 && m_data.connections.at(i).state != Connection::State::removedByThem) {
        m_data.connections[i].state = Connection::State::removedByThem;
        accessChanged = true;
    }
    // The owner's imlets are marked and not deleted, so they stay in the list with the reason
    // until removeReceived or remove takes them out.
    for (ReceivedImlet &r : m_data.received) {
        if (r.ownerID == owner)
            r.state = ReceivedImlet::State::ownerRemovedMe;
    }
    commit(accessChanged);
}

void ConnectionStore::removeReceived(const ReceivedImlet &item)
{
    // Matching by id lets a caller pass an older copy whose state has changed since.
    const QString id = item.id();
    m_data.received.removeIf([&id](const ReceivedImlet &r) { return r.id() == id; });
    commit(false);
}

bool ConnectionStore::feedbackFeatureFlag()
{
    return s_feedbackFeatureFlag;
}

void ConnectionStore::setFeedbackFeatureFlag(bool on)
{
    s_feedbackFeatureFlag = on;
}
