/*
 * Checks a pair of functions that turn a QUuid into text and back. uuidText() must give exactly
 * one spelling, while parseUuid() accepts any letter case of that same 36-character layout and
 * answers nullopt for the other rows of the table. A last test joins the two, so that a change to
 * one side that the other cannot read fails here.
 */
#include "UuidText.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

// Built by Qt's own parser, so the expected values do not come from parseUuid(), which rejects
// this braced spelling.
const QUuid kSample = QUuid::fromString(QStringLiteral("{6f1a2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b}"));

TEST(UuidText, WritesTheUpperCaseFormWithHyphensAndNoBraces)
{
    EXPECT_EQ(uuidText(kSample), QStringLiteral("6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B"));
    EXPECT_EQ(uuidText(QUuid()), QStringLiteral("00000000-0000-0000-0000-000000000000"));
}

struct ParseRow {
    const char *name;
    const char *text;
    std::optional<QUuid> id;
};

void PrintTo(const ParseRow &row, std::ostream *os)
{
    *os << row.name;
}

class UuidParse : public ::testing::TestWithParam<ParseRow>
{
};

TEST_P(UuidParse, ReadsOnlyTheHyphenatedThirtySixCharacterForm)
{
    const auto parsed = parseUuid(QString::fromUtf8(GetParam().text));
    // Both sides must agree on whether there is a value before either optional is dereferenced
    // below.
    ASSERT_EQ(parsed.has_value(), GetParam().id.has_value());
    if (parsed) {
        EXPECT_EQ(*parsed, *GetParam().id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    UuidText, UuidParse,
    ::testing::Values(
        ParseRow{"upper_case", "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B", kSample},
        ParseRow{"lower_case", "6f1a2b3c-4d5e-4f60-8a7b-9c0d1e2f3a4b", kSample},
        ParseRow{"mixed_case", "6f1A2b3C-4d5E-4f60-8A7b-9c0D1e2F3a4B", kSample},
        ParseRow{"all_zero", "00000000-0000-0000-0000-000000000000", QUuid()},
        ParseRow{"braces", "{6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B}", std::nullopt},
        ParseRow{"no_hyphens", "6F1A2B3C4D5E4F608A7B9C0D1E2F3A4B", std::nullopt},
        ParseRow{"hyphen_moved", "6F1A2B3-C4D5E-4F60-8A7B-9C0D1E2F3A4B", std::nullopt},
        ParseRow{"one_digit_short", "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4", std::nullopt},
        ParseRow{"one_digit_long", "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B0", std::nullopt},
        ParseRow{"not_hex", "6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4G", std::nullopt},
        ParseRow{"spaces_around", " 6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B ", std::nullopt},
        ParseRow{"urn_form", "urn:uuid:6F1A2B3C-4D5E-4F60-8A7B-9C0D1E2F3A4B", std::nullopt},
        ParseRow{"session_name", "my-session", std::nullopt},
        ParseRow{"empty", "", std::nullopt}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(UuidText, ParsesWhatItWrites)
{
    for (int i = 0; i < 20; ++i) {
        const QUuid id = QUuid::createUuid();
        // An optional equals a plain QUuid only when it holds a value, so a nullopt fails here
        // too.
        EXPECT_EQ(parseUuid(uuidText(id)), id);
    }
}

}
