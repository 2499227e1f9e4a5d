/*
 * Pins down the score ImletSearch gives an imlet for a query, and with it whether the imlet
 * matches. The tests hand tables of Case rows to expectScores, which runs score() and matches() on
 * each row. The records mostly start from gateway(), whose fields hold different words, so the
 * score alone tells which field was hit. Scores fall from 100 for the whole name to 20 for the
 * source; 0 means no match.
 */
#include "ImletSearch.h"

#include <gtest/gtest.h>

namespace {

// The one time fills both addedAt and updatedAt, so a session's age is the same by either. An
// empty optional as branch makes a session that has none.
SessionEntry session(const QString &provider, const QString &updatedAt, const std::optional<QString> &branch)
{
    SessionEntry entry;
    entry.id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    entry.provider = provider;
    entry.addedAt = updatedAt;
    entry.updatedAt = updatedAt;
    entry.branch = branch;
    return entry;
}

// An imlet whose every searched field holds a different word, so each test
// of the table can be hit alone.
ProjectRecord gateway()
{
    ProjectRecord record(QUuid::createUuid(), QStringLiteral("Api Gateway"), QStringLiteral("Routes requests"),
                         QStringLiteral("Claude Code"), QStringLiteral("~/work/edge-proxy"),
                         LaunchAction{LaunchKind::url, QStringLiteral("http://localhost:8080/admin")}, std::nullopt,
                         std::nullopt, false, QStringLiteral("2025-03-14T09:26:53.589Z"),
                         QStringLiteral("2025-03-14T09:26:53.589Z"));
    // The claude.ai session is the newest, yet the branch that counts is the second one's: "login"
    // scores 50, while "webchat" and "older-branch" score 0.
    record.sessions = QList<SessionEntry>{
        session(QStringLiteral("claude.ai"), QStringLiteral("2025-03-16T09:00:00.000Z"), QStringLiteral("webchat-branch")),
        session(QStringLiteral("claude"), QStringLiteral("2025-03-15T09:00:00.000Z"), QStringLiteral("feature/Login")),
        session(QStringLiteral("codex"), QStringLiteral("2025-03-14T09:00:00.000Z"), QStringLiteral("older-branch")),
    };
    return record;
}

ProjectRecord named(const QString &name)
{
    ProjectRecord record = gateway();
    record.name = name;
    return record;
}

// An imlet with a name and nothing else to search.
ProjectRecord bare(const QString &name)
{
    // The empty fields matter for the query "e": in a gateway() record it would be found in the
    // branch, the folder or the summary, and the expected 0 could not be told from a hit on the
    // name.
    return ProjectRecord(QUuid::createUuid(), name, QString(), QString(), QString(), LaunchAction::none(),
                         std::nullopt, std::nullopt, false, QString(), QString());
}

// One row of a table. The ports are those the run listens on, an empty list standing for a stopped
// imlet.
struct Case {
    const char *what;
    ProjectRecord record;
    QString query;
    QList<int> ports;
    int score;
};

// The expectation for matches() is derived from the row's score, so the two functions cannot drift
// apart: a row with score 1 must match and one with 0 must not.
void expectScores(const QList<Case> &cases)
{
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ImletSearch::score(c.record, c.query, c.ports), c.score) << "query '" << c.query.toStdString() << "'";
        EXPECT_EQ(ImletSearch::matches(c.record, c.query, c.ports), c.score > 0);
    }
}

TEST(ImletSearch, EachFieldScoresAsTheTableSays)
{
    const ProjectRecord record = gateway();
    // A blank query scores 1 rather than 0, which is what makes it match. The name rows go down by
    // position in "Api Gateway": "API" begins the name (90), "gate" begins its second word (80),
    // "way" lies inside a word (70).
    expectScores({
        {"an empty query matches everything", record, "", {}, 1},
        {"spaces and tabs are a blank query", record, " \t  ", {}, 1},
        {"a no-break space is blank too", record, QStringLiteral("\u00A0"), {}, 1},
        {"the whole name, in any case", record, "api gateway", {}, 100},
        {"the name's beginning", record, "API", {}, 90},
        {"a later word's beginning", record, "gate", {}, 80},
        {"inside the name", record, "way", {}, 70},
        {"a port the run listens on", record, "5173", {3000, 5173}, 65},
        {"the primary session's branch", record, "login", {}, 50},
        {"the project folder", record, "edge-proxy", {}, 40},
        {"the launch target", record, "/admin", {}, 40},
        {"the summary", record, "requests", {}, 30},
        {"the source", record, "claude code", {}, 20},
        {"nothing", record, "zebra", {}, 0},
    });
}

TEST(ImletSearch, QueriesAreTrimmedAndNamesSplitOnlyAtSpaces)
{
    // The query "app" shows where a word begins. In "my-app" it is merely inside the name, 70; in
    // "my   app" it begins a word, 80; in " app" it also gets 80 and not 90, because the name
    // itself begins with a space.
    expectScores({
        {"spaces around a query are trimmed", gateway(), "  gate  ", {}, 80},
        {"a tab around a query is trimmed", gateway(), "\tgate\t", {}, 80},
        // A line break is part of the query, so it finds nothing.
        {"a line break is not trimmed", gateway(), "gate\n", {}, 0},
        {"a hyphen does not split words", named("my-app"), "app", {}, 70},
        {"an underscore does not split words", named("my_app"), "app", {}, 70},
        {"a dot does not split words", named("my.app"), "app", {}, 70},
        {"a tab does not split words", named("my\tapp"), "app", {}, 70},
        {"runs of spaces give no empty words", named("my   app"), "app", {}, 80},
        {"the name itself is not trimmed", named(" app"), "app", {}, 80},
        {"letter case is ignored both ways", named("CamelCase"), "camelcase", {}, 100},
        {"a capital query finds a lower-case word", named("the shop"), "SHOP", {}, 80},
        // é written as e and a combining accent is the same name.
        {"canonically equivalent names are equal", named(QStringLiteral("Caf\u00E9")),
         QStringLiteral("cafe\u0301"), {}, 100},
        {"a prefix ends between characters", bare(QStringLiteral("e\u0301clair")), "e", {}, 0},
    });
}

TEST(ImletSearch, PortsMatchOnlyWhatTheRunListensOn)
{
    // Prefers port 5173 but is tested with no listening ports, so a score above 0 would mean that
    // the preference was searched.
    const ProjectRecord stopped = [] {
        ProjectRecord record = named("Site");
        record.preferredPort = 5173;
        return record;
    }();
    const QList<int> listening{5173};
    // One colon is dropped before the number is read, so ":5173" is 5173 but "::5173" is not a
    // number. The name is tried before the ports: "3000" scores 80 on "Demo 3000", not 65.
    expectScores({
        {"the plain number", named("Site"), "5173", listening, 65},
        {"one leading colon", named("Site"), ":5173", listening, 65},
        {"a plus sign", named("Site"), "+5173", listening, 65},
        {"two colons are no port", named("Site"), "::5173", listening, 0},
        {"a trailing slash is no port", named("Site"), "5173/", listening, 0},
        {"a decimal point is no port", named("Site"), "5173.0", listening, 0},
        {"a number beyond 64 bits is no port", named("Site"), "99999999999999999999", listening, 0},
        {"another port", named("Site"), "3000", listening, 0},
        {"a preferred port of a stopped imlet is not searched", stopped, "5173", {}, 0},
        {"a colon alone skips the port test but finds the target's colon", named("Site"), ":", listening, 40},
        {"a name with the port as a word decides first", named("Demo 3000"), "3000", {3000}, 80},
        {"a name holding the port decides first", named("Demo3000"), "3000", {3000}, 70},
    });
}

TEST(ImletSearch, OnlyTheFirstFieldThatHoldsTheQueryCounts)
{
    // Both the folder and the summary hold "edge-proxy". The expected 40 is the folder's score
    // alone, neither the summary's 30 nor a sum of 70.
    ProjectRecord record = named("Notes");
    record.summary = QStringLiteral("Lives in edge-proxy too");
    ProjectRecord older = named("Notes");
    // The newer session has no branch, and the search must not fall back to the older one, whose
    // branch does hold "login".
    older.sessions = QList<SessionEntry>{
        session(QStringLiteral("claude"), QStringLiteral("2025-03-15T09:00:00.000Z"), std::nullopt),
        session(QStringLiteral("codex"), QStringLiteral("2025-03-14T09:00:00.000Z"), QStringLiteral("feature/Login")),
    };
    expectScores({
        {"the folder wins over the summary", record, "edge-proxy", {}, 40},
        {"a web chat's branch is not searched", record, "webchat", {}, 0},
        {"an older session's branch is not searched", record, "older-branch", {}, 0},
        {"a branch behind a newer session without one is not searched", older, "login", {}, 0},
    });
}

} // namespace
