/*
 * Looks up project records by a typed text through ImletLookup::find and checks the outcome, the
 * record found and the wording of errorLine. The records come from record(), and a test compares
 * ids through uuidText, so letter case in the typed text never reaches the comparison. The last
 * two tests give errorLine the same text that find was given, because the message quotes it back.
 */
#include "ImletLookup.h"

#include "UuidText.h"

#include <gtest/gtest.h>

namespace {

// The id must be valid UUID text, since the result of parseUuid is dereferenced directly.
ProjectRecord record(const char *id, const char *name)
{
    ProjectRecord r;
    r.id = *parseUuid(QString::fromLatin1(id));
    r.name = QString::fromUtf8(name);
    return r;
}

// The ids are in upper case because the tests compare them, as they stand, with what uuidText
// returns.
const char *const kTally = "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60";
const char *const kTallyTwo = "11111111-2222-4333-8444-555555555555";
const char *const kNotes = "AAAAAAAA-BBBB-4CCC-8DDD-EEEEEEEEEEEE";
// A record whose name is another record's id.
const char *const kOdd = "99999999-8888-4777-8666-555555555555";

}

TEST(ImletLookupTest, FindsByIdThenByNameIgnoringCase)
{
    const QList<ProjectRecord> records{
        record(kTally, "Tally"),
        record(kNotes, "notes"),
        record(kOdd, kNotes),
        record(kTallyTwo, "tally server"),
    };
    struct Row {
        const char *name;
        const char *text;
        const char *found; // the id found; nullptr: none
    };
    // In the third row kNotes matches two records: it is the id of "notes" and also the name of
    // the record kOdd. The row passes only if the first of these is returned.
    const Row rows[] = {
        {"exact id", kTally, kTally},
        {"id in lower case", "3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60", kTally},
        {"an id wins over a name that spells it", kNotes, kNotes},
        {"name in other letter case", "TALLY", kTally},
        {"name with spaces", "Tally Server", kTallyTwo},
        {"part of a name is no match", "tall", nullptr},
        {"name with a trailing space is no match", "notes ", nullptr},
        {"id of no imlet", "00000000-0000-4000-8000-000000000000", nullptr},
        {"empty text", "", nullptr},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const ImletLookup lookup = ImletLookup::find(records, QString::fromUtf8(row.text));
        if (row.found) {
            EXPECT_EQ(lookup.outcome, ImletLookup::Outcome::found);
            // A missing record ends the whole test here, before the next line would dereference
            // it, so later rows do not run.
            ASSERT_TRUE(lookup.record);
            EXPECT_EQ(uuidText(lookup.record->id), QString::fromLatin1(row.found));
        } else {
            EXPECT_EQ(lookup.outcome, ImletLookup::Outcome::unknown);
            EXPECT_FALSE(lookup.record);
        }
    }
}

TEST(ImletLookupTest, ANameOfSeveralImletsPicksNoneAndListsThem)
{
    // "Tally" and "tally" differ in letter case alone, so "TALLY" fits both and equals neither.
    const QList<ProjectRecord> records{record(kTally, "Tally"), record(kNotes, "notes"), record(kTallyTwo, "tally")};
    const ImletLookup lookup = ImletLookup::find(records, QStringLiteral("TALLY"));
    EXPECT_EQ(lookup.outcome, ImletLookup::Outcome::ambiguous);
    EXPECT_FALSE(lookup.record);
    EXPECT_EQ(lookup.errorLine(QStringLiteral("TALLY")),
              QStringLiteral("\"TALLY\" names 2 imlets: Tally (%1), tally (%2). Give the id instead.")
                  .arg(QLatin1String(kTally), QLatin1String(kTallyTwo)));

    // Written exactly as one of them, the name is that one's.
    for (const auto &[text, id] : {std::pair{"tally", kTallyTwo}, std::pair{"Tally", kTally}}) {
        // An exact spelling breaks the tie: "tally" equals the third record's name letter for
        // letter, although "Tally" also fits when case is ignored.
        const ImletLookup exact = ImletLookup::find(records, QString::fromLatin1(text));
        ASSERT_EQ(exact.outcome, ImletLookup::Outcome::found) << text;
        EXPECT_EQ(uuidText(exact.record->id), QLatin1String(id)) << text;
    }
}

TEST(ImletLookupTest, AnUnknownNameSuggestsNamesThatContainIt)
{
    const QList<ProjectRecord> records{record(kTally, "Tally"), record(kNotes, "notes"),
                                       record(kTallyTwo, "tally server")};
    // A part of a name still finds nothing, but it feeds the suggestions: "tall" occurs in "Tally"
    // and "tally server" and not in "notes", so two of the three records are offered.
    EXPECT_EQ(ImletLookup::find(records, QStringLiteral("tall")).errorLine(QStringLiteral("tall")),
              QStringLiteral("no imlet is named \"tall\" or has that id. Did you mean Tally (%1), tally server (%2)?")
                  .arg(QLatin1String(kTally), QLatin1String(kTallyTwo)));
    // With no name to suggest, the line ends with the command that lists the imlets.
    EXPECT_EQ(ImletLookup::find(records, QStringLiteral("nosuch")).errorLine(QStringLiteral("nosuch")),
              QStringLiteral("no imlet is named \"nosuch\" or has that id. \"imlet list\" shows them all."));
}
