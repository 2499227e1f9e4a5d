#pragma once

#include "ProjectRecord.h"

#include "RawJsonMembers.h"

#include <QList>

// The registry document: a format version and the imlets in stored order.
struct ProjectRegistry {
    qint64 version = 1;
    QList<ProjectRecord> projects;
    // Top-level keys this version does not know, written back unchanged.
    RawJsonMembers unknownKeys;

    // What a missing registry file stands for.
    static ProjectRegistry empty() { return {}; }

    bool operator==(const ProjectRegistry &) const = default;
};
