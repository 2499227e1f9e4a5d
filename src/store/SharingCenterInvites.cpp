// The center's invites: tickets, their links, and ending them.
#include "SharingCenter.h"

#include "InviteBox.h"
#include "ProfileStore.h"
#include "SharingHost.h"
#include "SharingServer.h"
#include "WebInviteShelf.h"

// Passes on only the link's address. `done` is called when a link came out; a paused center or an
// ended ticket brings no call.
void SharingCenter::invite(const std::optional<QUuid> &imlet, std::function<void(const QString &link)> done)
{
    makeInvite(imlet, [done = std::move(done)](const std::optional<PairingTicket> &ticket) {
        if (ticket && ticket->link)
            done(ticket->link->url);
    });
}

// Reports a failure too, as an empty optional, and hands over the whole ticket, whose link
// withdraw() needs in order to revoke it.
void SharingCenter::createInviteLink(const std::optional<QUuid> &imlet,
                                     std::function<void(std::optional<PairingTicket>)> done)
{
    makeInvite(imlet, std::move(done));
}

void SharingCenter::endTickets(const std::optional<QUuid> &imlet)
{
    m_connections->endTickets(imlet);
}

void SharingCenter::withdraw(const PairingTicket &ticket)
{
    // A whole link carries no box to take back.
    if (m_shelf && ticket.link && ticket.link->id && ticket.link->revokeToken)
        m_shelf->revoke(*ticket.link->id, *ticket.link->revokeToken);
}

// `then` runs in both cases, at once after stopping the server while paused, so a caller has to
// ask isPaused() again before it relies on a running server.
void SharingCenter::startSharing(std::function<void()> then)
{
    if (isPaused()) {
        m_server->stop();
        then();
        return;
    }
    m_server->setAdvertises(m_profile.isDiscoverable());
    m_server->restart(std::move(then));
}

void SharingCenter::makeInvite(const std::optional<QUuid> &imlet,
                               std::function<void(std::optional<PairingTicket>)> deliver)
{
    if (isPaused()) {
        setLostAccess(LostAccess::Reason::paused, std::nullopt, std::nullopt);
        deliver(std::nullopt);
        return;
    }
    const QPointer<SharingCenter> self(this);
    if (imlet) {
        // An imlet's latest ticket is used again instead of making a second one. With a shelf this
        // takes a link with an id; a whole link, which has none, is passed over and a new ticket
        // is made. Without a shelf any latest ticket will do.
        const std::optional<PairingTicket> latest = m_connections->latestTicket(*imlet);
        if (latest && (!m_shelf || (latest->link && latest->link->id))) {
            startSharing([self, latest, deliver] {
                // A pause that stopped the server on the way leaves nothing
                // to hand out: the ticket would not be answered.
                deliver(self && !self->isPaused() ? latest : std::nullopt);
            });
            return;
        }
    }
    const std::optional<SharedImletInfo> offer = imlet && m_host ? m_host->sharedInfo(*imlet) : std::nullopt;
    ProfileInvite invite = m_connections->makeInvite(offer, {});
    // The addresses are filled in only after the start, when the server can say where it listens;
    // hence the mutable copy of the invite.
    startSharing([self, invite, deliver]() mutable {
        if (!self || self->isPaused() || !invite.ticketID) {
            deliver(std::nullopt);
            return;
        }
        invite.addresses = self->m_server->addresses();
        const QString ticketID = *invite.ticketID;
        InviteBox::make(invite, self->m_shelf, WebInviteShelf::linkHost(*self->m_defaults),
                        [self, ticketID, deliver](const InviteLink &link) {
                            if (!self) {
                                deliver(std::nullopt);
                                return;
                            }
                            // Stored before the search below, so that the ticket handed out
                            // already carries its link.
                            self->m_connections->setLink(link, ticketID);
                            for (const PairingTicket &ticket : self->m_connections->liveTickets()) {
                                if (ticket.id == ticketID) {
                                    deliver(ticket);
                                    return;
                                }
                            }
                            // The ticket is no longer live: it ended while its link was being
                            // made. The link is taken back from the shelf, since nobody would
                            // answer it.
                            PairingTicket ended;
                            ended.id = ticketID;
                            ended.link = link;
                            self->withdraw(ended);
                            deliver(std::nullopt);
                        });
    });
}
