#pragma once

#include "ProjectRecord.h"

#include <QVariant>

#include <optional>

// The part of a record, as QML hands it over, that the preview views need:
// its id, name and launch action. Other fields keep their defaults, so a
// map that carries only those three serves as well as the store's full one.
// Nothing without a readable id.
std::optional<ProjectRecord> previewRecord(const QVariant &value);
