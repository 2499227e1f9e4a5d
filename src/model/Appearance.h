#pragma once

#include <QString>

#include <array>
#include <optional>

// Whether windows are drawn light or dark.
enum class ColorScheme { light, dark };

// The appearance the user picked; its raw value is what the setting
// "appearance" stores.
enum class Appearance { system, light, dark };

inline constexpr std::array allAppearances{Appearance::system, Appearance::light, Appearance::dark};

QString rawValue(Appearance appearance);
// Only the exact raw values name an appearance: "Dark" is none of them.
std::optional<Appearance> appearanceFromRaw(const QString &raw);
QString title(Appearance appearance);
// The scheme the appearance forces on the windows; none for `system`, which
// follows the desktop.
std::optional<ColorScheme> colorScheme(Appearance appearance);
// The override a stored setting asks for. A missing text, or one that is no
// raw value, forces nothing, exactly like `system`.
std::optional<ColorScheme> colorSchemeOverride(const std::optional<QString> &stored);
