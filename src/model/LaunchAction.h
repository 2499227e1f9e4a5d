#pragma once

#include "LaunchKind.h"
#include "RawJsonMembers.h"

#include <QString>

// How an imlet opens: a kind and its target (the start script's path, the
// file or folder, the web address, or nothing).
struct LaunchAction {
    LaunchKind kind = LaunchKind::none;
    QString target;
    // Keys of the stored object this version does not know, written back.
    RawJsonMembers unknownKeys = {};

    // A record made before its launch action is known.
    static LaunchAction none() { return {LaunchKind::none, QString(), {}}; }

    bool operator==(const LaunchAction &) const = default;
};
