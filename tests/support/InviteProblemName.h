#pragma once

#include "InviteProblem.h"

#include <string>
#include <variant>

// What reading an invite gave, as a name a test table can hold: "reads" for
// an invite, else the problem's name.
inline std::string problemName(const std::variant<ProfileInvite, InviteProblem> &parsed)
{
    if (std::holds_alternative<ProfileInvite>(parsed))
        return "reads";
    switch (std::get<InviteProblem>(parsed)) {
    case InviteProblem::notAnInvite:
        return "notAnInvite";
    case InviteProblem::isMine:
        return "isMine";
    case InviteProblem::tooOld:
        return "tooOld";
    case InviteProblem::gone:
        return "gone";
    case InviteProblem::offline:
        return "offline";
    }
    return "?";
}
