/*
 * Checks the order of the imlet categories and their raw texts, titles and plurals against one
 * table.
 */
#include "ImletCategory.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(ImletCategory, CasesInOrderWithTitleAndPluralTitle)
{
    struct Row {
        ImletCategory category;
        const char *title;
        const char *plural;
    };
    const Row rows[] = {
        {ImletCategory::app, "App", "Apps"},
        {ImletCategory::document, "Document", "Documents"},
        {ImletCategory::link, "Link", "Links"},
    };
    // Equal sizes keep the index within both arrays.
    ASSERT_EQ(std::size(allImletCategories), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        EXPECT_EQ(allImletCategories[i], row.category);
        // The raw value and the title are the same text, capital letter included, which is why
        // "app" is not read back below.
        EXPECT_EQ(rawValue(row.category), QString::fromUtf8(row.title));
        EXPECT_EQ(title(row.category), QString::fromUtf8(row.title));
        EXPECT_EQ(pluralTitle(row.category), QString::fromUtf8(row.plural));
        EXPECT_EQ(imletCategoryFromRaw(QString::fromUtf8(row.title)), row.category);
    }
    EXPECT_FALSE(imletCategoryFromRaw(QStringLiteral("app")));
}

}
