/*
 * Checks the choice between light, dark and following the desktop, where an empty scheme means
 * that the desktop decides. One test goes from each choice to its texts and scheme and back again.
 * The other goes from a stored text straight to a scheme.
 */
#include "Appearance.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(Appearance, CasesInOrderWithRawValueTitleAndScheme)
{
    struct Row {
        Appearance appearance;
        const char *raw;
        const char *title;
        std::optional<ColorScheme> scheme;
    };
    const Row rows[] = {
        {Appearance::system, "system", "System", std::nullopt},
        {Appearance::light, "light", "Light", ColorScheme::light},
        {Appearance::dark, "dark", "Dark", ColorScheme::dark},
    };
    // The loop uses one index for both arrays, so their sizes must agree first. A choice added
    // without a row stops the test here.
    ASSERT_EQ(std::size(allAppearances), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allAppearances[i], row.appearance);
        EXPECT_EQ(rawValue(row.appearance), QString::fromUtf8(row.raw));
        EXPECT_EQ(title(row.appearance), QString::fromUtf8(row.title));
        EXPECT_EQ(appearanceFromRaw(QString::fromUtf8(row.raw)), row.appearance);
        EXPECT_EQ(colorScheme(row.appearance), row.scheme);
    }
}

TEST(Appearance, OnlyLightAndDarkStoredTextsOverrideTheDesktop)
{
    struct Row {
        const char *what;
        // nullopt means that nothing was stored, while QString() is a stored text that is empty.
        std::optional<QString> stored;
        std::optional<ColorScheme> scheme;
    };
    const Row rows[] = {
        {"light", QStringLiteral("light"), ColorScheme::light},
        {"dark", QStringLiteral("dark"), ColorScheme::dark},
        {"system follows the desktop", QStringLiteral("system"), std::nullopt},
        {"nothing stored", std::nullopt, std::nullopt},
        {"a capitalised Dark", QStringLiteral("Dark"), std::nullopt},
        {"a capitalised Light", QStringLiteral("LIGHT"), std::nullopt},
        {"spaces around dark", QStringLiteral(" dark"), std::nullopt},
        {"empty text", QString(), std::nullopt},
        {"an unknown word", QStringLiteral("auto"), std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(colorSchemeOverride(row.stored), row.scheme);
        // A stored text without a scheme must be unknown to appearanceFromRaw as well. "system" is
        // left out because it is a real choice that happens to have no scheme.
        if (row.stored && !row.scheme && *row.stored != QLatin1String("system")) {
            EXPECT_FALSE(appearanceFromRaw(*row.stored));
        }
    }
}

}
