#pragma once

class RegistryStore;

// Makes what the lower layers keep about imlets follow the store's removals:
// page previews, link previews and what sharing knows of them. The
// application calls it when it makes its store, before starting it.
void followImletRemovals(RegistryStore &store);
