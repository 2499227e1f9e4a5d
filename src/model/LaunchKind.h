#pragma once

#include <QString>

#include <array>
#include <optional>

// How an imlet opens. The raw value is also the registry's JSON value.
enum class LaunchKind { command, file, url, folder, none };

inline constexpr std::array allLaunchKinds{
    LaunchKind::command, LaunchKind::file, LaunchKind::url, LaunchKind::folder, LaunchKind::none,
};

QString rawValue(LaunchKind kind);
std::optional<LaunchKind> launchKindFromRaw(const QString &raw);
QString title(LaunchKind kind);
QString symbolName(LaunchKind kind);
