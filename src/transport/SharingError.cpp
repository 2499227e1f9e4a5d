/*
 * Maps an error's kind to the sentence the user sees; a refusal also carries its reason's raw
 * value.
 */
#include "SharingError.h"

QString SharingError::description() const
{
    switch (kind) {
    case Kind::refused:
        return QStringLiteral("Refused: %1.").arg(rawValue(reason.value_or(ShareRefusal::unknown)));
    case Kind::unreachable:
        return QStringLiteral("Their computer isn't reachable right now.");
    case Kind::notPaired:
        return QStringLiteral("Their Imlet doesn't have you as a connection yet.");
    case Kind::failed:
        break;
    }
    // Reached by failed, as its case only breaks.
    return QStringLiteral("The connection didn't complete.");
}
