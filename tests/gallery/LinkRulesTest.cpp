/*
 * Checks two rules that work on an address without any network: looksLikeSignInWall, which also
 * takes the HTTP status, and isSignInHost, which looks at the host alone. The tables pair each
 * match with near misses, since both rules compare whole parts of an address and not mere
 * substrings. A host of the second rule also counts as a wall in the first, even with status 200.
 */
#include "LinkRules.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

struct WallRow {
    const char *name;
    const char *url;
    // Empty when no answer is at hand; the address then decides alone.
    std::optional<int> status;
    bool wall;
};

void PrintTo(const WallRow &row, std::ostream *os)
{
    *os << row.name;
}

class SignInWall : public ::testing::TestWithParam<WallRow>
{
};

TEST_P(SignInWall, TellsPrivatePages)
{
    const WallRow &row = GetParam();
    EXPECT_EQ(looksLikeSignInWall(QUrl(QString::fromUtf8(row.url)), row.status), row.wall);
}

// 401 and 403 settle the matter whatever the address says; with any other status the address is
// judged. Path pieces match whole and in any case, with a dot ending a piece: "auth.html" matches
// through "auth", while "loginpage" and "blogin-tips" do not. Host labels follow the same idea, so
// "accounts" and "sso" count but "author" does not, and a login in the query is ignored.
INSTANTIATE_TEST_SUITE_P(
    LinkRules, SignInWall,
    ::testing::Values(WallRow{"plain_public_page", "https://example.com/blog/post", 200, false},
                      WallRow{"status_401", "https://example.com/", 401, true},
                      WallRow{"status_403", "https://example.com/", 403, true},
                      WallRow{"status_500_leaves_it_to_the_address", "https://example.com/", 500, false},
                      WallRow{"no_status_leaves_it_to_the_address", "https://example.com/login", std::nullopt, true},
                      WallRow{"path_piece_sign_in_with_underscore", "https://example.com/users/sign_in", 200, true},
                      WallRow{"path_piece_in_capitals", "https://example.com/SignIn", 200, true},
                      WallRow{"fragment_after_a_dot", "https://example.com/auth.html", 200, true},
                      WallRow{"login_inside_a_hyphenated_word", "https://example.com/blogin-tips", 200, false},
                      WallRow{"login_as_a_prefix", "https://example.com/loginpage", 200, false},
                      WallRow{"host_label_accounts", "https://accounts.example.com/", 200, true},
                      WallRow{"host_label_sso", "https://sso.corp.example.com/x", 200, true},
                      WallRow{"host_containing_auth", "https://author.example.com/", 200, false},
                      WallRow{"sign_in_host", "https://docs.google.com/document/d/1", 200, true},
                      WallRow{"query_is_not_looked_at", "https://example.com/?next=login", 200, false}),
    [](const auto &info) { return std::string(info.param.name); });

// The anonymous namespace keeps this type apart from the HostRow of the link preview tests, which
// has other fields.
struct HostRow {
    const char *name;
    const char *url;
    bool signIn;
};

void PrintTo(const HostRow &row, std::ostream *os)
{
    *os << row.name;
}

class SignInHost : public ::testing::TestWithParam<HostRow>
{
};

TEST_P(SignInHost, MatchesTheServicesAndTheirSubdomains)
{
    EXPECT_EQ(isSignInHost(QUrl(QString::fromUtf8(GetParam().url))), GetParam().signIn);
}

// A subdomain matches only across a dot: "team.notion.so" ends in ".notion.so", but
// "evilnotion.so" merely ends in the same letters. The service must also stand at the end of the
// host, which rules out "notion.so.example.com". In a mailto address the service name belongs to
// the path, so there is no host to match.
INSTANTIATE_TEST_SUITE_P(
    LinkRules, SignInHost,
    ::testing::Values(HostRow{"claude_chat", "https://claude.ai/chat/1", true},
                      HostRow{"chatgpt_in_capitals", "https://ChatGPT.com/c/1", true},
                      HostRow{"former_chatgpt_host", "https://chat.openai.com/", true},
                      HostRow{"google_drive", "https://drive.google.com/file/d/1", true},
                      HostRow{"notion_subdomain", "https://team.notion.so/page", true},
                      HostRow{"other_google_host", "https://www.google.com/", false},
                      HostRow{"lookalike_suffix_without_a_dot", "https://evilnotion.so/", false},
                      HostRow{"service_host_inside_another", "https://notion.so.example.com/", false},
                      HostRow{"no_host", "mailto:someone@notion.so", false}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
