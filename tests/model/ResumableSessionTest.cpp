/*
 * Checks which session ids may be resumed, judged together with the provider they belong to. Each
 * row goes through isResumableSessionID directly and through resumableSessionID on an entry built
 * from the same values, so the two must agree. A separate test covers an entry that has no id at
 * all.
 */
#include "ResumableSession.h"

#include "SessionEntry.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct IdRow {
    const char *what;
    const char *provider;
    QString id;
    bool resumable;
};

// GoogleTest finds this by argument type and prints the row's description in place of its raw
// bytes.
void PrintTo(const IdRow &row, std::ostream *os)
{
    *os << row.what;
}

class SessionIdCheck : public ::testing::TestWithParam<IdRow>
{
};

TEST_P(SessionIdCheck, OnlyPlainIdsReachACommand)
{
    const IdRow &row = GetParam();
    EXPECT_EQ(isResumableSessionID(row.provider, row.id), row.resumable);
    SessionEntry session;
    session.provider = row.provider;
    session.sessionID = row.id;
    // A refused id must come back as an empty optional, not as an empty string.
    EXPECT_EQ(resumableSessionID(session).has_value(), row.resumable);
}

// Claude ids need the hyphenated UUID form in either case; Codex ids are judged by characters,
// first character and length, where 64 passes and 65 does not. A valid UUID is still refused for a
// web chat.
INSTANTIATE_TEST_SUITE_P(
    Rows, SessionIdCheck,
    ::testing::Values(
        IdRow{"a Claude id in lower case", "claude", "0f8fad5b-d9cb-469f-a165-70867728950e", true},
        IdRow{"a Claude id in upper case", "claude", "0F8FAD5B-D9CB-469F-A165-70867728950E", true},
        IdRow{"a Claude id without hyphens", "claude", "0f8fad5bd9cb469fa16570867728950e", false},
        IdRow{"a Claude id in braces", "claude", "{0f8fad5b-d9cb-469f-a165-70867728950e}", false},
        IdRow{"a Claude id with a command after it", "claude", "0f8fad5b-d9cb-469f-a165-70867728950e; id", false},
        IdRow{"a Claude id that is Codex-shaped", "claude", "thread-42", false},
        IdRow{"a Codex id of letters, digits and hyphens", "codex", "019a3c5e-7f21-7c11-b0e2-4ad1c0ffee00", true},
        IdRow{"a Codex id of 64 characters", "codex", QString(64, 'a'), true},
        IdRow{"a Codex id of 65 characters", "codex", QString(65, 'a'), false},
        IdRow{"an empty Codex id", "codex", "", false},
        IdRow{"a Codex id the tool would read as an option", "codex", "--yolo", false},
        IdRow{"a Codex id with a command after it", "codex", "x; touch pwned", false},
        IdRow{"a Codex id with a command substitution", "codex", "$(touch pwned)", false},
        IdRow{"a Codex id with a line break", "codex", "abc\ntouch pwned", false},
        IdRow{"a Codex id with a non-ASCII digit", "codex", QString::fromUtf8("abc\u0663"), false},
        IdRow{"a web chat", "claude.ai", "0f8fad5b-d9cb-469f-a165-70867728950e", false}));

TEST(ResumableSessionTest, ASessionWithoutAnIdIsNotResumable)
{
    // The provider is a resumable one, so only the absent id can cause the refusal.
    SessionEntry session;
    session.provider = "claude";
    EXPECT_EQ(resumableSessionID(session), std::nullopt);
}

}
