#pragma once

#include <QString>
#include <QStringList>

#include <spawn.h>
#include <sys/types.h>

namespace SessionSpawn {

// Starts `program` (a path) with `arguments` as the leader of a session of
// its own: it has no controlling terminal, and one signal to its group ends
// it with everything it started. No signal is blocked or ignored in it; its
// descriptors are what `actions` makes of them. -1 when it cannot start.
pid_t start(const QString &program, const QStringList &arguments, const posix_spawn_file_actions_t &actions);

}
