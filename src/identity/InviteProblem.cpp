/*
 * Sorts invite text into a usable card or one reason against it, and words the reasons for the
 * user. The first test that fails picks the reason, so the order of the tests decides what the
 * user reads. parseInvite() never answers `gone` or `offline`.
 */
#include "InviteProblem.h"

#include "Crypto.h"

namespace InviteProblems {

QString description(InviteProblem problem, const QString &inviteHost)
{
    switch (problem) {
    case InviteProblem::notAnInvite:
        return QStringLiteral("That doesn't look like an Imlet invite. Ask them to copy it again.");
    case InviteProblem::isMine:
        return QStringLiteral("That's your own invite. Send it to the person you want to connect with.");
    case InviteProblem::tooOld:
        return QStringLiteral("This invite is from an older Imlet and can't be used to connect. Ask them to "
                              "update and send a new one.");
    case InviteProblem::gone:
        return QStringLiteral("This invite was used, expired or was cancelled. Ask them for a new one.");
    case InviteProblem::offline:
        return QStringLiteral("Couldn't reach %1 to open this invite. Check your connection and try again.")
            .arg(inviteHost);
    }
    return {};
}

}

std::variant<ProfileInvite, InviteProblem> parseInvite(const QString &text, const QString &ownID)
{
    const auto invite = ProfileInvite::fromLink(text);
    if (!invite)
        return InviteProblem::notAnInvite;
    // Without an own id there is nothing to compare with, so this test is skipped.
    if (!ownID.isEmpty() && invite->peerID() == ownID)
        return InviteProblem::isMine;
    const auto agreement = invite->agreementKey ? Crypto::fromBase64(*invite->agreementKey) : std::nullopt;
    if (!agreement || agreement->size() != 32 || !invite->keyProof)
        return InviteProblem::tooOld;
    // A proof that is present but does not verify is no sign of age, so updating is not suggested.
    if (!invite->hasValidKeyProof())
        return InviteProblem::notAnInvite;
    return *invite;
}
