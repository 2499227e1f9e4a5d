/*
 * Pins what a session entry derives from its stored fields: its provider texts, whether it can be
 * reopened, and the date it is sorted or shown by. Three parameterized suites build entries
 * through one helper, so a row names only the fields that matter to it. The remaining tests cover
 * equality and the order of the fields in brace initialization.
 */
#include "SessionEntry.h"
#include "Timestamp.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Fills in both timestamps with the same valid text and leaves the fields not named here at their
// defaults. Callers change a single field afterwards to isolate its effect.
SessionEntry entry(const QString &provider, std::optional<QString> sessionID, std::optional<QString> link)
{
    SessionEntry e;
    e.id = QStringLiteral("entry");
    e.provider = provider;
    e.sessionID = std::move(sessionID);
    e.link = std::move(link);
    e.addedAt = QStringLiteral("2025-03-14T09:26:53.589Z");
    e.updatedAt = QStringLiteral("2025-03-14T09:26:53.589Z");
    return e;
}

// One row per provider text: what the history shows for it.
struct ProviderRow {
    // Also becomes the GoogleTest case name through the lambda below, so it must be unique in its
    // suite and use only letters, digits and underscores.
    const char *name;
    const char *provider;
    bool isWebChat;
    const char *providerName;
    const char *symbolName;
};

// Without this GoogleTest would print the row as raw bytes when a case fails.
void PrintTo(const ProviderRow &row, std::ostream *os)
{
    *os << row.name;
}

class SessionProviderTexts : public ::testing::TestWithParam<ProviderRow>
{
};

TEST_P(SessionProviderTexts, NameSymbolAndWebChat)
{
    const ProviderRow &row = GetParam();
    // The session id is only filler; the three results under test must follow from the provider
    // text.
    const SessionEntry e = entry(QString::fromUtf8(row.provider), QStringLiteral("abc"), std::nullopt);
    EXPECT_EQ(e.isWebChat(), row.isWebChat);
    EXPECT_EQ(e.providerName(), QString::fromUtf8(row.providerName));
    EXPECT_EQ(e.symbolName(), QString::fromUtf8(row.symbolName));
}

// Provider texts match exactly: a capital, a trailing space or a www prefix turns a known provider
// into the generic "AI session". Among these rows only codex has a symbol other than terminal.
INSTANTIATE_TEST_SUITE_P(
    SessionEntry, SessionProviderTexts,
    ::testing::Values(
        ProviderRow{"claude_code", "claude", false, "Claude Code", "terminal"},
        ProviderRow{"codex", "codex", false, "Codex", "chevron.left.forwardslash.chevron.right"},
        ProviderRow{"claude_web_chat", "claude.ai", true, "claude.ai chat", "terminal"},
        ProviderRow{"chatgpt", "chatgpt", true, "ChatGPT chat", "terminal"},
        ProviderRow{"unknown_tool", "gemini", false, "AI session", "terminal"},
        ProviderRow{"empty_provider", "", false, "AI session", "terminal"},
        ProviderRow{"provider_case_matters", "Claude", false, "AI session", "terminal"},
        ProviderRow{"codex_in_capitals_is_unknown", "CODEX", false, "AI session", "terminal"},
        ProviderRow{"chatgpt_with_a_space", "chatgpt ", false, "AI session", "terminal"},
        ProviderRow{"claude_web_host_with_www", "www.claude.ai", false, "AI session", "terminal"}),
    [](const auto &info) { return std::string(info.param.name); });

// The provider decides which of the two optional fields counts; the other one must not rescue the
// entry.
struct ReopenRow {
    const char *name;
    const char *provider;
    std::optional<QString> sessionID;
    std::optional<QString> link;
    bool canReopen;
};

void PrintTo(const ReopenRow &row, std::ostream *os)
{
    *os << row.name;
}

class SessionReopen : public ::testing::TestWithParam<ReopenRow>
{
};

TEST_P(SessionReopen, CanReopen)
{
    // The name is not passed on, so canReopen depends only on the provider, the session id and the
    // link.
    const ReopenRow &row = GetParam();
    EXPECT_EQ(entry(QString::fromUtf8(row.provider), row.sessionID, row.link).canReopen(), row.canReopen);
}

const QString kID = QStringLiteral("0b6f9a52-8d1c-4a33-9e27-5c4f1d2e3b4a");
// The ChatGPT row uses this claude.ai link as well and can still reopen, so the link's host is not
// matched against the provider.
const QString kLink = QStringLiteral("https://claude.ai/chat/0b6f9a52");

// Claude and Codex need a session id, web chats need a link, and an unknown tool cannot reopen
// with either. Only presence counts: an optional holding an empty string passes here, although
// isResumableSessionID refuses an empty Codex id.
INSTANTIATE_TEST_SUITE_P(
    SessionEntry, SessionReopen,
    ::testing::Values(
        ReopenRow{"claude_with_session_id", "claude", kID, std::nullopt, true},
        ReopenRow{"codex_with_session_id", "codex", kID, std::nullopt, true},
        ReopenRow{"claude_without_session_id", "claude", std::nullopt, kLink, false},
        ReopenRow{"codex_with_empty_session_id_still_has_one", "codex", QString(), std::nullopt, true},
        ReopenRow{"claude_web_chat_with_link", "claude.ai", std::nullopt, kLink, true},
        ReopenRow{"claude_web_chat_without_link", "claude.ai", kID, std::nullopt, false},
        ReopenRow{"chatgpt_with_link", "chatgpt", std::nullopt, kLink, true},
        ReopenRow{"chatgpt_with_only_a_session_id", "chatgpt", kID, std::nullopt, false},
        ReopenRow{"unknown_tool_with_session_id", "gemini", kID, std::nullopt, false},
        ReopenRow{"unknown_tool_with_link", "gemini", std::nullopt, kLink, false}),
    [](const auto &info) { return std::string(info.param.name); });

struct DateRow {
    const char *name;
    const char *updatedAt;
    // The parsed instant, or distantPast() when the text cannot be read.
    QDateTime date;
};

void PrintTo(const DateRow &row, std::ostream *os)
{
    *os << row.name;
}

class SessionUpdatedDate : public ::testing::TestWithParam<DateRow>
{
};

TEST_P(SessionUpdatedDate, ParsesOrFallsBackToTheDistantPast)
{
    SessionEntry e = entry(QStringLiteral("claude"), kID, std::nullopt);
    // Replaces the helper's valid timestamp, which would otherwise hide the fallback.
    e.updatedAt = QString::fromUtf8(GetParam().updatedAt);
    EXPECT_EQ(e.updatedDate(), GetParam().date);
}

// The text without a fraction is a real time but not in the stored form, which needs three
// millisecond digits, so it falls back just as "yesterday" does.
INSTANTIATE_TEST_SUITE_P(
    SessionEntry, SessionUpdatedDate,
    ::testing::Values(
        DateRow{"timestamp_text", "2025-03-14T09:26:53.589Z",
                QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC)},
        DateRow{"without_fraction", "2025-03-14T09:26:53Z", distantPast()},
        DateRow{"not_a_date", "yesterday", distantPast()},
        DateRow{"empty", "", distantPast()}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(SessionEntry, AddedAtDoesNotDateTheEntry)
{
    SessionEntry e = entry(QStringLiteral("claude"), kID, std::nullopt);
    // A readable date is placed in addedAt on purpose: falling back to it would give 2020 instead
    // of the distant past.
    e.addedAt = QStringLiteral("2020-01-01T00:00:00.000Z");
    e.updatedAt = QStringLiteral("not a date");
    EXPECT_EQ(e.updatedDate(), distantPast());
}

TEST(SessionEntry, ValuesCompareByEveryField)
{
    const SessionEntry base = entry(QStringLiteral("claude"), kID, std::nullopt);
    EXPECT_EQ(base, base);

    // Both start from base, whose note was never set. Assigning QString() makes the optional hold
    // a value, and that alone must make the two unequal.
    SessionEntry absentNote = base;
    SessionEntry emptyNote = base;
    emptyNote.note = QString();
    EXPECT_NE(absentNote, emptyNote) << "an absent note equals only an absent note";

    SessionEntry clean = base;
    // The base never sets dirty, so an explicit false has to differ from that default.
    clean.dirty = false;
    EXPECT_NE(clean, base);

    SessionEntry other = base;
    other.summary = QStringLiteral("Made the gallery");
    EXPECT_NE(other, base);
}

// Brace initialization goes by position, so reordering the fields or inserting one in the middle
// would silently shift values between the many string members. Each string is different, which
// makes any such shift fail on the field it reaches.
TEST(SessionEntry, MadeWithAllThirteenFieldsInOrder)
{
    // The last empty braces give the member after dirty its empty value.
    const SessionEntry e{QStringLiteral("id"),      QStringLiteral("codex"),
                         QStringLiteral("sid"),     QStringLiteral("https://x"),
                         QStringLiteral("/w"),      QStringLiteral("terminal"),
                         QStringLiteral("added"),   QStringLiteral("updated"),
                         QStringLiteral("summary"), QStringLiteral("note"),
                         QStringLiteral("main"),    QStringLiteral("abc123"),
                         true,
                         {}};
    EXPECT_EQ(e.id, QStringLiteral("id"));
    EXPECT_EQ(e.provider, QStringLiteral("codex"));
    EXPECT_EQ(e.sessionID, QStringLiteral("sid"));
    EXPECT_EQ(e.link, QStringLiteral("https://x"));
    EXPECT_EQ(e.cwd, QStringLiteral("/w"));
    EXPECT_EQ(e.app, QStringLiteral("terminal"));
    EXPECT_EQ(e.addedAt, QStringLiteral("added"));
    EXPECT_EQ(e.updatedAt, QStringLiteral("updated"));
    EXPECT_EQ(e.summary, QStringLiteral("summary"));
    EXPECT_EQ(e.note, QStringLiteral("note"));
    EXPECT_EQ(e.branch, QStringLiteral("main"));
    EXPECT_EQ(e.commit, QStringLiteral("abc123"));
    EXPECT_EQ(e.dirty, true);
}

}
