#pragma once

#include "ProfileInvite.h"

#include <QString>

#include <variant>

// Why pasted invite text cannot be used, in words shown to the user as they
// stand. Reading an invite and accepting or joining with it share these.
enum class InviteProblem {
    notAnInvite,
    isMine,
    tooOld,
    gone,
    offline,
};

namespace InviteProblems {

// `inviteHost` names the invite web service in the `offline` text.
QString description(InviteProblem problem, const QString &inviteHost);

}

// Reads invite text (as pasted, or the payload of a connect link) and checks
// it in order: a readable card, not the user's own (`ownID`, the profile's
// person id), an agreement key of 32 bytes and a key proof present (else the
// card comes from a version without pairing keys), and a proof that verifies.
std::variant<ProfileInvite, InviteProblem> parseInvite(const QString &text, const QString &ownID);
