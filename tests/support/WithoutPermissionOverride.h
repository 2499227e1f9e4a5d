#pragma once

#include <functional>

// Runs `work` on a thread that has lost the powers to ignore file modes, so
// a file of mode 0000 or a folder of mode 0500 refuses it even when the tests
// run as root. Capabilities belong to a thread; the rest of the program keeps
// them.
void withoutPermissionOverride(const std::function<void()> &work);
