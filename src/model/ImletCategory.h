#pragma once

#include <QString>

#include <array>
#include <optional>

// The kind of thing an imlet is; the raw value is also its title.
enum class ImletCategory { app, document, link };

inline constexpr std::array allImletCategories{ImletCategory::app, ImletCategory::document, ImletCategory::link};

QString rawValue(ImletCategory category);
std::optional<ImletCategory> imletCategoryFromRaw(const QString &raw);
QString title(ImletCategory category);
QString pluralTitle(ImletCategory category);
