/*
 * Checks with tables how OutputHighlight classifies a line of program output and how it picks the
 * one line that explains a failed run. The two meet in failureReason, which prefers the last line
 * that counts as an error, then the last line that is not blank, then a sentence made from the
 * exit status. The final test covers the 180-character limit on that reason.
 */
#include "OutputHighlight.h"

#include <QString>

#include <gtest/gtest.h>

#include <optional>

namespace {

TEST(OutputHighlightTest, TellsErrorAndWarningLines)
{
    struct Row {
        const char *what;
        QString line;
        bool error;
        bool warning;
    };
    // An exclusion cancels the error verdict only. "Found 10 errors" contains "0 errors" and so is
    // no error line, while "0 errors, 2 warnings" still counts as a warning. A line with both
    // kinds of word is an error and not a warning, so no row expects both marks.
    const Row rows[] = {
        {"a plain error", "Error: listen EADDRINUSE: address already in use :::3000", true, false},
        {"upper case", "FATAL ERROR: heap out of memory", true, false},
        {"a plural", "Found 3 errors.", true, false},
        {"a longer name that contains a word", "UnhandledPromiseRejection: TypeError", true, false},
        {"a Python traceback", "Traceback (most recent call last):", true, false},
        {"two words as one", "sh: 1: vite: Cannot find module", true, false},
        {"a crash", "Segmentation fault (core dumped)", true, false},
        {"a missing file", "Error: ENOENT: no such file or directory", true, false},
        {"a count of none", "Compiled with 0 errors", false, false},
        {"ten errors hold the zero of a count", "Found 10 errors", false, false},
        {"no error", "No errors found", false, false},
        {"without error", "Finished without errors", false, false},
        {"an exclusion wins over an error word", "Build failed: no error details", false, false},
        {"a warning", "Warning: React version not specified", false, true},
        {"a deprecation", "(node:123) [DEP0040] DeprecationWarning: punycode is DEPRECATED", false, true},
        {"an error and a warning word make an error line", "warning treated as error", true, false},
        {"an excluded line may still warn", "0 errors, 2 warnings", false, true},
        {"an ordinary line", "Local: http://localhost:5173/", false, false},
    };
    for (const Row &row : rows) {
        EXPECT_EQ(OutputHighlight::isError(row.line), row.error) << row.what;
        EXPECT_EQ(OutputHighlight::isWarning(row.line), row.warning) << row.what;
    }
}

TEST(OutputHighlightTest, PicksTheReasonLine)
{
    struct Row {
        const char *what;
        QString output;
        // Empty when there is no exit status at all, which gives a different sentence from any
        // number.
        std::optional<int> status;
        QString reason;
    };
    const Row rows[] = {
        {"the last error line, before trailing blank lines",
         "Error: first problem\nstarting server\nError: listen EADDRINUSE :::3000\n\n   \n\t\n", 1,
         "Error: listen EADDRINUSE :::3000"},
        {"a later error line beats an earlier one", "TypeError: x\nfailed to compile\n", 1, "failed to compile"},
        {"the last line when none is an error line", "starting\nlistening on 3000\nbye\n", 1, "bye"},
        {"an excluded line is passed over for an earlier error line",
         "Error: cannot bind\nCompiled with 0 errors\n", 1, "Error: cannot bind"},
        {"only excluded lines give the last line", "Found 10 errors\nno errors here\n", 2, "no errors here"},
        {"spaces and tabs are trimmed", "  \t Error: spaced out \t \n", 1, "Error: spaced out"},
        {"a no-break space counts as space", QString::fromUtf8("\u00a0Error: x\u00a0"), 1, "Error: x"},
        {"carriage returns break lines", "Error: early\rlast words", 1, "Error: early"},
        {"every Unicode line break breaks lines",
         QString::fromUtf8("a\u000bb\u000cc\u0085Error: d\u2028e\u2029f"), 1, "Error: d"},
        {"a silent exit gives its status", "", 3, "It exited with status 3."},
        {"only blank lines give the status", "\n \t\n\r\n", 1, "It exited with status 1."},
        {"a signal's status", "", 137, "It exited with status 137."},
        {"no status at all", "\n", std::nullopt, "It stopped unexpectedly."},
    };
    for (const Row &row : rows)
        EXPECT_EQ(OutputHighlight::failureReason(row.output, row.status), row.reason) << row.what;
}

TEST(OutputHighlightTest, CutsTheReasonAtWholeCharacters)
{
    struct Row {
        const char *what;
        QString character; // one user-perceived character
    };
    const Row rows[] = {
        {"plain letters", "x"},
        {"a letter with a combining accent", QString::fromUtf8("e\u0301")},
        {"an emoji beyond the basic plane", QString::fromUtf8("\U0001F525")},
        {"a family emoji joined by zero-width joiners",
         QString::fromUtf8("\U0001F468\u200D\U0001F469\u200D\U0001F467")},
    };
    for (const Row &row : rows) {
        // 300 characters after the 6 of "Error " go well past the limit of 180, so 174 must
        // remain, with no ellipsis added. Counting UTF-16 units would fail here: the family emoji
        // takes 8 of them, and a cut at unit 180 would fall inside one.
        const QString line = "Error " + row.character.repeated(300);
        const QString reason = OutputHighlight::failureReason(line, 1);
        EXPECT_EQ(reason, "Error " + row.character.repeated(174)) << row.what;
    }
    // 6 + 174 = 180, so the limit itself is still allowed.
    const QString exact = "Error " + QString("y").repeated(174);
    EXPECT_EQ(OutputHighlight::failureReason(exact, 1), exact) << "a line of exactly 180 stays whole";
}

} // namespace
