#pragma once

#include <QString>

#include <array>
#include <optional>

// What an imlet may reach, as shown when it is shared. Records keep their
// reach as raw texts, so texts naming no case survive a round trip.
enum class SharedReach { apiKey, otherFiles, changesData, personalData };

inline constexpr std::array allSharedReaches{
    SharedReach::apiKey, SharedReach::otherFiles, SharedReach::changesData, SharedReach::personalData,
};

QString rawValue(SharedReach reach);
std::optional<SharedReach> sharedReachFromRaw(const QString &raw);
// A sentence about the imlet: "Uses your API key".
QString label(SharedReach reach);
// An item of a list of what the imlet can do: "Use your API key".
QString permissionLabel(SharedReach reach);
