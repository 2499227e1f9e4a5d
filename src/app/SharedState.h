#pragma once

#include "SharingRecords.h"

#include <QString>

#include <optional>

// What an imlet someone shares with me shows in the gallery: a short state,
// whether it runs on a computer I reach now, and the one action it offers.
struct SharedState {
    QString label;
    bool isLive = false;
    // "Open", "Start" or none.
    std::optional<QString> action;

    bool operator==(const SharedState &) const = default;

    // `online`: the owner's computer answers now; `joinPending`: my join to
    // the owner has not gone through yet.
    static SharedState of(const ReceivedImlet &item, bool online, bool joinPending);
};
