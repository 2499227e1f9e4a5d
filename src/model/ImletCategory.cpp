/*
 * Maps categories to fixed English names, and finds one again by comparing its singular name.
 */
#include "ImletCategory.h"

QString rawValue(ImletCategory category)
{
    switch (category) {
    case ImletCategory::app: return QStringLiteral("App");
    case ImletCategory::document: return QStringLiteral("Document");
    case ImletCategory::link: return QStringLiteral("Link");
    }
    // Without a default case, compilers can warn about an enumerator left unnamed; getting here is
    // undefined behaviour.
    Q_UNREACHABLE();
}

std::optional<ImletCategory> imletCategoryFromRaw(const QString &raw)
{
    // The match is exact: "Link" is found, "link" is not, nor is a category absent from
    // allImletCategories.
    for (ImletCategory category : allImletCategories) {
        if (rawValue(category) == raw)
            return category;
    }
    return std::nullopt;
}

QString title(ImletCategory category)
{
    return rawValue(category);
}

QString pluralTitle(ImletCategory category)
{
    switch (category) {
    case ImletCategory::app: return QStringLiteral("Apps");
    case ImletCategory::document: return QStringLiteral("Documents");
    case ImletCategory::link: return QStringLiteral("Links");
    }
    Q_UNREACHABLE();
}
