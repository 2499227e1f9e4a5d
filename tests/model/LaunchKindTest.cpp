/*
 * Pins the order of allLaunchKinds together with the raw value, title and symbol of its entries,
 * and checks that raw values convert back to the same kind.
 */
#include "LaunchKind.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

TEST(LaunchKind, CasesInOrderWithRawValueTitleAndSymbol)
{
    struct Row {
        LaunchKind kind;
        const char *raw;
        const char *title;
        const char *symbol;
    };
    const Row rows[] = {
        {LaunchKind::command, "command", "Terminal command", "terminal"},
        {LaunchKind::file, "file", "File or HTML", "doc"},
        {LaunchKind::url, "url", "Web address", "safari"},
        {LaunchKind::folder, "folder", "Project folder", "folder"},
        {LaunchKind::none, "none", "No launch action", "minus.circle"},
    };
    // Stops the test on a length mismatch, since the loop below indexes both arrays with the same
    // counter.
    ASSERT_EQ(std::size(allLaunchKinds), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        SCOPED_TRACE(row.raw);
        EXPECT_EQ(allLaunchKinds[i], row.kind);
        EXPECT_EQ(rawValue(row.kind), QString::fromUtf8(row.raw));
        EXPECT_EQ(title(row.kind), QString::fromUtf8(row.title));
        EXPECT_EQ(symbolName(row.kind), QString::fromUtf8(row.symbol));
        EXPECT_EQ(launchKindFromRaw(QString::fromUtf8(row.raw)), row.kind);
    }
}

TEST(LaunchKind, OtherTextsMakeNoKind)
{
    // Matching is exact: "Command" fails on letter case and " none" on its leading space, so
    // callers have to pass the raw text untouched.
    for (const char *raw : {"Command", "URL", "app", "", " none", "link"})
        EXPECT_FALSE(launchKindFromRaw(QString::fromUtf8(raw))) << raw;
}

}
