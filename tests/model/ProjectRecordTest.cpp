/*
 * Checks the values a ProjectRecord derives from its stored fields and the messages problems()
 * returns for the editor. Tests start from record(), a filled-in baseline, and change the fields
 * under test, so a result can be traced to those fields. Larger sets of cases are row structs fed
 * to parameterized tests, with the row's name used as the test name. Session tests build entries
 * with session() and compare them through idsOf(). The validation rows run in a Sandbox home whose
 * files, folders and links SetUp creates first, and their paths refer to that tree.
 */
#include "ImletCategory.h"
#include "LaunchAction.h"
#include "LaunchKind.h"
#include "ProjectRecord.h"
#include "SharedReach.h"
#include "Timestamp.h"
#include "support/Sandbox.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

#include <ostream>

#include <set>
#include <tuple>
#include <vector>

#include <unistd.h>

namespace {

const QUuid kZeroID;
const QUuid kSampleID = QUuid::fromString(QStringLiteral("6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
// Written with milliseconds and a Z, the form updatedDate() can read. An entry made from a legacy
// session takes both its dates from this value.
const QString kRecordUpdatedAt = QStringLiteral("2025-03-14T09:26:53.589Z");

// The baseline has no legacy session and no session history. With the default arguments it is a
// command without a target, so tests of problems() must pass a target of their own.
ProjectRecord record(LaunchKind kind = LaunchKind::command, const QString &target = QString())
{
    return ProjectRecord(kSampleID, QStringLiteral("Notes"), QStringLiteral("Keeps notes"), QStringLiteral("Claude Code"),
                         QStringLiteral("~/proj"), LaunchAction{kind, target}, std::nullopt, std::nullopt, false,
                         QStringLiteral("2025-03-01T08:00:00.000Z"), kRecordUpdatedAt);
}

// The id doubles as the session ID and goes into the summary, and both dates are the same text.
// Optional fields such as link and branch stay unset.
SessionEntry session(const QString &id, const QString &provider, const QString &updatedAt)
{
    SessionEntry e;
    e.id = id;
    e.provider = provider;
    e.sessionID = id;
    e.addedAt = updatedAt;
    e.updatedAt = updatedAt;
    e.summary = QStringLiteral("session ") + id;
    return e;
}

// Keeps the order of the list, so comparing the result checks both membership and order.
QStringList idsOf(const QList<SessionEntry> &entries)
{
    QStringList ids;
    for (const SessionEntry &e : entries)
        ids << e.id;
    return ids;
}

// Builds the older single-session form. Launch kind and path are fixed, as the tests vary just the
// provider and the ID.
SessionReference legacy(SessionProvider provider, const QString &sessionID)
{
    return SessionReference{provider, sessionID, SessionLaunchKind::command, QStringLiteral("/tmp/reopen.command")};
}

// ---- Construction and equality ----

TEST(ProjectRecord, TheConstructorLeavesTheLaterFieldsAbsent)
{
    const ProjectRecord r = record();
    EXPECT_EQ(r.id, kSampleID);
    EXPECT_EQ(r.name, QStringLiteral("Notes"));
    EXPECT_EQ(r.updatedAt, kRecordUpdatedAt);
    // These fields must be absent, not empty or false, because absent and empty lists compare as
    // different records.
    EXPECT_FALSE(r.lastOpenedAt);
    EXPECT_FALSE(r.sessions);
    EXPECT_FALSE(r.autoAddSessions);
    EXPECT_FALSE(r.preferredPort);
    EXPECT_FALSE(r.reach);
    EXPECT_FALSE(r.reachEdited);
}

TEST(ProjectRecord, AnAbsentListDiffersFromAnEmptyOne)
{
    ProjectRecord absent = record();
    ProjectRecord empty = record();
    empty.sessions = QList<SessionEntry>();
    // An empty optional never equals one that holds an empty list. Code that turns a missing list
    // into an empty one therefore changes the record.
    EXPECT_NE(absent, empty);

    ProjectRecord noReach = record();
    ProjectRecord emptyReach = record();
    emptyReach.reach = QStringList();
    EXPECT_NE(noReach, emptyReach);

    // Guards the two checks above: they would also pass if two records never compared equal.
    EXPECT_EQ(record(), record());
}

TEST(ProjectRecord, CopiesAreIndependent)
{
    ProjectRecord original = record();
    original.sessions = QList<SessionEntry>{session(QStringLiteral("a"), QStringLiteral("claude"), kRecordUpdatedAt)};
    ProjectRecord copy = original;
    // The write goes through the copy's own list. If the entries were shared without
    // copy-on-write, the original's summary would change too.
    copy.sessions->first().summary = QStringLiteral("changed");
    copy.name = QStringLiteral("Other");
    EXPECT_EQ(original.sessions->first().summary, QStringLiteral("session a"));
    EXPECT_EQ(original.name, QStringLiteral("Notes"));
}

// ---- Values that follow from the launch kind ----

struct KindRow {
    // Also used as the GoogleTest name of the case, which may hold just letters, digits and
    // underscores and must be unique within its suite. The same holds for the name in the other
    // parameter rows below.
    const char *name;
    LaunchKind kind;
    bool isCommand;
    // File maps to document and url to link; command, folder and none share the app category.
    ImletCategory category;
    const char *actionTitle;
    const char *actionSymbol;
};

// GoogleTest finds this overload through the row's namespace and uses it to print the parameter.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const KindRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProjectRecordByKind : public ::testing::TestWithParam<KindRow>
{
};

TEST_P(ProjectRecordByKind, CategoryAndPrimaryAction)
{
    const KindRow &row = GetParam();
    // The target "x" names nothing real; these values must depend on the launch kind and not on
    // the target.
    const ProjectRecord r = record(row.kind, QStringLiteral("x"));
    EXPECT_EQ(r.isCommand(), row.isCommand);
    EXPECT_EQ(r.category(), row.category);
    EXPECT_EQ(r.primaryActionTitle(), QString::fromUtf8(row.actionTitle));
    EXPECT_EQ(r.primaryActionSymbol(), QString::fromUtf8(row.actionSymbol));
}

// Covers the five kinds. Command is the one that starts something, so it alone gets "Start" and
// the play symbol; even none keeps the "Open" title.
INSTANTIATE_TEST_SUITE_P(
    ProjectRecord, ProjectRecordByKind,
    ::testing::Values(KindRow{"command_is_an_app_that_starts", LaunchKind::command, true, ImletCategory::app, "Start",
                              "play.fill"},
                      KindRow{"file_is_a_document", LaunchKind::file, false, ImletCategory::document, "Open",
                              "arrow.up.right"},
                      KindRow{"url_is_a_link", LaunchKind::url, false, ImletCategory::link, "Open", "arrow.up.right"},
                      KindRow{"folder_is_an_app", LaunchKind::folder, false, ImletCategory::app, "Open",
                              "arrow.up.right"},
                      KindRow{"none_is_an_app", LaunchKind::none, false, ImletCategory::app, "Open",
                              "arrow.up.right"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Initial ----

struct InitialRow {
    const char *name;
    const char *recordName;
    // Can be longer than one letter, since upper-casing may expand a character: a sharp s becomes
    // "SS".
    const char *initial;
};

void PrintTo(const InitialRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProjectRecordInitial : public ::testing::TestWithParam<InitialRow>
{
};

// The name is trimmed, its first user-perceived character is taken whole, and that is upper-cased.
// Taking the first QChar instead would cut an emoji's surrogate pair in half and lose combining
// accents.
TEST_P(ProjectRecordInitial, FirstCharacterOfTheTrimmedNameUpperCased)
{
    ProjectRecord r = record();
    r.name = QString::fromUtf8(GetParam().recordName);
    EXPECT_EQ(r.initial(), QString::fromUtf8(GetParam().initial));
}

// The four flag code points form two flags, and just the first pair is kept. The family emoji is
// five code points joined into one character. "e" plus a combining accent gives "E" plus the same
// accent. The dz digraph becomes the full capital U+01C4, not the title-case form, and "istanbul"
// gives a plain "I" whatever the locale. A name with nothing left after trimming gives "?".
INSTANTIATE_TEST_SUITE_P(
    ProjectRecord, ProjectRecordInitial,
    ::testing::Values(
        InitialRow{"plain_lower_case", "notes", "N"},
        InitialRow{"already_upper_case", "Notes", "N"},
        InitialRow{"digit", "3d viewer", "3"},
        InitialRow{"e_acute_gives_capital_e_acute", "\u00e9clair", "\u00c9"},
        InitialRow{"decomposed_e_acute_stays_one_character", "e\u0301clair", "E\u0301"},
        InitialRow{"sharp_s_gives_SS", "\u00dfeite", "SS"},
        InitialRow{"ligature_fi_gives_FI", "\ufb01sh", "FI"},
        InitialRow{"n_after_apostrophe_gives_two_letters", "\u0149ame", "\u02bcN"},
        InitialRow{"greek_iota_with_dialytika_and_tonos", "\u0390x", "\u0399\u0308\u0301"},
        InitialRow{"dotted_i_is_not_turkish", "istanbul", "I"},
        InitialRow{"dz_digraph_gives_capital_digraph", "\u01c6ungla", "\u01c4"},
        InitialRow{"leading_and_trailing_spaces", "   notes  ", "N"},
        InitialRow{"leading_line_breaks_and_tabs", "\n\r\n\tnotes", "N"},
        InitialRow{"leading_no_break_space", "\u00a0notes", "N"},
        InitialRow{"leading_ideographic_space", "\u3000\u540d\u524d", "\u540d"},
        InitialRow{"leading_line_separator", "\u2028zebra", "Z"},
        InitialRow{"family_emoji_is_one_character", "\U0001F468\u200D\U0001F469\u200D\U0001F467 home",
                   "\U0001F468\u200D\U0001F469\u200D\U0001F467"},
        InitialRow{"flag_is_one_character", "\U0001F1E9\U0001F1EA\U0001F1EB\U0001F1F7", "\U0001F1E9\U0001F1EA"},
        InitialRow{"thumb_with_skin_tone", "\U0001F44D\U0001F3FD ok", "\U0001F44D\U0001F3FD"},
        InitialRow{"hangul_jamo_syllable", "\u1100\u1161\u11a8x", "\u1100\u1161\u11a8"},
        InitialRow{"empty_name", "", "?"},
        InitialRow{"name_of_only_spaces", "    ", "?"},
        InitialRow{"name_of_only_line_breaks", "\n\r\n\t", "?"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Hue ----

TEST(ProjectRecord, HueOfTheAllZeroIdIs24Of360)
{
    ProjectRecord r = record();
    r.id = kZeroID;
    // The hue is a fraction of the full circle, so 24 degrees is about 0.067.
    EXPECT_DOUBLE_EQ(r.hue(), 24.0 / 360.0);
}

TEST(ProjectRecord, HueIsWorkedOutFromTheUpperCaseText)
{
    struct Row {
        const char *id;
        int degrees;
    };
    // Worked out by hand from the rule; the lower-case text of the sample
    // would give 282.
    const Row rows[] = {
        {"FFFFFFFF-FFFF-FFFF-FFFF-FFFFFFFFFFFF", 168},
        {"6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B", 306},
        {"E621E1F8-C36C-495A-93FC-0C247A3E6E5F", 116},
    };
    for (const Row &row : rows) {
        ProjectRecord r = record();
        // A QUuid stores a number, not letters, and Qt writes it out in lower case. The case that
        // enters the calculation is therefore fixed by hue(), not by how the ID was spelled here.
        r.id = QUuid::fromString(QString::fromUtf8(row.id));
        EXPECT_DOUBLE_EQ(r.hue(), row.degrees / 360.0) << row.id;
    }
}

// Samples 500 random IDs for the range from 0 up to but not including 1. A hue of 1.0 would name
// the same colour as 0.0.
TEST(ProjectRecord, HueStaysBelowOne)
{
    for (int i = 0; i < 500; ++i) {
        ProjectRecord r = record();
        r.id = QUuid::createUuid();
        const double hue = r.hue();
        EXPECT_GE(hue, 0.0);
        EXPECT_LT(hue, 1.0);
    }
}

// ---- Ordered sessions ----

TEST(ProjectRecordSessions, NoHistoryAndNoLegacySessionGiveNone)
{
    // Goes through both forms of an empty history, absent first and then present but empty.
    // Neither may produce an entry, and the button falls back to its general title.
    ProjectRecord r = record();
    EXPECT_TRUE(r.allSessions().isEmpty());
    r.sessions = QList<SessionEntry>();
    EXPECT_TRUE(r.allSessions().isEmpty());
    EXPECT_FALSE(r.primarySession());
    EXPECT_TRUE(r.otherSessions().isEmpty());
    EXPECT_EQ(r.sessionActionTitle(), QStringLiteral("Open Session"));
}

TEST(ProjectRecordSessions, EmptyHistoryFallsBackToTheLegacySession)
{
    // Runs once with the list absent and once with it empty: the legacy session has to appear in
    // both cases, even though the two records are not equal.
    for (const bool present : {false, true}) {
        SCOPED_TRACE(present ? "sessions present but empty" : "sessions absent");
        ProjectRecord r = record();
        r.projectPath = QStringLiteral("~/code/notes");
        r.session = legacy(SessionProvider::claude, QStringLiteral("0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A"));
        if (present)
            r.sessions = QList<SessionEntry>();

        const QList<SessionEntry> all = r.allSessions();
        // Stops here on a wrong size, because first() must not be called on an empty list.
        ASSERT_EQ(all.size(), 1);
        const SessionEntry &e = all.first();
        EXPECT_EQ(e.id, QStringLiteral("0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A"));
        EXPECT_EQ(e.sessionID, QStringLiteral("0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A"));
        EXPECT_EQ(e.provider, QStringLiteral("claude"));
        // The folder comes from the record's projectPath and is taken as written, with the tilde
        // unexpanded.
        EXPECT_EQ(e.cwd, QStringLiteral("~/code/notes"));
        // The legacy form has no dates of its own here, so the record's updatedAt serves for both.
        EXPECT_EQ(e.addedAt, kRecordUpdatedAt);
        EXPECT_EQ(e.updatedAt, kRecordUpdatedAt);
        EXPECT_TRUE(e.summary.isEmpty());
        EXPECT_FALSE(e.link);
        EXPECT_FALSE(e.app);
        EXPECT_FALSE(e.note);
        EXPECT_FALSE(e.branch);
        EXPECT_FALSE(e.commit);
        EXPECT_FALSE(e.dirty);

        ASSERT_TRUE(r.primarySession());
        // Equality across separate calls means the entry has to be built from stored values alone;
        // an ID or date generated on each call would break it.
        EXPECT_EQ(*r.primarySession(), e);
        EXPECT_TRUE(r.otherSessions().isEmpty());
        EXPECT_EQ(r.sessionActionTitle(), QStringLiteral("Continue in Claude Code"));
    }
}

// The provider's text decides the title: "codex" leads to "Continue in Codex", where the claude
// case above leads to "Continue in Claude Code".
TEST(ProjectRecordSessions, LegacyCodexSessionGivesTheCodexProvider)
{
    ProjectRecord r = record();
    r.session = legacy(SessionProvider::codex, QStringLiteral("thread-1"));
    ASSERT_EQ(r.allSessions().size(), 1);
    EXPECT_EQ(r.allSessions().first().provider, QStringLiteral("codex"));
    EXPECT_EQ(r.sessionActionTitle(), QStringLiteral("Continue in Codex"));
}

TEST(ProjectRecordSessions, AHistoryHidesTheLegacySession)
{
    ProjectRecord r = record();
    r.session = legacy(SessionProvider::claude, QStringLiteral("legacy"));
    r.sessions = QList<SessionEntry>{session(QStringLiteral("a"), QStringLiteral("codex"), kRecordUpdatedAt)};
    // The legacy session is a fallback and is not merged in. Once the history holds one entry, the
    // legacy ID no longer appears.
    EXPECT_EQ(idsOf(r.allSessions()), QStringList{QStringLiteral("a")});
}

// One sorting case: entries as they are stored, and the IDs in the order allSessions() must return
// them.
struct OrderRow {
    const char *name;
    // Stored order: id and updatedAt of each entry.
    std::vector<std::pair<const char *, const char *>> stored;
    std::vector<const char *> ordered;
};

void PrintTo(const OrderRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProjectRecordSessionOrder : public ::testing::TestWithParam<OrderRow>
{
};

// Dates are compared as instants, newest first. Texts that name no instant come after the dated
// ones, in ascending text order, and ties keep their stored order.
TEST_P(ProjectRecordSessionOrder, NewestFirstByInstantStable)
{
    ProjectRecord r = record();
    QList<SessionEntry> stored;
    for (const auto &[id, updatedAt] : GetParam().stored)
        stored << session(QString::fromUtf8(id), QStringLiteral("claude"), QString::fromUtf8(updatedAt));
    r.sessions = stored;
    QStringList expected;
    for (const char *id : GetParam().ordered)
        expected << QString::fromUtf8(id);
    EXPECT_EQ(idsOf(r.allSessions()), expected);
    // Sorting has to work on a copy, since reading the list must not reorder what the record would
    // save.
    EXPECT_EQ(idsOf(*r.sessions), idsOf(stored)) << "the stored order is not touched";
}

INSTANTIATE_TEST_SUITE_P(
    ProjectRecordSessions, ProjectRecordSessionOrder,
    ::testing::Values(
        OrderRow{"newest_first",
                 {{"old", "2024-01-01T00:00:00.000Z"},
                  {"new", "2025-06-01T00:00:00.000Z"},
                  {"mid", "2024-12-31T23:59:59.999Z"}},
                 {"new", "mid", "old"}},
        OrderRow{"equal_texts_keep_stored_order",
                 {{"b", "2025-03-14T09:26:53.589Z"},
                  {"a", "2025-03-14T09:26:53.589Z"},
                  {"newest", "2025-03-15T00:00:00.000Z"},
                  {"c", "2025-03-14T09:26:53.589Z"}},
                 {"newest", "b", "a", "c"}},
        OrderRow{"milliseconds_count",
                 {{"first", "2025-03-14T09:26:53.588Z"}, {"second", "2025-03-14T09:26:53.589Z"}},
                 {"second", "first"}},
        OrderRow{"texts_naming_no_instant_come_last_in_text_order",
                 {{"word", "recently"}, {"empty", ""}, {"dated", "2025-03-14T09:26:53.589Z"}},
                 {"dated", "empty", "word"}},
        // Writers differ in fraction digits and zones; the instant counts.
        OrderRow{"a_whole_second_is_older_than_its_fraction",
                 {{"whole", "2025-03-14T09:26:53Z"}, {"fraction", "2025-03-14T09:26:53.589Z"}},
                 {"fraction", "whole"}},
        OrderRow{"an_offset_names_the_same_instant",
                 {{"berlin", "2025-03-14T10:26:53.589+01:00"}, {"utc", "2025-03-14T09:26:53.589Z"},
                  {"newest", "2025-03-14T05:00:00.000-05:00"}},
                 {"newest", "berlin", "utc"}},
        OrderRow{"more_fraction_digits_than_milliseconds",
                 {{"micro", "2025-03-14T09:26:53.5891Z"}, {"milli", "2025-03-14T09:26:53.589Z"},
                  {"nano", "2025-03-14T09:26:53.589000001Z"}},
                 {"micro", "nano", "milli"}},
        OrderRow{"an_impossible_date_or_a_missing_zone_names_no_instant",
                 {{"month13", "2025-13-01T00:00:00.000Z"}, {"local", "2025-03-14T09:26:53.589"},
                  {"dated", "2024-01-01T00:00:00.000Z"}},
                 {"dated", "local", "month13"}},
        OrderRow{"code_points_beyond_U_FFFF_sort_above_U_FF21",
                 {{"emoji", "\U0001F600"}, {"fullwidth", "\uff21"}},
                 {"fullwidth", "emoji"}},
        OrderRow{"canonically_equal_texts_keep_stored_order",
                 {{"decomposed", "e\u0301"}, {"plain", "e"}, {"precomposed", "\u00e9"}},
                 {"plain", "decomposed", "precomposed"}},
        OrderRow{"single_entry", {{"only", "x"}}, {"only"}}),
    [](const auto &info) { return std::string(info.param.name); });

// A short list sorts the same with or without a stable sort; a long one with
// many equal dates does not.
TEST(ProjectRecordSessions, ALongHistoryWithEqualDatesKeepsStoredOrderWithinEachDate)
{
    const QStringList dates{QStringLiteral("2025-01-01T00:00:00.000Z"), QStringLiteral("2025-03-01T00:00:00.000Z"),
                            QStringLiteral("2025-02-01T00:00:00.000Z")};
    QList<SessionEntry> stored;
    // 7 leaves remainder 1 when divided by 3, so the index runs 0, 1, 2, 0 and so on. The 90
    // entries take turns between January, March and February, 30 to each date.
    for (int i = 0; i < 90; ++i)
        stored << session(QString::number(i), QStringLiteral("claude"), dates[(i * 7) % 3]);
    ProjectRecord r = record();
    r.sessions = stored;

    QStringList expected;
    // Builds the expected order without sorting: March, February, January, and within each date
    // the stored order. It starts 1, 4, 7, goes on with 2, 5, 8 and ends with 0, 3, 6 and their
    // followers.
    for (const QString &date : {dates[1], dates[2], dates[0]}) {
        for (const SessionEntry &e : stored) {
            if (e.updatedAt == date)
                expected << e.id;
        }
    }
    EXPECT_EQ(idsOf(r.allSessions()), expected);
}

// ---- Primary and other sessions ----

struct PrimaryRow {
    const char *name;
    // id, provider, updatedAt in stored order
    std::vector<std::tuple<const char *, const char *, const char *>> stored;
    // No value means the record must have no primary session, even if it has entries.
    std::optional<const char *> primary;
    // Expected IDs in the order returned, newest first, with web chats included.
    std::vector<const char *> others;
    const char *actionTitle;
};

void PrintTo(const PrimaryRow &row, std::ostream *os)
{
    *os << row.name;
}

class ProjectRecordPrimarySession : public ::testing::TestWithParam<PrimaryRow>
{
};

// Checks the three results together because they depend on each other: the others are what remains
// beside the primary, and the title follows the primary's provider.
TEST_P(ProjectRecordPrimarySession, PrimaryOtherAndActionTitle)
{
    const PrimaryRow &row = GetParam();
    ProjectRecord r = record();
    QList<SessionEntry> stored;
    for (const auto &[id, provider, updatedAt] : row.stored)
        stored << session(QString::fromUtf8(id), QString::fromUtf8(provider), QString::fromUtf8(updatedAt));
    r.sessions = stored;

    const auto primary = r.primarySession();
    // Also protects the line that reads row.primary below: past this point both optionals are
    // either set or unset.
    ASSERT_EQ(primary.has_value(), row.primary.has_value());
    if (primary) {
        EXPECT_EQ(primary->id, QString::fromUtf8(*row.primary));
    }
    QStringList others;
    for (const char *id : row.others)
        others << QString::fromUtf8(id);
    EXPECT_EQ(idsOf(r.otherSessions()), others);
    EXPECT_EQ(r.sessionActionTitle(), QString::fromUtf8(row.actionTitle));
}

// Four dates a month apart, rising with their number, so kT4 is the newest.
const char *const kT1 = "2025-01-01T00:00:00.000Z";
const char *const kT2 = "2025-02-01T00:00:00.000Z";
const char *const kT3 = "2025-03-01T00:00:00.000Z";
const char *const kT4 = "2025-04-01T00:00:00.000Z";

// The primary is the newest entry that is not a claude.ai or chatgpt web chat. In the second case
// the web chat at kT4 is newer, yet codex at kT3 is primary and the web chat leads the others. Any
// other provider may be primary, but one without a known title, such as gemini, keeps "Open
// Session". The others are filtered by ID, so the older "same" entry disappears along with the
// primary although its provider differs.
INSTANTIATE_TEST_SUITE_P(
    ProjectRecordSessions, ProjectRecordPrimarySession,
    ::testing::Values(
        PrimaryRow{"only_web_chats_have_no_primary",
                   {{"web1", "claude.ai", kT1}, {"web2", "chatgpt", kT2}},
                   std::nullopt,
                   {"web2", "web1"},
                   "Open Session"},
        PrimaryRow{"newest_tool_session_behind_a_newer_web_chat",
                   {{"claude-old", "claude", kT1}, {"web", "claude.ai", kT4}, {"codex", "codex", kT3}},
                   "codex",
                   {"web", "claude-old"},
                   "Continue in Codex"},
        PrimaryRow{"claude_primary",
                   {{"codex", "codex", kT1}, {"claude", "claude", kT2}},
                   "claude",
                   {"codex"},
                   "Continue in Claude Code"},
        PrimaryRow{"unknown_tool_can_be_primary_but_has_no_continue_title",
                   {{"gem", "gemini", kT2}, {"claude", "claude", kT1}},
                   "gem",
                   {"claude"},
                   "Open Session"},
        PrimaryRow{"every_entry_sharing_the_primary_id_is_left_out",
                   {{"same", "claude", kT3}, {"other", "codex", kT2}, {"same", "claude.ai", kT1}},
                   "same",
                   {"other"},
                   "Continue in Claude Code"},
        PrimaryRow{"single_tool_session_leaves_no_others", {{"one", "codex", kT1}}, "one", {}, "Continue in Codex"}),
    [](const auto &info) { return std::string(info.param.name); });

// ---- Dates ----

TEST(ProjectRecord, UpdatedDateParsesOrFallsBackToTheDistantPast)
{
    struct Row {
        const char *text;
        QDateTime date;
    };
    // updatedDate() insists on the fraction: "2025-03-14T09:26:53Z" falls back to distantPast()
    // although the session order above accepts that form. The two readings of a date are not
    // interchangeable.
    const Row rows[] = {
        {"2025-03-14T09:26:53.589Z", QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC)},
        {"2025-03-14T09:26:53Z", distantPast()},
        {"2025-03-14", distantPast()},
        {"", distantPast()},
    };
    for (const Row &row : rows) {
        ProjectRecord r = record();
        r.updatedAt = QString::fromUtf8(row.text);
        EXPECT_EQ(r.updatedDate(), row.date) << row.text;
    }
}

TEST(ProjectRecord, LastOpenedDateIsAbsentWhenMissingOrUnreadable)
{
    ProjectRecord r = record();
    EXPECT_FALSE(r.lastOpenedDate());

    r.lastOpenedAt = QStringLiteral("2025-03-14T09:26:53.589Z");
    EXPECT_EQ(r.lastOpenedDate(), QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC));

    // The field is present in these cases, so the missing result comes from the text and not from
    // an absent field.
    for (const char *text : {"2025-03-14T09:26:53Z", "", "soon"}) {
        r.lastOpenedAt = QString::fromUtf8(text);
        EXPECT_FALSE(r.lastOpenedDate()) << text;
    }
}

// ---- Reach ----

TEST(ProjectRecordReach, ReachSetReadsKnownTextsOnly)
{
    struct Row {
        const char *name;
        std::optional<QStringList> reach;
        std::set<SharedReach> set;
    };
    // An absent list and an empty one both give the empty set, so the set cannot tell them apart.
    // Repeats collapse, unknown texts are skipped, and "API-KEY" is not "api-key" because letter
    // case counts.
    const Row rows[] = {
        {"absent list", std::nullopt, {}},
        {"empty list", QStringList(), {}},
        {"repeat and unknown text",
         QStringList{QStringLiteral("api-key"), QStringLiteral("sends-email"), QStringLiteral("api-key")},
         {SharedReach::apiKey}},
        {"all four",
         QStringList{QStringLiteral("personal-data"), QStringLiteral("changes-data"), QStringLiteral("other-files"),
                     QStringLiteral("api-key")},
         {SharedReach::apiKey, SharedReach::otherFiles, SharedReach::changesData, SharedReach::personalData}},
        {"case matters", QStringList{QStringLiteral("API-KEY"), QStringLiteral("Other-Files")}, {}},
    };
    for (const Row &row : rows) {
        ProjectRecord r = record();
        r.reach = row.reach;
        EXPECT_EQ(r.reachSet(), row.set) << row.name;
    }
}

// Turns one case on and off again on a record that had no list. The list comes into being on the
// first call and stays afterwards, so the record does not go back to the state it started in.
TEST(ProjectRecordReach, SwitchingOnWithoutAListMakesOne)
{
    ProjectRecord r = record();
    r.setReach(SharedReach::apiKey, true);
    EXPECT_EQ(r.reach, QStringList{QStringLiteral("api-key")});
    EXPECT_EQ(r.reachEdited, true);

    r.setReach(SharedReach::apiKey, false);
    // Needed before the list is dereferenced below; an absent list would otherwise be read.
    ASSERT_TRUE(r.reach);
    EXPECT_TRUE(r.reach->isEmpty()) << "switching off leaves an empty but present list";
    EXPECT_EQ(r.reachEdited, true);
}

TEST(ProjectRecordReach, SwitchingOffWithoutAListStillMarksItEdited)
{
    ProjectRecord r = record();
    r.setReach(SharedReach::changesData, false);
    // Comparing with an empty list also requires the list to be present, as an absent one would
    // not be equal. So even switching off something that was never on creates the list and marks
    // it edited.
    EXPECT_EQ(r.reach, QStringList());
    EXPECT_EQ(r.reachEdited, true);
}

// The result fits one rule: remove the copies of the case, then append it once if it is switched
// on. Texts the program does not know are left in place, so data it cannot interpret survives an
// edit.
TEST(ProjectRecordReach, SetReachKeepsUnknownTextsAndTheirOrder)
{
    struct Row {
        const char *name;
        QStringList before;
        SharedReach reach;
        bool on;
        QStringList after;
    };
    const QString api = QStringLiteral("api-key");
    const QString files = QStringLiteral("other-files");
    const QString data = QStringLiteral("changes-data");
    const QString unknown = QStringLiteral("sends-email");
    // Switching on api-key in {api, unknown, files} gives {unknown, files, api}: the case moves to
    // the end even though it was already there. Code that returned early for a case already on
    // would fail here.
    const Row rows[] = {
        {"off removes every copy", {api, unknown, api}, SharedReach::apiKey, false, {unknown}},
        {"on moves the case to the end", {api, unknown, files}, SharedReach::apiKey, true, {unknown, files, api}},
        {"on collapses copies into one at the end", {api, files, api}, SharedReach::apiKey, true, {files, api}},
        {"on appends a new case", {unknown, files}, SharedReach::changesData, true, {unknown, files, data}},
        {"off of a case not there changes nothing", {unknown, files}, SharedReach::apiKey, false, {unknown, files}},
        {"look-alike texts are kept", {QStringLiteral("API-KEY"), api}, SharedReach::apiKey, false,
         {QStringLiteral("API-KEY")}},
    };
    for (const Row &row : rows) {
        ProjectRecord r = record();
        r.reach = row.before;
        // Starts from false so that the true below has to come from setReach(), including in the
        // row where the list stays the same.
        r.reachEdited = false;
        r.setReach(row.reach, row.on);
        EXPECT_EQ(r.reach, row.after) << row.name;
        EXPECT_EQ(r.reachEdited, true) << row.name;
    }
}

// ---- Editor validation ----

const QString kAddName = QStringLiteral("Add a name.");
// Also expected when the path exists but names a file, since a project folder has to be a folder.
const QString kNoProjectFolder = QStringLiteral("The project folder doesn't exist.");
// Expected for an empty path with the kinds command, file, folder and none. A web address may
// leave the folder empty.
const QString kChooseProjectFolder = QStringLiteral("Choose the project folder.");
const QString kChooseScript = QStringLiteral("Choose the start script.");
// The extension is checked before existence, so a missing "gone.sh" gives this message and not the
// one for a missing script.
const QString kNotCommandFile = QStringLiteral("Start scripts must be .command files.");
const QString kNoScript = QStringLiteral("The start script doesn't exist.");
const QString kChooseFile = QStringLiteral("Choose the file to open.");
const QString kNoFile = QStringLiteral("The file to open doesn't exist.");
// One message covers an empty address, another scheme and a missing host.
const QString kWebAddress = QStringLiteral("Web addresses need to start with http:// or https://.");
const QString kChooseFolder = QStringLiteral("Choose the folder to open.");
const QString kNoFolder = QStringLiteral("The folder to open doesn't exist.");
// The session check does not depend on the launch kind, so this message can follow any of the
// others.
const QString kSessionID = QStringLiteral("The session ID must be a valid UUID, or set Source session to Not linked.");

// Expects the name as it stands after trimming, in typographic quotes and with its own letter
// case, not the spelling of the record it clashes with.
QString alreadyCalled(const char *name)
{
    return QStringLiteral("Another imlet is already called \u201c%1\u201d.").arg(QString::fromUtf8(name));
}

const char *const kValidUuid = "0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A";

// One validation case: the record's fields as typed, the names already taken, and the messages
// expected back.
struct ProblemRow {
    const char *name;
    const char *recordName;
    const char *projectPath; // "{home}" stands for the home folder
    LaunchKind kind;
    const char *target;
    // No value leaves the record without a legacy session. An empty text is different: it makes a
    // session whose ID is empty, and that is an error.
    std::optional<const char *> sessionID;
    // Passed to problems() exactly as written, including spaces and line breaks, so the rows can
    // show what is trimmed from them.
    QStringList otherNames;
    // The complete list in order; an empty list means the record is valid. An extra message fails
    // the case just like a missing one.
    QStringList messages;
};

void PrintTo(const ProblemRow &row, std::ostream *os)
{
    *os << row.name;
}

// A home with a project folder holding every kind of launch target; the
// current folder is the home, so relative paths have a place to resolve.
class ProjectRecordProblems : public Sandbox, public ::testing::WithParamInterface<ProblemRow>
{
protected:
    void SetUp() override
    {
        // Has to come first, since path(), writeFile() and home() below work inside the sandbox it
        // sets up.
        Sandbox::SetUp();
        QDir().mkpath(path(QStringLiteral("proj/site")));
        // A folder with a script's name, for telling "has the right extension" from "is a file".
        QDir().mkpath(path(QStringLiteral("proj/folder.command")));
        writeFile(QStringLiteral("proj/Start.command"), "#!/bin/bash\necho hi\n", 0700);
        // On a file system that ignores letter case this is the same file as the one above, so the
        // two are written with the same mode and may share content.
        writeFile(QStringLiteral("proj/Start.COMMAND"), "#!/bin/bash\n", 0700);
        writeFile(QStringLiteral("proj/start.sh"), "#!/bin/bash\n", 0700);
        // A name that is nothing but a dot and a word counts as hidden and as having no extension.
        writeFile(QStringLiteral("proj/.command"), "#!/bin/bash\n", 0700);
        writeFile(QStringLiteral("proj/index.html"), "<p>hi</p>\n");
        writeFile(QStringLiteral("notes.txt"), "notes\n");
        // Creating a link does not need its target to exist. Link texts are relative to the link's
        // own folder, so "Start.command" below means proj/Start.command.
        ASSERT_EQ(::symlink("nowhere.command", QFile::encodeName(path(QStringLiteral("proj/dangling.command")))), 0);
        ASSERT_EQ(::symlink("Start.command", QFile::encodeName(path(QStringLiteral("proj/linked.command")))), 0);
        ASSERT_EQ(::symlink("site", QFile::encodeName(path(QStringLiteral("proj/site-link")))), 0);
        // The current folder belongs to the whole process, so it is saved before the change and
        // put back in TearDown.
        m_previousFolder = QDir::currentPath();
        ASSERT_TRUE(QDir::setCurrent(home()));
    }

    void TearDown() override
    {
        // Leaves the sandbox home before the base class tears it down, so that the process is not
        // left standing in a folder that may be gone.
        QDir::setCurrent(m_previousFolder);
        Sandbox::TearDown();
    }

    // Fills in the {home} marker, as the real path is not known when the rows are built. A leading
    // tilde is left alone because expanding it is the job of problems().
    QString resolved(const char *text) const
    {
        return QString::fromUtf8(text).replace(QStringLiteral("{home}"), home());
    }

private:
    QString m_previousFolder;
};

TEST_P(ProjectRecordProblems, Messages)
{
    const ProblemRow &row = GetParam();
    ProjectRecord r = record(row.kind, resolved(row.target));
    r.name = QString::fromUtf8(row.recordName);
    r.projectPath = resolved(row.projectPath);
    // The provider is fixed to claude; just the ID's form is under test.
    if (row.sessionID)
        r.session = legacy(SessionProvider::claude, QString::fromUtf8(*row.sessionID));
    EXPECT_EQ(r.problems(row.otherNames), row.messages);
}

// Rows that pass their other checks: a named command imlet in an existing
// folder with an existing start script.
ProblemRow named(const char *name, const char *recordName, QStringList others, QStringList messages)
{
    // Folder, script and session are valid here, so a message can come just from the name or from
    // its clash with the other names.
    return {name, recordName, "~/proj", LaunchKind::command, "~/proj/Start.command", std::nullopt, others, messages};
}

// Leaves kind and target open because whether an empty project folder is allowed depends on the
// kind. The web address rows use it too, with an empty folder.
ProblemRow folderRow(const char *name, const char *projectPath, LaunchKind kind, const char *target,
                     QStringList messages)
{
    return {name, "Notes", projectPath, kind, target, std::nullopt, {}, messages};
}

// Name and project folder are valid, which leaves the launch target as the one possible source of
// messages.
ProblemRow targetRow(const char *name, LaunchKind kind, const char *target, QStringList messages)
{
    return {name, "Notes", "~/proj", kind, target, std::nullopt, {}, messages};
}

// Uses the kind none, which needs no target, so that just the session ID can cause a message.
ProblemRow sessionRow(const char *name, const char *sessionID, QStringList messages)
{
    return {name, "Notes", "~/proj", LaunchKind::none, "", sessionID, {}, messages};
}

// The record's own name loses spaces and line breaks at its ends, but the other names lose spaces
// and tabs only: "\nNotes\n" clashes with "Notes", while "Notes\n" in the list does not clash with
// "notes". Letter case is folded fully, so "Straße" matches "STRASSE", and composed and combining
// accents count as the same. An accent itself still matters: "Cafe" and "Café" may coexist.
// Several clashes give one message.
INSTANTIATE_TEST_SUITE_P(
    Name, ProjectRecordProblems,
    ::testing::Values(
        named("valid_record", "Notes", {QStringLiteral("Todo")}, {}),
        named("empty_name", "", {}, {kAddName}),
        named("name_of_only_spaces", "    ", {}, {kAddName}),
        named("name_of_line_breaks_and_tabs", "\n\t \r\n", {}, {kAddName}),
        named("duplicate_with_spaces_around_gives_trimmed_name", "  notes  ",
              {QStringLiteral("Todo"), QStringLiteral("Notes")}, {alreadyCalled("notes")}),
        named("duplicate_ignores_letter_case", "NOTES", {QStringLiteral("notes")}, {alreadyCalled("NOTES")}),
        named("other_name_loses_spaces_and_tabs", "Notes", {QStringLiteral(" \tNotes\t ")}, {alreadyCalled("Notes")}),
        named("other_name_loses_no_break_spaces", "Notes", {QStringLiteral("\u00a0Notes\u3000")},
              {alreadyCalled("Notes")}),
        named("other_name_keeps_its_line_break", "notes", {QStringLiteral("Notes\n")}, {}),
        named("other_name_keeps_its_carriage_return", "notes", {QStringLiteral("\rNotes")}, {}),
        named("name_loses_line_breaks_before_comparing", "\nNotes\n", {QStringLiteral("Notes")},
              {alreadyCalled("Notes")}),
        named("sharp_s_matches_SS", "Stra\u00dfe", {QStringLiteral("STRASSE")}, {alreadyCalled("Stra\u00dfe")}),
        named("capital_sharp_s_matches_ss", "STRA\u1e9eE", {QStringLiteral("strasse")},
              {alreadyCalled("STRA\u1e9eE")}),
        named("accented_letters_ignore_case", "\u00c9t\u00e9", {QStringLiteral("\u00e9T\u00c9")},
              {alreadyCalled("\u00c9t\u00e9")}),
        named("canonically_equal_spellings_match", "Caf\u00e9", {QStringLiteral("cafe\u0301")},
              {alreadyCalled("Caf\u00e9")}),
        named("accent_is_not_case", "Cafe", {QStringLiteral("Caf\u00e9")}, {}),
        named("different_name", "Notes 2", {QStringLiteral("Notes")}, {}),
        named("one_message_for_several_equal_names", "Notes", {QStringLiteral("notes"), QStringLiteral("NOTES")},
              {alreadyCalled("Notes")}),
        named("no_other_names", "Notes", {}, {}),
        named("empty_other_name_matches_nothing", "Notes", {QString()}, {})),
    [](const auto &info) { return std::string(info.param.name); });

// The path is trimmed first and its tilde expanded second; the other way round, " \t~/proj" would
// keep its tilde. A tilde counts at the start only, and one with an unknown user stays as text, so
// both paths name nothing. Links to folders pass. For a web address an empty folder is fine, but a
// folder that is given must exist.
INSTANTIATE_TEST_SUITE_P(
    ProjectFolder, ProjectRecordProblems,
    ::testing::Values(
        folderRow("tilde_folder", "~/proj", LaunchKind::none, "", {}),
        folderRow("absolute_folder", "{home}/proj", LaunchKind::none, "", {}),
        folderRow("home_itself", "~", LaunchKind::none, "", {}),
        folderRow("trimmed_before_expanding", " \t~/proj \n", LaunchKind::none, "", {}),
        folderRow("symbolic_link_to_a_folder", "~/proj/site-link", LaunchKind::none, "", {}),
        folderRow("relative_to_the_current_folder", "proj", LaunchKind::none, "", {}),
        folderRow("missing_folder", "~/nowhere", LaunchKind::none, "", {kNoProjectFolder}),
        folderRow("file_is_no_folder", "~/notes.txt", LaunchKind::none, "", {kNoProjectFolder}),
        folderRow("tilde_not_at_the_start_is_not_expanded", "{home}/~/proj", LaunchKind::none, "", {kNoProjectFolder}),
        folderRow("unknown_user_stays_unexpanded", "~no-such-user-imlet/proj", LaunchKind::none, "",
                  {kNoProjectFolder}),
        folderRow("empty_folder_for_a_command", "", LaunchKind::command, "~/proj/Start.command",
                  {kChooseProjectFolder}),
        folderRow("empty_folder_for_a_file", "", LaunchKind::file, "~/proj/index.html", {kChooseProjectFolder}),
        folderRow("spaces_only_folder_for_a_folder", "   ", LaunchKind::folder, "~/proj", {kChooseProjectFolder}),
        folderRow("empty_folder_for_no_action", "", LaunchKind::none, "", {kChooseProjectFolder}),
        folderRow("web_address_needs_no_folder", "", LaunchKind::url, "http://localhost:3000/", {}),
        folderRow("web_address_with_a_missing_folder", "~/nowhere", LaunchKind::url, "http://localhost:3000/",
                  {kNoProjectFolder})),
    [](const auto &info) { return std::string(info.param.name); });

// The checks run in the order empty, extension, existence, and the first to fail gives the
// message. The extension is taken from the last path component: "folder.command/run" has none,
// while "Start.command/" passes and then fails because a file cannot be opened as a folder.
// Relative targets start at the current folder, here the home, not at the project folder. So
// "Start.command" is missing and "proj/Start.command" is found.
INSTANTIATE_TEST_SUITE_P(
    StartScript, ProjectRecordProblems,
    ::testing::Values(
        targetRow("existing_script", LaunchKind::command, "~/proj/Start.command", {}),
        targetRow("absolute_path", LaunchKind::command, "{home}/proj/Start.command", {}),
        targetRow("capital_extension_passes", LaunchKind::command, "~/proj/Start.COMMAND", {}),
        targetRow("trimmed_target", LaunchKind::command, "  ~/proj/Start.command \n", {}),
        targetRow("symbolic_link_to_a_script", LaunchKind::command, "~/proj/linked.command", {}),
        targetRow("empty_target", LaunchKind::command, "", {kChooseScript}),
        targetRow("target_of_only_spaces", LaunchKind::command, " \t ", {kChooseScript}),
        targetRow("existing_sh_script", LaunchKind::command, "~/proj/start.sh", {kNotCommandFile}),
        targetRow("missing_sh_script", LaunchKind::command, "~/proj/gone.sh", {kNotCommandFile}),
        targetRow("no_extension", LaunchKind::command, "~/proj/Start", {kNotCommandFile}),
        targetRow("command_is_not_the_last_extension", LaunchKind::command, "~/proj/Start.command.txt",
                  {kNotCommandFile}),
        targetRow("longer_extension", LaunchKind::command, "~/proj/Start.commands", {kNotCommandFile}),
        targetRow("hidden_name_has_no_extension", LaunchKind::command, "~/proj/.command", {kNotCommandFile}),
        targetRow("extension_of_a_folder_in_the_path_does_not_count", LaunchKind::command,
                  "~/proj/folder.command/run", {kNotCommandFile}),
        targetRow("missing_script", LaunchKind::command, "~/proj/Gone.command", {kNoScript}),
        targetRow("folder_named_like_a_script", LaunchKind::command, "~/proj/folder.command", {kNoScript}),
        targetRow("dangling_symbolic_link", LaunchKind::command, "~/proj/dangling.command", {kNoScript}),
        targetRow("trailing_slash_keeps_the_extension", LaunchKind::command, "~/proj/Start.command/", {kNoScript}),
        targetRow("relative_target_is_not_joined_to_the_project_folder", LaunchKind::command, "Start.command",
                  {kNoScript}),
        targetRow("relative_target_resolves_in_the_current_folder", LaunchKind::command, "proj/Start.command", {})),
    [](const auto &info) { return std::string(info.param.name); });

// The type must fit as well as the name: a folder given for a file, or a file given for a folder,
// gets the same message as a missing one. Links are followed, so a dangling one counts as missing.
// With no launch action the target is not looked at, even if it names nothing.
INSTANTIATE_TEST_SUITE_P(
    FileAndFolder, ProjectRecordProblems,
    ::testing::Values(
        targetRow("existing_file", LaunchKind::file, "~/proj/index.html", {}),
        targetRow("file_with_spaces_around", LaunchKind::file, " ~/proj/index.html\t", {}),
        targetRow("empty_file", LaunchKind::file, "", {kChooseFile}),
        targetRow("missing_file", LaunchKind::file, "~/proj/gone.html", {kNoFile}),
        targetRow("file_target_naming_a_folder", LaunchKind::file, "~/proj/site", {kNoFile}),
        targetRow("file_behind_a_dangling_link", LaunchKind::file, "~/proj/dangling.command", {kNoFile}),
        targetRow("existing_folder", LaunchKind::folder, "~/proj/site", {}),
        targetRow("home_as_folder", LaunchKind::folder, "~", {}),
        targetRow("empty_folder", LaunchKind::folder, "", {kChooseFolder}),
        targetRow("missing_folder", LaunchKind::folder, "~/proj/gone", {kNoFolder}),
        targetRow("folder_target_naming_a_file", LaunchKind::folder, "~/proj/index.html", {kNoFolder}),
        targetRow("no_action_ignores_an_empty_target", LaunchKind::none, "", {}),
        targetRow("no_action_ignores_any_target", LaunchKind::none, "~/proj/gone", {})),
    [](const auto &info) { return std::string(info.param.name); });

// An address needs the scheme http or https, in any letter case, and a host. "localhost:3000"
// fails because the text before the colon reads as the scheme, and "http:example.com" because
// without the slashes the name is a path. The project folder stays empty in these rows, which a
// web address allows, so the message can come from the address alone.
INSTANTIATE_TEST_SUITE_P(
    WebAddress, ProjectRecordProblems,
    ::testing::Values(
        folderRow("localhost_with_port", "", LaunchKind::url, "http://localhost:3000/", {}),
        folderRow("address_in_capitals", "", LaunchKind::url, "HTTP://LOCALHOST:3000/", {}),
        folderRow("https_with_path_query_and_fragment", "", LaunchKind::url, "https://example.com/a/b?c=d#e", {}),
        folderRow("mixed_case_scheme", "", LaunchKind::url, "HtTpS://example.com", {}),
        folderRow("ipv6_host", "", LaunchKind::url, "http://[::1]:8080/", {}),
        folderRow("trimmed_address", "", LaunchKind::url, " \thttp://localhost:3000/\n", {}),
        folderRow("no_scheme_reads_localhost_as_scheme", "", LaunchKind::url, "localhost:3000", {kWebAddress}),
        folderRow("host_without_scheme", "", LaunchKind::url, "example.com", {kWebAddress}),
        folderRow("scheme_without_host", "", LaunchKind::url, "https://", {kWebAddress}),
        folderRow("scheme_and_path_without_host", "", LaunchKind::url, "http:example.com", {kWebAddress}),
        folderRow("other_scheme", "", LaunchKind::url, "ftp://example.com/", {kWebAddress}),
        folderRow("file_scheme", "", LaunchKind::url, "file:///etc/hosts", {kWebAddress}),
        folderRow("space_in_host", "", LaunchKind::url, "http://local host/", {kWebAddress}),
        folderRow("empty_address", "", LaunchKind::url, "", {kWebAddress}),
        folderRow("address_of_only_spaces", "", LaunchKind::url, "   ", {kWebAddress})),
    [](const auto &info) { return std::string(info.param.name); });

// The ID must have the plain hyphenated form, in either letter case and with nothing around it.
// Parsing with QUuid::fromString() alone would not be enough, as it also accepts braces. Unlike
// names and paths, the ID is not trimmed, so spaces around it make it invalid.
INSTANTIATE_TEST_SUITE_P(
    LegacySession, ProjectRecordProblems,
    ::testing::Values(sessionRow("upper_case_uuid", kValidUuid, {}),
                      sessionRow("lower_case_uuid", "0b6f9a52-8d1c-4a33-9e27-5c4f1d2e3b4a", {}),
                      sessionRow("not_a_uuid", "my-session", {kSessionID}),
                      sessionRow("empty_session_id", "", {kSessionID}),
                      sessionRow("uuid_with_spaces_is_not_trimmed", " 0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A ",
                                 {kSessionID}),
                      sessionRow("uuid_in_braces", "{0B6F9A52-8D1C-4A33-9E27-5C4F1D2E3B4A}", {kSessionID}),
                      sessionRow("uuid_without_hyphens", "0B6F9A528D1C4A339E275C4F1D2E3B4A", {kSessionID})),
    [](const auto &info) { return std::string(info.param.name); });

// Messages come in a fixed order: name, project folder, launch target, session ID. A failed check
// does not stop the later ones, so the first row collects four messages in one call. In the last
// row the empty folder adds nothing because the kind is a web address, which leaves two.
INSTANTIATE_TEST_SUITE_P(
    Order, ProjectRecordProblems,
    ::testing::Values(
        ProblemRow{"all_four_in_order", "  ", "~/nowhere", LaunchKind::command, "~/proj/start.sh", "nope",
                   {}, {kAddName, kNoProjectFolder, kNotCommandFile, kSessionID}},
        ProblemRow{"duplicate_then_choose_folder_then_target", "Notes", "", LaunchKind::file, "",
                   std::nullopt, {QStringLiteral("notes")}, {alreadyCalled("Notes"), kChooseProjectFolder, kChooseFile}},
        ProblemRow{"web_address_with_bad_session", "Docs", "", LaunchKind::url, "localhost:3000", "x", {},
                   {kWebAddress, kSessionID}}),
    [](const auto &info) { return std::string(info.param.name); });

}
