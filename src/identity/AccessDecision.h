#pragma once

#include "SharePermission.h"
#include "SharingFile.h"

#include <QString>
#include <QUuid>

#include <optional>

// What the owner's computer answers a peer's request: refused with a reason,
// or allowed with the person's level.
struct AccessDecision {
    std::optional<ShareRefusal> refusal;
    SharePermission permission = SharePermission::open; // meaningful only when allowed

    bool allowed() const { return !refusal; }
    bool operator==(const AccessDecision &) const = default;

    static AccessDecision refused(ShareRefusal reason) { return {reason, SharePermission::open}; }
    static AccessDecision allowedWith(SharePermission level) { return {std::nullopt, level}; }
};

// A reusable ticket takes no new person while this many wait for approval.
inline constexpr int maxWaiting = 50;

// The access decision for `person`, about `imlet` or about nothing in
// particular. Whether the imlet runs is the server's part of the answer.
// A person who removed me is refused as removed, with or without an imlet,
// until we reconnect: they still hold a working key, and "nothing is shared
// between you now" must be true.
AccessDecision decideAccess(const SharingFile &file, const QString &person, const std::optional<QUuid> &imlet);

// Whether a join by `person` on `ticket` is refused before anything is
// changed. A person the ticket blocks is refused on any kind of ticket: a
// removed person would otherwise come back through an unused personal
// invite, which the removal blocked. A reusable ticket also refuses a new
// person while too many wait for approval.
bool joinRefused(const SharingFile &file, const PairingTicket &ticket, const QString &person);
