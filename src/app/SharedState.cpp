/*
 * Reduces a received imlet to one label and at most one action by the first test that matches, so
 * the order of the tests decides.
 */
#include "SharedState.h"

SharedState SharedState::of(const ReceivedImlet &item, bool online, bool joinPending)
{
    if (item.state != ReceivedImlet::State::available)
        return {QStringLiteral("No longer shared"), false, std::nullopt};
    if (!item.lastChecked) {
        if (joinPending)
            return {QStringLiteral("Can't reach computer"), false, std::nullopt};
        return {QStringLiteral("Waiting for approval"), false, std::nullopt};
    }
    const QString label = item.statusText(online);
    if (!online)
        return {label, false, std::nullopt};
    // Running wins over startable: an online item with both flags set offers Open.
    if (item.info.isRunning)
        return {label, true, QStringLiteral("Open")};
    if (item.info.canStart)
        return {label, false, QStringLiteral("Start")};
    return {label, false, std::nullopt};
}
