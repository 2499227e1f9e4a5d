#pragma once

#include <QStringList>

#include <sys/types.h>

// Starts `arguments` (looked up on PATH) with the test's environment; its
// pid, or -1 when it did not start. With `newSession` it leads a session and
// so a process group of its own, the way a terminal starts a program, and
// its pid names the group; without it, it stays in the test's group.
pid_t spawn(const QStringList &arguments, bool newSession = true);
