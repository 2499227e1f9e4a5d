/*
 * Declares the launch kinds and their raw-text conversions.
 */
#pragma once

#include <QString>

#include <array>
#include <optional>

// How a legacy session reopens.
enum class SessionLaunchKind { url, command };

// The reverse lookup walks this list, so a new case left out here would be written but not read
// back.
inline constexpr std::array allSessionLaunchKinds{SessionLaunchKind::url, SessionLaunchKind::command};

QString rawValue(SessionLaunchKind kind);
std::optional<SessionLaunchKind> sessionLaunchKindFromRaw(const QString &raw);
