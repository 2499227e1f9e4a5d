#pragma once

#include "ImletStatusFile.h"

#include <QString>

#include <optional>

// Whether the application runs, as far as the helper can tell. The status
// file alone cannot say it: an application that crashed leaves its last file
// behind, and the pid written there may since belong to another process. So
// the application counts as running only when its status file reads, the
// pid in it is a live process, and that very process owns the application's
// name on the session bus (which its single instance holds for its life).
namespace AppPresence {

struct Reading {
    bool running = false;
    // The status file as read, also when it turned out stale.
    std::optional<ImletStatusFile> status;
};

Reading read(const QString &statusPath);

bool processLives(qint64 pid);

// The pid of the process that owns the application's bus name; nothing
// without an owner or without a session bus.
std::optional<qint64> busOwner();

}
