#pragma once

#include <chrono>
#include <functional>

// Waits, running the event loop, until `condition` holds or `limit` passes;
// returns whether it held. The limit is generous on purpose: a loaded machine
// is slow, and a test asserts on what happens, not on how fast.
bool waitUntil(const std::function<bool()> &condition,
               std::chrono::milliseconds limit = std::chrono::seconds(20));
