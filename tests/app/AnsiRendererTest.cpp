/*
 * Checks how program output with terminal escape sequences becomes runs of text with a colour and
 * a weight. Each call takes a style and leaves it changed, so output can arrive in pieces and go
 * on in the same colour. Further tests cover the helpers that find an unfinished sequence at the
 * end of a piece, count what is visible and move a cut out of a sequence. Output without sequences
 * has its own renderer, which colours whole lines by what they say.
 */
#include "AnsiRenderer.h"

#include "support/SameColour.h"

#include <QString>

#include <gtest/gtest.h>

namespace {

using AnsiRenderer::AnsiStyle;
using AnsiRenderer::OutputRun;

// The escape character as a QString, so that joining it to plain literals with + gives a QString.
// Two bare literals could not be added.
const QString E = QStringLiteral("\x1b");

// A colour given as bytes, the way a person reads a table of them.
QColor bytes(int red, int green, int blue, double alpha = 1.0)
{
    QColor colour(red, green, blue);
    colour.setAlphaF(float(alpha));
    return colour;
}

QColor level(double grey)
{
    return QColor::fromRgbF(float(grey), float(grey), float(grey));
}

// One run the renderer should give. A new run is expected where colour or weight changes, not at
// line ends.
struct Expected {
    QString text;
    bool bold;
    QColor colour;
};

struct Row {
    const char *what;
    QString input;
    QList<Expected> runs;
};

// The expected colours are written out here instead of being taken from the renderer, so a change
// to its palette shows up as a failure.
const QColor plain = level(0.88);
const QColor red = QColor::fromRgbF(1.0f, 0.42f, 0.42f);
const QColor green = QColor::fromRgbF(0.37f, 0.82f, 0.41f);

// Works on a copy and sets the opacity to 0.6 whatever it was before; the colour itself stays.
QColor dimmed(QColor colour)
{
    colour.setAlphaF(0.6f);
    return colour;
}

TEST(AnsiRenderer, ColourSequences)
{
    // For 196, taking off 16 leaves 180, five times 36, so red is at its top level. For 67 it
    // leaves 51, which is 1, 2 and 3 in base six and gives 95, 135 and 175. Greys are 8 plus 10
    // for each step from 232, so 244 gives 128. The same sum at 258 would give 268 and is held at
    // 255. In the short form 38;2;1;2 the 38 is passed over and 2, 1, 2 are read as dim, bold,
    // dim.
    const Row rows[] = {
        {"text without sequences is one plain run", "hello\nworld", {{"hello\nworld", false, plain}}},
        {"a base colour then a reset", E + "[31mred " + E + "[0mplain", {{"red ", false, red}, {"plain", false, plain}}},
        {"an empty parameter list resets", E + "[31mred " + E + "[mplain", {{"red ", false, red}, {"plain", false, plain}}},
        {"an empty middle parameter counts as a reset", E + "[1;;31mx", {{"x", false, red}}},
        {"22 clears bold and dim together", E + "[1;2mA" + E + "[22mB", {{"A", true, dimmed(plain)}, {"B", false, plain}}},
        {"39 clears only the colour", E + "[1;31mA" + E + "[39mB", {{"A", true, red}, {"B", true, plain}}},
        {"256-colour red from the cube", E + "[38;5;196mx", {{"x", false, bytes(255, 0, 0)}}},
        {"256-colour grey", E + "[38;5;244mx", {{"x", false, bytes(128, 128, 128)}}},
        {"256-colour bright red is red blended towards white", E + "[38;5;9mx",
         {{"x", false, QColor::fromRgbF(1.0f, 0.65f * 0.42f + 0.35f, 0.65f * 0.42f + 0.35f)}}},
        {"the first and last grey", E + "[38;5;232ma" + E + "[38;5;255mb",
         {{"a", false, bytes(8, 8, 8)}, {"b", false, bytes(238, 238, 238)}}},
        {"the cube's middle levels", E + "[38;5;67mx", {{"x", false, bytes(95, 135, 175)}}},
        {"24-bit colour", E + "[38;2;10;20;30mx", {{"x", false, bytes(10, 20, 30)}}},
        {"24-bit components beyond the screen's range are clamped", E + "[38;2;999;-5;128mx",
         {{"x", false, bytes(255, 0, 128)}}},
        {"38;5 without an index skips both codes", E + "[31m" + E + "[38;5mx", {{"x", false, red}}},
        {"a short 2-form is read as codes: dim, bold, dim", E + "[38;2;1;2mx", {{"x", true, dimmed(plain)}}},
        {"bright colours 90-97", E + "[92mx",
         {{"x", false, QColor::fromRgbF(0.65f * 0.37f + 0.35f, 0.65f * 0.82f + 0.35f, 0.65f * 0.41f + 0.35f)}}},
        {"an unterminated sequence at the end is dropped", "abc" + E + "[31", {{"abc", false, plain}}},
        {"a lone ESC [ at the end is dropped", "abc" + E + "[", {{"abc", false, plain}}},
        {"a lone ESC stays as a character", "abc" + E, {{"abc" + E, false, plain}}},
        {"an unreadable parameter counts as a reset", E + "[32mA" + E + "[?25mB" + E + "[31mC" + E + "[xyzmD",
         {{"A", false, green}, {"B", false, plain}, {"C", false, red}, {"D", false, plain}}},
        {"backgrounds, underline and reverse change nothing", E + "[32;41;4;7;104mx", {{"x", false, green}}},
        {"a 256-colour background does not turn the text bold", E + "[48;5;1mx", {{"x", false, plain}}},
        {"a 24-bit background is skipped whole", E + "[48;2;1;2;3mx", {{"x", false, plain}}},
        {"the largest index is white, without overflow", E + "[38;5;9223372036854775807mx",
         {{"x", false, bytes(255, 255, 255)}}},
        {"the smallest index is black, without overflow", E + "[38;5;-9223372036854775808mx",
         {{"x", false, bytes(0, 0, 0)}}},
        {"an index beyond 64 bits reads as 0", E + "[38;5;99999999999999999999mx", {{"x", false, level(0.45)}}},
        {"the index just past white is white too", E + "[38;5;258mx", {{"x", false, bytes(255, 255, 255)}}},
        {"negative indices are black", E + "[38;5;-1mx", {{"x", false, bytes(0, 0, 0)}}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // A fresh style for each row, or the colour left by one sequence would leak into the next.
        AnsiStyle style;
        const QList<OutputRun> runs = AnsiRenderer::renderANSI(row.input, style);
        // Must stop the test when the counts differ, as the loop below uses one index for both
        // lists.
        ASSERT_EQ(runs.size(), row.runs.size());
        for (qsizetype i = 0; i < runs.size(); ++i) {
            EXPECT_EQ(runs[i].text, row.runs[i].text) << i;
            EXPECT_EQ(runs[i].bold, row.runs[i].bold) << i;
            EXPECT_TRUE(sameColour(runs[i].color, row.runs[i].colour)) << i;
            // Opacity is checked by itself, since it is what sets dim text apart from plain: 0.6
            // against 1. The tolerance allows for rounding when it is stored.
            EXPECT_NEAR(runs[i].color.alphaF(), row.runs[i].colour.alphaF(), 0.01) << i;
        }
    }
}

// The state left by one piece is where the next begins.
TEST(AnsiRenderer, TheStyleCarriesIntoTheNextPiece)
{
    AnsiStyle style;
    // The text ends without a reset, so bold and green stay in the style. The runs themselves are
    // not needed here.
    AnsiRenderer::renderANSI(E + "[1;32mbuilding", style);
    EXPECT_TRUE(style.bold);
    const QList<OutputRun> next = AnsiRenderer::renderANSI(QStringLiteral(" done"), style);
    ASSERT_EQ(next.size(), 1);
    EXPECT_TRUE(next[0].bold);
    EXPECT_TRUE(sameColour(next[0].color, green));
}

// These helpers work on positions in the raw text, where a sequence takes up characters that are
// never seen. They matter when output is cut at an arbitrary place.
TEST(AnsiRenderer, WhereSequencesStillOpenAndWhatIsVisible)
{
    struct Case {
        const char *what;
        QString text;
        qsizetype pending;
    };
    // The pending length counts from the escape character to the end: ESC, the bracket, 3 and 1
    // make 4. A caller can hold back that many characters until the rest arrives. ESC followed by
    // a letter is no such beginning and gives 0.
    const Case cases[] = {
        {"clean text", "abc", 0},
        {"a finished sequence", "a" + E + "[31m", 0},
        {"an open sequence", "a" + E + "[31", 4},
        {"ESC [ alone", "a" + E + "[", 2},
        {"a trailing ESC may begin one", "a" + E, 1},
        {"an ESC inside text is not pending", "a" + E + "b", 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(AnsiRenderer::pendingSequenceLength(c.text), c.pending);
    }

    // By position, "ab" is at 0 and 1, the first sequence at 2 to 6, "cd" at 7 and 8, the second
    // sequence at 9 to 12 and "ef" at 13 and 14. The first 8 characters therefore show three,
    // "abc", and all 15 show six.
    const QString text = "ab" + E + "[31mcd" + E + "[0mef";
    EXPECT_EQ(AnsiRenderer::visibleLength(text, 2), 2);
    EXPECT_EQ(AnsiRenderer::visibleLength(text, 4), 2) << "a sequence cut in two shows nothing";
    EXPECT_EQ(AnsiRenderer::visibleLength(text, 7), 2);
    EXPECT_EQ(AnsiRenderer::visibleLength(text, 8), 3);
    EXPECT_EQ(AnsiRenderer::visibleLength(text, text.size()), 6);
    EXPECT_EQ(AnsiRenderer::boundaryFrom(text, 4), 7) << "past the cut sequence's m";
    EXPECT_EQ(AnsiRenderer::boundaryFrom(text, 8), 8);
    // Without a closing m there is no clean place to go on from, so the answer is the end of the
    // text, here 6.
    EXPECT_EQ(AnsiRenderer::boundaryFrom("ab" + E + "[31", 3), 6) << "an open sequence never reads cleanly";
}

// Five lines give four runs, because the last two are both plain and join into one. The line
// breaks stay with the text before them, so putting the runs together gives the input back.
TEST(AnsiRenderer, CleanOutputIsColouredByLine)
{
    const QList<OutputRun> runs =
        AnsiRenderer::renderClean(QStringLiteral("ready\nError: no such file\nwarning: slow\n0 errors\nlast"));
    ASSERT_EQ(runs.size(), 4);
    EXPECT_EQ(runs[0].text, "ready\n");
    EXPECT_TRUE(sameColour(runs[0].color, plain));
    EXPECT_EQ(runs[1].text, "Error: no such file\n");
    EXPECT_TRUE(sameColour(runs[1].color, QColor::fromRgbF(1.0f, 0.45f, 0.42f)));
    EXPECT_EQ(runs[2].text, "warning: slow\n");
    EXPECT_TRUE(sameColour(runs[2].color, QColor::fromRgbF(0.96f, 0.77f, 0.32f)));
    // The word "errors" alone must not colour the line, or every successful build summary would
    // look like a failure.
    EXPECT_EQ(runs[3].text, "0 errors\nlast") << "a summary of no errors is no error line";
    EXPECT_TRUE(sameColour(runs[3].color, plain));
}

}
