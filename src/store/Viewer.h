#pragma once

#include "SharePermission.h"

#include <QDateTime>
#include <QString>

#include <optional>

// One row of an imlet's activity: a person who holds access or visited
// since launch, or a phone the phone share let in.
struct Viewer {
    // A person's connection id; for a phone its visit key "phone:<device>".
    QString id;
    std::optional<QString> peerID;
    QString name;
    std::optional<QString> detail;
    std::optional<QDateTime> lastOpened;
    bool viewing = false;
    std::optional<SharePermission> permission;
    bool isOnline = false;

    bool isPhone() const { return !peerID.has_value(); }
    // Viewing first; then the later opening, never-opened last; equal
    // openings by name the way file managers sort ("Mac 2" before "Mac 10").
    bool precedes(const Viewer &other) const;

    bool operator==(const Viewer &) const = default;
};
