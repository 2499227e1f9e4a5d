#pragma once

#include <avahi-common/watch.h>

// The event loop avahi-client runs on: its descriptor watches become socket
// notifiers and its timeouts timers of the calling thread's Qt event loop,
// so every Avahi callback comes on that thread, from the event loop, never
// from inside the call that set it up.
namespace AvahiQt {

// One function table serves every client; each watch and timeout lives
// until Avahi frees it. Use it from the thread whose event loop runs Avahi.
const AvahiPoll *poll();

}
