/*
 * Answers two questions from the sharing file without changing it: which level a person has, and
 * whether a ticket may admit them. decideAccess tests its refusals in a fixed order, and the first
 * that applies gives the reason. joinRefused looks at the ticket's block list and then, for new
 * people on reusable tickets, at how many connections wait for approval.
 */
#include "AccessDecision.h"

#include "UuidText.h"

#include <algorithm>

namespace {

// The pointer leads into file.connections, so it holds only while that list is neither changed nor
// destroyed; null means no such person.
const Connection *connectionOf(const SharingFile &file, const QString &person)
{
    const auto it = std::find_if(file.connections.begin(), file.connections.end(),
                                 [&person](const Connection &c) { return c.id == person; });
    return it == file.connections.end() ? nullptr : &*it;
}

}

AccessDecision decideAccess(const SharingFile &file, const QString &person, const std::optional<QUuid> &imlet)
{
    using State = Connection::State;
    // The removed list comes before the connections, so a person who is in both is refused.
    if (std::any_of(file.removed.begin(), file.removed.end(), [&person](const Connection &c) { return c.id == person; }))
        return AccessDecision::refused(ShareRefusal::removed);
    const Connection *connection = connectionOf(file, person);
    if (!connection)
        return AccessDecision::refused(ShareRefusal::unknown);
    if (connection->state == State::needsMyApproval)
        return AccessDecision::refused(ShareRefusal::awaitingApproval);
    if (connection->state == State::removedByThem)
        return AccessDecision::refused(ShareRefusal::removed);
    if (!imlet)
        return AccessDecision::allowedWith(SharePermission::open);
    const auto people = file.shares.constFind(uuidText(*imlet));
    if (people == file.shares.constEnd())
        return AccessDecision::refused(ShareRefusal::unshared);
    const auto entry = people->constFind(person);
    if (entry == people->constEnd())
        return AccessDecision::refused(ShareRefusal::unshared);
    // A stored level that is not recognised counts as unshared instead of falling back to some
    // default level.
    const auto level = SharePermissions::fromRawValue(*entry);
    if (!level)
        return AccessDecision::refused(ShareRefusal::unshared);
    return AccessDecision::allowedWith(*level);
}

bool joinRefused(const SharingFile &file, const PairingTicket &ticket, const QString &person)
{
    if (ticket.blocked && ticket.blocked->contains(person))
        return true;
    // Someone who already has a connection is not held to the limit. With 49 waiting a new person
    // still gets in; with 50 the next is refused.
    if (ticket.isReusable.value_or(false) && !connectionOf(file, person)) {
        const auto waiting = std::count_if(file.connections.begin(), file.connections.end(), [](const Connection &c) {
            return c.state == Connection::State::needsMyApproval;
        });
        return waiting >= maxWaiting;
    }
    return false;
}
