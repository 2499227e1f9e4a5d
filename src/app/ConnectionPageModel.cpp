/*
 * Looks up one connection by its id and turns it into the texts, rows and menu entries a QML page
 * binds to. The getters keep no copy of what they read: they ask the center and the store again at
 * each call, so one `changed` signal refreshes the page. The operations take ids as strings from
 * QML, look them up again, and do nothing when the person or the item has gone in the meantime.
 * The page's own flags have a separate signal and are cleared when another id is set, together
 * with a step of the generation count that outdates an invite still on its way.
 */
#include "ConnectionPageModel.h"

#include "Clipboard.h"
#include "ConnectionStore.h"
#include "ProfileStore.h"
#include "RelativeTime.h"
#include "SharePermission.h"
#include "SharingValues.h"
#include "UuidText.h"

#include <QLocale>

namespace {

QString dateText(const QDateTime &date)
{
    // The day is the one in the user's time zone: 23:30 UTC on March 3 reads "Mar 4, 2025" one
    // hour east of UTC. The pattern fixes the order of the parts, while the default locale
    // supplies the month's name.
    return QLocale().toString(date.toLocalTime().date(), QStringLiteral("MMM d, yyyy"));
}

} // namespace

ConnectionPageModel::ConnectionPageModel(QObject *parent)
    : QObject(parent)
{
}

void ConnectionPageModel::setStore(RegistryStore *store)
{
    if (m_store == store)
        return;
    // Must come before the pointer is replaced, else the former store's changes would still
    // refresh this page. If that store was destroyed, the QPointer is already null and there is
    // nothing to disconnect.
    if (m_store)
        disconnect(m_store, nullptr, this, nullptr);
    m_store = store;
    if (m_store)
        connect(m_store, &RegistryStore::projectsChanged, this, &ConnectionPageModel::changed);
    emit changed();
}

void ConnectionPageModel::setCenter(SharingCenter *center)
{
    if (m_center == center)
        return;
    if (m_center)
        disconnect(m_center, nullptr, this, nullptr);
    m_center = center;
    if (m_center)
        connect(m_center, &SharingCenter::changed, this, &ConnectionPageModel::changed);
    emit changed();
}

void ConnectionPageModel::setConnectionID(const QString &id)
{
    if (m_connectionID == id)
        return;
    // Stored before the flags are reset, so a handler of flagsChanged that reads the person's name
    // already gets the new one.
    m_connectionID = id;
    // Another person's page starts with its panels closed and nothing copied.
    resetFlags();
    emit changed();
}

void ConnectionPageModel::setNow(std::function<QDateTime()> now)
{
    // Two std::function values cannot be compared, so unlike the other setters this one signals on
    // each call.
    m_now = std::move(now);
    emit changed();
}

void ConnectionPageModel::resetFlags()
{
    // Outdates an invite request still under way: one asked for at generation 3 finds 4 when its
    // link arrives, and drops it.
    ++m_generation;
    m_showingCode = false;
    m_confirmingRemove = false;
    m_resent = false;
    emit flagsChanged();
}

// Gives a copy of the connection, or nothing when there is no center, no id, or no such person.
// Callers rely on one consequence: if this returns a person, m_center is set, so they use it
// without testing it again.
std::optional<Connection> ConnectionPageModel::person() const
{
    if (!m_center || m_connectionID.isEmpty())
        return std::nullopt;
    return m_center->connections()->connection(m_connectionID);
}

QList<ProjectRecord> ConnectionPageModel::shareCandidates() const
{
    const auto who = person();
    if (!who || !m_store || !m_center)
        return {};
    // Ids already shared, gathered first so that each project below needs one set lookup instead
    // of a walk through the shared list.
    QSet<QUuid> shared;
    for (const ProjectRecord &record : m_center->sharedItems(*who))
        shared.insert(record.id);
    QList<ProjectRecord> candidates;
    // Keeps the store's order. With command projects A and C, a non-command B, and A already
    // shared, just C remains.
    for (const ProjectRecord &record : m_store->projects())
        if (record.isCommand() && !shared.contains(record.id))
            candidates.append(record);
    return candidates;
}

QString ConnectionPageModel::name() const
{
    const auto who = person();
    return who ? who->name : QString();
}

QString ConnectionPageModel::mac() const
{
    const auto who = person();
    return who ? who->mac : QString();
}

QString ConnectionPageModel::stateText() const
{
    const auto who = person();
    return who ? rawValue(who->state) : QString();
}

QString ConnectionPageModel::statusDot() const
{
    const auto who = person();
    if (!who)
        return {};
    // Both unfinished states look the same here, whichever side has to act; statusText tells them
    // apart. Someone who removed the user gets no dot at all.
    switch (who->state) {
    case Connection::State::connected:
        return m_center->online().contains(who->id) ? QStringLiteral("live") : QStringLiteral("idle");
    case Connection::State::needsMyApproval:
    case Connection::State::waiting:
        return QStringLiteral("busy");
    case Connection::State::removedByThem:
        break;
    }
    return {};
}

QString ConnectionPageModel::statusText() const
{
    const auto who = person();
    if (!who)
        return {};
    switch (who->state) {
    case Connection::State::connected:
        if (m_center->online().contains(who->id))
            return QStringLiteral("Online");
        // A person can be connected without having been reached so far; the optional must be
        // tested before it is dereferenced below.
        if (!who->lastSeen)
            return QStringLiteral("Not seen yet");
        return QStringLiteral("Last seen ")
               + relativeTimeText(*who->lastSeen, m_now ? m_now() : QDateTime::currentDateTimeUtc());
    case Connection::State::needsMyApproval:
        return QStringLiteral("Needs your OK");
    case Connection::State::removedByThem:
        return QStringLiteral("Removed you");
    case Connection::State::waiting:
        return QStringLiteral("Waiting");
    }
    return {};
}

QString ConnectionPageModel::statusHelp() const
{
    const auto who = person();
    if (!who || who->state != Connection::State::connected)
        return {};
    return m_center->online().contains(who->id)
               ? QStringLiteral("Imlet reached their computer just now")
               : QStringLiteral("Their computer may be asleep, on another network, or Imlet is closed there");
}

QString ConnectionPageModel::noticeKind() const
{
    // The one place that decides whether a notice shows. Symbol, title and text all start from
    // this kind, so they cannot disagree; a new kind needs a branch in each of them. A connection
    // that needs the user's approval gets no notice, just its status text.
    const auto who = person();
    if (!who)
        return {};
    if (who->state == Connection::State::removedByThem)
        return QStringLiteral("removed");
    if (who->state == Connection::State::waiting)
        return QStringLiteral("waiting");
    return {};
}

QString ConnectionPageModel::noticeSymbol() const
{
    const QString kind = noticeKind();
    if (kind == QLatin1String("removed"))
        return QStringLiteral("person.fill.xmark");
    if (kind == QLatin1String("waiting"))
        return QStringLiteral("clock");
    return {};
}

QString ConnectionPageModel::noticeTitle() const
{
    const QString kind = noticeKind();
    if (kind == QLatin1String("removed"))
        return name() + QStringLiteral(" removed you from their connections");
    if (kind == QLatin1String("waiting"))
        return QStringLiteral("Waiting for ") + name();
    return {};
}

QString ConnectionPageModel::noticeText() const
{
    const QString kind = noticeKind();
    if (kind == QLatin1String("removed"))
        return QStringLiteral(
            "Nothing is shared between you now. If it was a mistake, send them your invite to reconnect.");
    if (kind == QLatin1String("waiting"))
        return QStringLiteral(
            "You added them. You'll be connected once their Imlet and yours have reached each other.");
    return {};
}

QString ConnectionPageModel::sharedTitle() const
{
    return QStringLiteral("You share with ") + name();
}

QVariantList ConnectionPageModel::sharedRows() const
{
    const auto who = person();
    if (!who)
        return {};
    QVariantList rows;
    for (const ProjectRecord &record : m_center->sharedItems(*who)) {
        // No level, or one this version does not know, shows as the lesser.
        const auto level = m_center->connections()->permission(record.id, who->id);
        // The position in SharePermissions::all() is what the picker shows. A missing level gives
        // 0 directly; an unknown one gives -1 from indexOf, which std::max raises to 0 below.
        const int index = level ? int(SharePermissions::all().indexOf(*level)) : 0;
        // The id is written with uuidText, and record() compares against that same form when the
        // row's controls send it back. Another spelling of the UUID here would make those
        // operations find nothing.
        rows.append(QVariantMap{
            {QStringLiteral("imletID"), uuidText(record.id)},
            {QStringLiteral("name"), record.name},
            {QStringLiteral("iconPath"), record.iconPath.value_or(QString())},
            {QStringLiteral("initial"), record.initial()},
            {QStringLiteral("hue"), record.hue()},
            {QStringLiteral("permissionIndex"), std::max(index, 0)},
            {QStringLiteral("stopHelp"), QStringLiteral("Stop sharing ") + record.name},
        });
    }
    return rows;
}

QStringList ConnectionPageModel::permissionTitles()
{
    // The order must follow SharePermissions::all(), because sharedRows and setPermission use a
    // position in that list as the index into these titles.
    return {QStringLiteral("Can open"), QStringLiteral("Can open and start")};
}

QVariantList ConnectionPageModel::shareMenuItems() const
{
    QVariantList items;
    for (const ProjectRecord &record : shareCandidates())
        items.append(QVariantMap{{QStringLiteral("imletID"), uuidText(record.id)},
                                 {QStringLiteral("title"), record.name}});
    return items;
}

QString ConnectionPageModel::shareMenuEmptyText()
{
    return QStringLiteral("Every app you have is already shared");
}

bool ConnectionPageModel::shareMenuEnabled() const
{
    const auto who = person();
    // Sharing is open to people not yet connected too, whether they wait for the user or the user
    // waits for them. share() applies the same rule.
    return who && who->state != Connection::State::removedByThem;
}

QString ConnectionPageModel::receivedTitle() const
{
    return name() + QStringLiteral(" shares with you");
}

QVariantList ConnectionPageModel::receivedRows() const
{
    const auto who = person();
    if (!who)
        return {};
    QVariantList rows;
    for (const ReceivedImlet &item : m_center->connections()->received(who->id)) {
        QString detail;
        // Stays false unless the item is available, so both ended states get the button and the
        // action that take the item off the list.
        bool opens = false;
        switch (item.state) {
        case ReceivedImlet::State::available:
            // An item without a summary shows its kind, so the detail line has something to say.
            detail = item.info.summary.isEmpty() ? item.info.kind : item.info.summary;
            opens = true;
            break;
        case ReceivedImlet::State::unshared:
            detail = who->name + QStringLiteral(" stopped sharing this with you");
            break;
        case ReceivedImlet::State::ownerRemovedMe:
            detail = QStringLiteral("No longer shared: ") + who->name + QStringLiteral(" removed you");
            break;
        }
        rows.append(QVariantMap{
            {QStringLiteral("key"), item.id()},
            {QStringLiteral("info"), SharingValues::info(item.info)},
            {QStringLiteral("name"), item.info.name},
            {QStringLiteral("detail"), detail},
            {QStringLiteral("buttonTitle"), opens ? QStringLiteral("Open") : QStringLiteral("Remove from My List")},
            {QStringLiteral("action"), opens ? QStringLiteral("open") : QStringLiteral("remove")},
        });
    }
    return rows;
}

QString ConnectionPageModel::emptyText()
{
    return QStringLiteral("Nothing yet.");
}

QString ConnectionPageModel::addedText() const
{
    const auto who = person();
    // The whole `&&` is the condition of the choice, so a missing person and an invalid date both
    // give an empty text.
    return who && who->addedAt.isValid() ? dateText(who->addedAt) : QString();
}

QString ConnectionPageModel::lastSeenText() const
{
    // A person who is gone and one never reached give the same answer, so this text is not a sign
    // that the person exists.
    const auto who = person();
    if (!who || !who->lastSeen)
        return QStringLiteral("Not yet");
    const QDateTime local = who->lastSeen->toLocalTime();
    return dateText(local) + QStringLiteral(", ") + QLocale().toString(local.time(), QLocale::ShortFormat);
}

QString ConnectionPageModel::verifyTitle() const
{
    return QStringLiteral("Verify it's really ") + name();
}

QString ConnectionPageModel::verifyCode() const
{
    const auto who = person();
    // Empty when there is no person or the connection yields no fingerprint, so an empty code must
    // not be taken for a match.
    return who ? who->fingerprint().value_or(QString()) : QString();
}

QString ConnectionPageModel::verifyHelp() const
{
    return QStringLiteral("Ask ") + name()
           + QStringLiteral(" to open Settings → Profile. If their code matches this one, your invite reached the "
                            "right person and nobody swapped it on the way.");
}

void ConnectionPageModel::setShowingCode(bool showing)
{
    if (m_showingCode == showing)
        return;
    m_showingCode = showing;
    emit flagsChanged();
}

void ConnectionPageModel::setConfirmingRemove(bool confirming)
{
    if (m_confirmingRemove == confirming)
        return;
    m_confirmingRemove = confirming;
    emit flagsChanged();
}

QString ConnectionPageModel::resendTitle() const
{
    // Once the link has been copied, the title stays this way until the page gets another
    // connection id.
    return m_resent ? QStringLiteral("Invite Copied") : QStringLiteral("Send My Invite Again");
}

QString ConnectionPageModel::removeTitle() const
{
    return QStringLiteral("Remove ") + name() + QStringLiteral(" from your network?");
}

QString ConnectionPageModel::removeMessage()
{
    return QStringLiteral(
        "Everything you share with each other stops at once. You can connect again later with a new invite.");
}

void ConnectionPageModel::tryNow()
{
    // The person is looked up first, so the center is not asked to check an id it does not hold.
    if (m_center && exists())
        m_center->check(m_connectionID);
}

void ConnectionPageModel::resendInvite()
{
    if (!m_center)
        return;
    // The link comes through a callback that may run after this page is destroyed. The guarded
    // pointer turns null then, where a captured `this` would dangle.
    const QPointer<ConnectionPageModel> self(this);
    const int generation = m_generation;
    m_center->invite(std::nullopt, [self, generation](const QString &link) {
        // A link made for a page since left for another person is not copied.
        if (!self || self->m_generation != generation)
            return;
        Clipboard::shared().setPlainText(link);
        // Set when the link is on the clipboard, not when the button is pressed, so the title
        // never claims a copy that has not happened.
        self->m_resent = true;
        emit self->flagsChanged();
    });
}

void ConnectionPageModel::setPermission(const QString &imletID, int index)
{
    const auto who = person();
    const auto target = record(imletID);
    const QList<SharePermission> levels = SharePermissions::all();
    // The bounds must be tested before at(), which requires a valid position: with two levels, -1
    // and 2 are both turned away. The person's presence also vouches for m_center.
    if (!who || !target || index < 0 || index >= levels.size())
        return;
    m_center->setPermission(target->id, *who, levels.at(index));
    // A refused change (sharing paused) must show the stored level again,
    // and the picker only reads it back on a change.
    emit changed();
}

void ConnectionPageModel::stopSharing(const QString &imletID)
{
    const auto who = person();
    const auto target = record(imletID);
    // Signals nothing itself; the rows follow when the center reports its change.
    if (who && target)
        m_center->stop(target->id, *who);
}

void ConnectionPageModel::share(const QString &imletID)
{
    const auto who = person();
    // The menu's own rule, tested again because the person may have left while the menu was open.
    if (!who || who->state == Connection::State::removedByThem)
        return;
    // Searches the candidates, not the whole store. An imlet shared by other means since the menu
    // opened is no longer among them, so its chosen level is not overwritten with the default.
    for (const ProjectRecord &candidate : shareCandidates()) {
        if (uuidText(candidate.id) == imletID) {
            m_center->setPermission(candidate.id, *who, m_center->profile().defaultPermission());
            emit changed();
            return;
        }
    }
}

void ConnectionPageModel::openReceived(const QString &key)
{
    if (const auto item = received(key))
        m_center->openReceived(*item);
}

void ConnectionPageModel::removeReceived(const QString &key)
{
    if (const auto item = received(key))
        m_center->removeReceived(*item);
}

void ConnectionPageModel::remove()
{
    // A copy taken before the removal, so it stays valid while the center drops its own entry.
    const auto who = person();
    // Closes the confirmation even when the person is already gone; otherwise it would stay open
    // over an empty page.
    setConfirmingRemove(false);
    if (!who)
        return;
    m_center->remove(*who);
    // Sent after the center has removed the person, so a listener that reads the center finds the
    // new state.
    emit removed();
}

std::optional<ProjectRecord> ConnectionPageModel::record(const QString &imletID) const
{
    // Compares texts, so the id must be spelled as uuidText writes it; any other form counts as
    // unknown.
    if (!m_store)
        return std::nullopt;
    for (const ProjectRecord &record : m_store->projects())
        if (uuidText(record.id) == imletID)
            return record;
    return std::nullopt;
}

std::optional<ReceivedImlet> ConnectionPageModel::received(const QString &key) const
{
    if (!m_center || m_connectionID.isEmpty())
        return std::nullopt;
    // Searches just this person's items, so a key that belongs to someone else's item is not found
    // from this page.
    for (const ReceivedImlet &item : m_center->connections()->received(m_connectionID))
        if (item.id() == key)
            return item;
    return std::nullopt;
}
