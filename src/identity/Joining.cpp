// Joining: an invite made, read and accepted on the joiner's computer, and
// the join it leads to taken in or refused on the inviter's.
#include "ConnectionStore.h"

#include "PairingKeys.h"
#include "ProfileStore.h"
#include "UuidText.h"

#include <algorithm>

// The callbacks hold a pointer to the store, so it must outlive the Profile and its copies. They
// ask the store on each call, so a changed setting counts from the next join on.
ConnectionStore::Profile ConnectionStore::Profile::of(ProfileStore &store)
{
    ProfileStore *profile = &store;
    return {
        [profile] { return profile->id(); },
        [profile] { return profile->defaultPermission(); },
        [profile] { return profile->asksOnFirstConnection(); },
        [profile] { return profile->makeInvite(); },
        [profile](const QString &agreementKey) { return PairingKeys::pairingKey(*profile, agreementKey); },
    };
}

// The profile's card supplies who is inviting; the ticket, addresses and offer are then set over
// whatever the card held in those fields. The joiner gets the ticket's id and secret with the
// invite, and handleJoin() looks the ticket up by that id.
ProfileInvite ConnectionStore::makeInvite(const std::optional<SharedImletInfo> &offer, const QStringList &addresses)
{
    const PairingTicket ticket = makeTicket(offer);
    ProfileInvite invite = m_profile.card ? m_profile.card() : ProfileInvite();
    invite.addresses = addresses;
    invite.ticketID = ticket.id;
    invite.ticketSecret = ticket.secret;
    invite.offer = offer;
    return invite;
}

std::optional<Crypto::SecretBytes> ConnectionStore::pairingKey(const QString &agreementKey) const
{
    if (!m_profile.pairingKey)
        return std::nullopt;
    return m_profile.pairingKey(agreementKey);
}

std::variant<ProfileInvite, ConnectionStore::InviteProblem> ConnectionStore::parseInvite(const QString &text) const
{
    return ::parseInvite(text, m_profile.id ? m_profile.id() : QString());
}

// Starts in `waiting` and leaves the addresses unset, since accept() has to merge them by rank.
Connection ConnectionStore::newConnection(const ProfileInvite &invite) const
{
    Connection c;
    c.id = invite.peerID();
    c.name = invite.name;
    c.mac = invite.mac;
    c.email = invite.email;
    c.signingKey = invite.publicKey;
    c.agreementKey = invite.agreementKey.value_or(QString());
    c.state = Connection::State::waiting;
    c.addedAt = m_now();
    return c;
}

void ConnectionStore::forgetRemoval(const QString &person)
{
    m_data.removed.removeIf([&person](const Connection &c) { return c.id == person; });
}

// Runs on the joiner's side. Someone already stored keeps their record, with name, mac and
// addresses brought up to date, so accepting again makes no second entry.
Connection ConnectionStore::accept(const ProfileInvite &invite)
{
    const QString person = invite.peerID();
    forgetRemoval(person);
    Connection c = connection(person).value_or(newConnection(invite));
    c.name = invite.name;
    c.mac = invite.mac;
    // What an invite says is only claimed: it never goes ahead of an address
    // this computer already reached them at.
    c.addresses = PeerAddresses::merged(c.addresses, invite.addresses.value_or(QStringList()));
    // An accepted invite reopens these two states; someone already connected stays connected.
    if (c.state == Connection::State::needsMyApproval || c.state == Connection::State::removedByThem)
        c.state = Connection::State::waiting;
    upsert(c);

    if (const auto &offer = invite.offer) {
        // Owner and imlet id together identify a received imlet. One already held keeps its entry
        // and state, so the same invite accepted twice lists it once.
        const bool held = std::any_of(m_data.received.begin(), m_data.received.end(), [&](const ReceivedImlet &r) {
            return r.ownerID == person && r.info.id == offer->id;
        });
        if (!held)
            m_data.received.append({person, *offer, ReceivedImlet::State::available, std::nullopt});
    }
    commit(true);
    return c;
}

// Runs on the inviter's side and answers the state the joiner is told, or nothing for a refused
// join. The refusals all come before the ticket is spent, so a join that fails here does not use
// up an invite.
std::optional<Connection::State> ConnectionStore::handleJoin(const ProfileInvite &invite, const QString &ticketID)
{
    using State = Connection::State;
    const QList<PairingTicket> live = liveTickets();
    const auto found = std::find_if(live.begin(), live.end(), [&](const PairingTicket &t) { return t.id == ticketID; });
    if (found == live.end())
        return std::nullopt;
    const PairingTicket ticket = *found;
    const QString person = invite.peerID();
    // The person id is empty when the card's public key is not base64.
    if (person.isEmpty() || person == (m_profile.id ? m_profile.id() : QString()))
        return std::nullopt;
    if (!invite.hasValidKeyProof())
        return std::nullopt;
    if (joinRefused(m_data, ticket, person))
        return std::nullopt;

    // A ticket that does not say is single use. It is taken out before the connection is stored,
    // while a reusable one stays for the next person.
    const bool reusable = ticket.isReusable.value_or(false);
    if (!reusable) {
        m_data.tickets.removeIf([&ticketID](const PairingTicket &t) { return t.id == ticketID; });
        emit ticketEnded(ticket);
    }
    forgetRemoval(person);

    const std::optional<Connection> existing = connection(person);
    Connection c = existing.value_or(newConnection(invite));
    // Must be read from the stored record before c.state changes below. Someone still awaiting
    // approval, or who removed this user, is not known and goes through the ticket's rules again.
    const bool known = existing && (existing->state == State::waiting || existing->state == State::connected);
    const bool asks = m_profile.asksOnFirstConnection && m_profile.asksOnFirstConnection();
    bool announce = false;
    if (known) {
        c.state = State::connected;
    } else if (ticket.connectsOne.value_or(false)) {
        // A personal invite is a bearer credential that may have been copied
        // on; asking first covers it too.
        if (asks) {
            c.state = State::needsMyApproval;
        } else {
            c.state = State::connected;
            c.isNew = true;
            announce = true;
        }
    } else {
        // Read as (reusable || asks): a reusable link needs approval even with asking switched
        // off, while a single-use one then connects at once.
        c.state = reusable || asks ? State::needsMyApproval : State::connected;
    }
    c.lastSeen = m_now();
    upsert(c);

    // A person who already has a permission for this imlet keeps it unchanged and skips this
    // block.
    if (ticket.imletID && !permission(*ticket.imletID, person)) {
        const QString key = uuidText(*ticket.imletID);
        // Being connected does not grant an imlet reached through a reusable link. The request is
        // noted once per person, and the answer is needsMyApproval although the stored connection
        // stays connected.
        if (c.state == State::connected && reusable) {
            if (!hasShareRequest(person, *ticket.imletID)) {
                if (!m_data.shareRequests)
                    m_data.shareRequests.emplace();
                (*m_data.shareRequests)[key].append(person);
            }
            commit(true);
            return State::needsMyApproval;
        }
        m_data.shares[key][person] =
            SharePermissions::rawValue(m_profile.defaultPermission ? m_profile.defaultPermission() : SharePermission::open);
        commit(true);
        return c.state;
    }
    commit(true);
    if (announce)
        emit inviteAccepted(c);
    return c.state;
}

