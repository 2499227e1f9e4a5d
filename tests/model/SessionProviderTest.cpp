/*
 * Holds the provider enumeration to a table of raw values, display names and symbols, and checks
 * that raw values convert back.
 */
#include "SessionProvider.h"

#include <gtest/gtest.h>

#include <iterator>

namespace {

// The provider of a legacy session reference, against its table: raw
// values, names and symbols, in declaration order.
TEST(SessionProvider, CasesInOrderWithTheirTexts)
{
    struct Row {
        SessionProvider provider;
        const char *raw;
        const char *displayName;
        const char *symbol;
    };
    // The Codex symbol differs from the one SessionEntry gives for the same provider text, so the
    // two tables cannot be merged.
    const Row rows[] = {
        {SessionProvider::codex, "codex", "Codex", "bubble.left.and.text.bubble.right"},
        {SessionProvider::claude, "claude", "Claude Code", "terminal"},
    };
    // Guards the indexing below and fails when a provider is added without a row.
    ASSERT_EQ(std::size(allSessionProviders), std::size(rows));
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row &row = rows[i];
        EXPECT_EQ(allSessionProviders[i], row.provider);
        EXPECT_EQ(rawValue(row.provider), QString::fromUtf8(row.raw));
        EXPECT_EQ(displayName(row.provider), QString::fromUtf8(row.displayName));
        EXPECT_EQ(symbolName(row.provider), QString::fromUtf8(row.symbol));
        EXPECT_EQ(sessionProviderFromRaw(QString::fromUtf8(row.raw)), row.provider);
    }
    // Web chat providers known to SessionEntry have no case here.
    for (const char *raw : {"Claude", "CODEX", "claude.ai", "chatgpt", "", " codex"})
        EXPECT_FALSE(sessionProviderFromRaw(QString::fromUtf8(raw))) << raw;
}

}
