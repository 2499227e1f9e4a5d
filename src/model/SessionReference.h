#pragma once

#include "SessionLaunchKind.h"
#include "SessionProvider.h"
#include "RawJsonMembers.h"

#include <QString>

// The single source session of a record: what the editor's source-session
// choice writes, and what older records carry instead of a history.
struct SessionReference {
    SessionProvider provider = SessionProvider::claude;
    QString sessionID;
    SessionLaunchKind kind = SessionLaunchKind::url;
    QString target; // a web address, or the path of a file that reopens the session
    // Keys of the stored object this version does not know, written back.
    RawJsonMembers unknownKeys = {};

    bool operator==(const SessionReference &) const = default;
};
