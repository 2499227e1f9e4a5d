#pragma once

#include "SharingRecords.h"

#include <QVariantMap>

// Sharing's records as views read them: plain maps whose texts are the
// peer's own, to be drawn as plain text.
namespace SharingValues {
// id (upper-case UUID), name, summary, kind, isRunning, canStart,
// acceptsFeedback (absent when unknown), icon (the wire bytes; absent when
// none).
QVariantMap info(const SharedImletInfo &info);
// Its info's keys, and: key (ReceivedImlet::id()), ownerID, state (raw),
// lastChecked (absent when never).
QVariantMap received(const ReceivedImlet &item);
// id, name, mac, email (absent when none), state (raw), addedAt, lastSeen
// (absent when never), isNew.
QVariantMap connection(const Connection &person);
} // namespace SharingValues
