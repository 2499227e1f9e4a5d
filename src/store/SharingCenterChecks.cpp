// The center's connection checks, joins and connect links.
#include "SharingCenter.h"

#include "InviteBox.h"
#include "RegistryStore.h"
#include "SharingClient.h"
#include "SharingPause.h"
#include "WebInviteShelf.h"

void SharingCenter::startChecks()
{
    // Checked right away, since the timer's first tick comes only after a full interval.
    refresh();
    m_checkTimer = m_timers();
    m_checkTimer->setCallback([self = QPointer<SharingCenter>(this)] {
        if (self)
            self->tick();
    });
    m_checkTimer->start(checkInterval, true);
}

void SharingCenter::tick()
{
    ++m_checks;
    // Ticks 1 to 8 look at waiting people only and tick 9 at everyone, so with 20 seconds a tick
    // the full round comes every 180 seconds.
    if (m_checks % fullCheckEvery == 0) {
        refresh();
        return;
    }
    // The ids are collected first because check can write to the store, by way of a pending join,
    // while the list is being walked.
    QStringList waiting;
    for (const Connection &person : m_connections->connections())
        if (person.state == Connection::State::waiting)
            waiting << person.id;
    for (const QString &person : waiting)
        check(person);
}

void SharingCenter::checkIfStale()
{
    const QDateTime at = now();
    // Exactly 30 seconds still counts as fresh; 31 starts a check. The epoch start value makes the
    // first call count as stale.
    if (m_lastFullCheck.secsTo(at) <= staleAfterSeconds)
        return;
    m_lastFullCheck = at;
    refresh();
}

void SharingCenter::refresh()
{
    QStringList everyone;
    for (const Connection &person : m_connections->connections())
        everyone << person.id;
    for (const QString &person : everyone)
        check(person);
}

// Does nothing while paused, for an unknown person, for one who still needs my approval, or while
// a request to them is running. Otherwise it repeats a stored join or asks for the person's list
// of imlets.
void SharingCenter::check(const QString &person)
{
    if (isPaused())
        return;
    const std::optional<Connection> connection = m_connections->connection(person);
    if (!connection || connection->state == Connection::State::needsMyApproval || m_busy.contains(person))
        return;
    if (const std::optional<ProfileInvite> pending = m_connections->pendingJoin(person)) {
        join(*pending, person, true);
        return;
    }
    setBusy(person, true);
    // Taken before the request, so that newImlets can tell an imlet first known from an invite
    // from one newly shared.
    QSet<QUuid> unlisted;
    for (const ReceivedImlet &item : m_connections->received(person))
        if (!item.lastChecked)
            unlisted.insert(item.info.id);
    const QPointer<SharingCenter> self(this);
    m_client->refresh(
        *connection,
        [self, person, unlisted](const QList<SharedImletInfo> &items) {
            if (self)
                self->newImlets(person, items, unlisted);
        },
        [self, person](const SharingResult<QList<SharedImletInfo>> &result) {
            if (!self)
                return;
            self->setBusy(person, false);
            // Only a received list counts as online; any error marks the person offline.
            self->setOnline(person, std::holds_alternative<QList<SharedImletInfo>>(result));
        });
}

void SharingCenter::newImlets(const QString &person, const QList<SharedImletInfo> &items,
                              const QSet<QUuid> &unlisted)
{
    if (items.isEmpty())
        return;
    // The popup already shows this imlet, so a notice would tell the user twice. One match
    // silences the whole batch.
    if (m_prompt && m_prompt->peerID() == person && m_prompt->offer) {
        for (const SharedImletInfo &item : items)
            if (item.id == m_prompt->offer->id)
                return;
    }
    const std::optional<Connection> connection = m_connections->connection(person);
    const QString name = connection ? connection->name : QString();
    // Only the first item decides the wording. Three items whose first was known from an invite
    // give the approval text with that one name; otherwise they give the text with the count 3.
    if (unlisted.contains(items.first().id))
        notice(QStringLiteral("%1 approved. %2 is ready").arg(name, items.first().name));
    else if (items.size() == 1)
        notice(QStringLiteral("%1 shared %2 with you").arg(name, items.first().name));
    else
        notice(QStringLiteral("%1 shared %2 imlets with you").arg(name).arg(items.size()));
}

// Asks the inviter to take this computer in. The busy mark and the stored invite are set before
// the request and settled in its callback; quiet marks a repeat from check, which should not bring
// notices.
void SharingCenter::join(const ProfileInvite &invite, const QString &person, bool quiet)
{
    setBusy(person, true);
    m_connections->setPendingJoin(invite, person);
    const QPointer<SharingCenter> self(this);
    m_client->join(invite, [self, invite, person, quiet](const SharingResult<Connection::State> &result) {
        if (!self)
            return;
        self->setBusy(person, false);
        const auto *error = std::get_if<SharingError>(&result);
        // An unreachable computer keeps the invite stored, so a later check tries the join again.
        // Success or any other error ends it.
        if (!error || error->kind != SharingError::Kind::unreachable)
            self->m_connections->setPendingJoin(std::nullopt, person);
        if (error)
            self->m_joinProblems.insert(person, *error);
        else
            self->m_joinProblems.remove(person);
        // A popup showing this person tells the outcome itself. It is looked up when the answer
        // comes, so a popup closed meanwhile lets the notice through.
        const bool silent = quiet || (self->m_prompt && self->m_prompt->peerID() == person);
        if (!error) {
            if (std::get<Connection::State>(result) == Connection::State::connected) {
                self->setOnline(person, true);
                if (!silent)
                    self->notice(QStringLiteral("Connected with %1").arg(invite.name));
                // Fetches the person's imlets at once. This works only because the busy mark and
                // the pending join were cleared above; otherwise check would return or join again.
                self->check(person);
            } else if (!silent) {
                self->notice(QStringLiteral("Waiting for %1 to approve").arg(invite.name));
            }
        } else if (!silent) {
            if (error->kind == SharingError::Kind::unreachable)
                self->notice(QStringLiteral("Added %1. You'll connect when their computer is reachable").arg(invite.name));
            else
                self->notice(QStringLiteral("This invite doesn't work anymore. Ask %1 for a new one").arg(invite.name));
        }
        // m_joinProblems has no signal of its own, so the views learn of it through this one.
        emit self->changed();
    });
}

std::optional<QString> SharingCenter::normalizedConnectLink(const QString &text)
{
    const QString trimmed = text.trimmed();
    const QLatin1String prefix(connectLinkPrefix);
    if (!trimmed.startsWith(prefix))
        return std::nullopt;
    return QStringLiteral("imlet-invite:1:") + trimmed.mid(prefix.size());
}

namespace {

// Looser than comparing whole invites: the same person and the same imlet id are enough, whatever
// else differs. Two invites without an imlet match; one with and one without do not.
bool sameOffer(const ProfileInvite &a, const ProfileInvite &b)
{
    if (a.peerID() != b.peerID())
        return false;
    if (!a.offer || !b.offer)
        return !a.offer && !b.offer;
    return a.offer->id == b.offer->id;
}

} // namespace

// Text that does not parse returns its problem and changes nothing. A valid invite replaces any
// matching one put aside, so it is not both an offer and the prompt.
std::optional<InviteProblem> SharingCenter::handleConnectLink(const QString &text)
{
    const auto parsed = m_connections->parseInvite(text);
    if (const auto *problem = std::get_if<InviteProblem>(&parsed))
        return *problem;
    const ProfileInvite &invite = std::get<ProfileInvite>(parsed);
    QList<ProfileInvite> kept;
    for (const ProfileInvite &offer : m_offers)
        if (!sameOffer(offer, invite))
            kept << offer;
    setOffers(kept);
    setPrompt(invite);
    emit activationRequested();
    return std::nullopt;
}

// Text that InviteBox does not recognise is tried as a connect link. A whole invite carries its
// payload in the link and is handled at once; otherwise the box is fetched from the shelf, and
// done comes later.
void SharingCenter::openInvite(const QString &text, std::function<void(std::optional<InviteProblem>)> done)
{
    const std::optional<InviteBox::Found> found = InviteBox::find(text, WebInviteShelf::linkHost(*m_defaults));
    if (!found) {
        done(handleConnectLink(text));
        return;
    }
    const QString prefix = QLatin1String(connectLinkPrefix);
    if (found->kind == InviteBox::Found::Kind::whole) {
        done(handleConnectLink(prefix + found->payload));
        return;
    }
    const std::optional<QByteArray> key = InviteBox::data(found->key);
    if (!m_shelf || !key) {
        done(InviteProblem::notAnInvite);
        return;
    }
    const QPointer<SharingCenter> self(this);
    const QString id = found->id;
    // Only the id is handed to the shelf; the key stays in the callback, which opens the fetched
    // box with it.
    m_shelf->box(id, [self, id, key = *key, prefix, done](const InviteShelfFetch &fetch) {
        if (!self)
            return;
        if (fetch.outcome == InviteShelfFetch::Outcome::failed)
            return done(InviteProblem::offline);
        if (fetch.outcome == InviteShelfFetch::Outcome::gone)
            return done(InviteProblem::gone);
        const std::optional<QString> payload = InviteBox::open(fetch.box, key, id);
        if (!payload)
            return done(InviteProblem::notAnInvite);
        done(self->handleConnectLink(prefix + *payload));
    });
}

void SharingCenter::postpone(const ProfileInvite &invite)
{
    if (!m_offers.contains(invite))
        setOffers(m_offers + QList<ProfileInvite>{invite});
    // Must stay last: settlePrompt passes the prompt's own value, and clearing the prompt ends
    // what invite refers to.
    if (m_prompt == invite)
        setPrompt(std::nullopt);
}

void SharingCenter::dismiss(const ProfileInvite &invite)
{
    QList<ProfileInvite> kept = m_offers;
    kept.removeAll(invite);
    setOffers(kept);
    if (m_prompt == invite)
        setPrompt(std::nullopt);
}

void SharingCenter::connect(const ProfileInvite &invite)
{
    // The invite is not accepted while paused; the popup closes and the main window gets the
    // reason.
    if (isPaused()) {
        setPrompt(std::nullopt);
        m_lostAccess = LostAccess{QUuid::createUuid(), LostAccess::Reason::paused, std::nullopt, std::nullopt};
        emit lostAccessChanged();
        emit changed();
        return;
    }
    QList<ProfileInvite> kept = m_offers;
    kept.removeAll(invite);
    setOffers(kept);
    m_started.insert(invite.id());
    setPrompt(invite);
    const Connection person = m_connections->accept(invite);
    // Not quiet, yet the prompt set above keeps the outcome silent as long as the popup is open.
    join(invite, person.id, false);
}

void SharingCenter::retry(const ProfileInvite &invite)
{
    // The old problem goes first, so the views stop showing it while the new attempt runs.
    m_joinProblems.remove(invite.peerID());
    emit changed();
    check(invite.peerID());
}

void SharingCenter::settlePrompt()
{
    if (!m_prompt)
        return;
    // An invite the user did not answer stays on the network page.
    if (m_started.contains(m_prompt->id()) || inviteStep(*m_prompt).kind != InviteStep::Kind::invited)
        setPrompt(std::nullopt);
    else
        postpone(*m_prompt);
}

// Matches by owner and imlet id together, as the stored item may differ from the invite in other
// details. An invite without an imlet has none.
std::optional<ReceivedImlet> SharingCenter::receivedImlet(const ProfileInvite &invite) const
{
    if (!invite.offer)
        return std::nullopt;
    for (const ReceivedImlet &item : m_connections->received())
        if (item.ownerID == invite.peerID() && item.info.id == invite.offer->id)
            return item;
    return std::nullopt;
}
