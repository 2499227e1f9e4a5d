/*
 * Tests the parser of a short text command made of a word, one space and a UUID. Each row gives a
 * text and the word expected from it, or none where parse must refuse. The accepted rows share one
 * id, so the parsed id is compared with it whatever letter case the text used.
 */
#include "CLICommand.h"
#include "UuidText.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(CLICommandTest, TakesExactlyAWordOneSpaceAndAnId)
{
    const QUuid id = QUuid::createUuid();
    const QString upper = uuidText(id);
    const QString lower = upper.toLower();
    struct Row {
        const char *what;
        QString text;
        std::optional<QString> word; // none: the text is refused
    };
    // Only spaces before the word are skipped. A second space after the word, or one after the id,
    // makes the text invalid.
    const Row rows[] = {
        {"the helper's form", "start " + upper, "start"},
        {"an id in lower case", "stop " + lower, "stop"},
        {"spaces before the word", "   restart " + upper, "restart"},
        {"the word is kept in its letter case", "Start " + upper, "Start"},
        {"two spaces between word and id", "start  " + upper, std::nullopt},
        {"a trailing space", "start " + upper + " ", std::nullopt},
        {"text after the id", "start " + upper + " now", std::nullopt},
        {"a tab is no separator", "start\t" + upper, std::nullopt},
        {"nothing after the space", "start ", std::nullopt},
        {"a word alone", "start", std::nullopt},
        {"only spaces", "   ", std::nullopt},
        {"empty", "", std::nullopt},
        {"an id in braces", "start {" + upper + "}", std::nullopt},
        {"an id without hyphens", "start " + QString(upper).remove('-'), std::nullopt},
    };
    for (const Row &row : rows) {
        const std::optional<CLICommand> command = CLICommand::parse(row.text);
        // Ends the test at the first mismatch, so row.word surely holds a value wherever command
        // does.
        ASSERT_EQ(command.has_value(), row.word.has_value()) << row.what;
        if (command) {
            EXPECT_EQ(command->word, *row.word) << row.what;
            EXPECT_EQ(command->id, id) << row.what;
        }
    }
}

}
