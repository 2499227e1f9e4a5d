/*
 * Runs the text functions of RunOutput on tables of named rows, where the name is printed when a
 * row fails. The groups cover stripping escape sequences, carriage returns that arrive in chunks,
 * and finding local addresses and choosing which one to open. Escape removal is also compared with
 * regular expressions on random text. The functions are called directly on RunOutput, so whatever
 * must last between chunks is held by the test and passed in.
 */
#include "RunOutput.h"
#include "TextBuffer.h"
#include "support/ShowText.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// Reads up to the first NUL, so a row cannot contain a NUL character.
QString esc(const char *text)
{
    return QString::fromUtf8(text);
}

// ---------------------------------------------------------------- escapes

struct EscapeRow {
    const char *name;
    const char *input;
    // The input goes through removeEscapes() once, giving two results: plain has no sequences
    // left, while coloured still holds those that set colours, unchanged.
    const char *plain;
    const char *coloured;
};

// Some literals are split, as in "\x1b" "7b", because a hex escape takes in every hex digit that
// follows it; "\x1b7b" would be read as one oversized character.
const EscapeRow kEscapeRows[] = {
    {"red text keeps its colour only in the coloured form", "\x1b[31mred\x1b[0m", "red", "\x1b[31mred\x1b[0m"},
    {"tput sgr0 leaves no ESC ( B behind", "x\x1b(B\x1b[my", "xy", "x\x1b[my"},
    {"save and restore cursor", "a\x1b" "7b\x1b" "8c", "abc", "abc"},
    {"keypad modes", "\x1b=\x1b>k", "k", "k"},
    {"modifyOtherKeys ends in m but is no colour", "\x1b[>4;2mk", "k", "k"},
    {"colon colours are colours", "\x1b[38:2:255:0:0mk", "k", "\x1b[38:2:255:0:0mk"},
    {"keyboard protocol query with <", "\x1b[<uk", "k", "k"},
    {"cursor movement and private modes", "\x1b[2K\x1b[1Gk\x1b[?25l", "k", "k"},
    {"window title ended by BEL", "\x1b]0;title\x07k", "k", "k"},
    {"hyperlink ended by ST", "\x1b]8;;http://x\x1b\\link\x1b]8;;\x1b\\", "link", "link"},
    {"ESC before a control character is text", "a\x1b\x01" "b", "a\x1b\x01" "b", "a\x1b\x01" "b"},
    {"broken CSI loses only its introducer", "\x1b[\x01x", "\x01x", "\x01x"},
    {"unterminated OSC at the end loses only ESC ]", "\x1b]title", "title", "title"},
    {"charset selection mid-line", "a\x1b(0q\x1b(Bb", "aqb", "aqb"},
};

TEST(RunOutputEscapes, RemovesWhatEcma48Allows)
{
    for (const EscapeRow &row : kEscapeRows) {
        const RunOutput::Cleaned cleaned = RunOutput::removeEscapes(esc(row.input));
        EXPECT_EQ(show(cleaned.plain), show(esc(row.plain))) << row.name;
        EXPECT_EQ(show(cleaned.coloured), show(esc(row.coloured))) << row.name;
    }
}

// The scanner is a hand-written form of these patterns; on any text the two
// must agree.
TEST(RunOutputEscapes, AgreesWithThePatternsOnRandomText)
{
    // The order of the alternatives matters. A complete CSI or OSC sequence is tried first, and
    // the last alternative also accepts a bare [ or ], since both lie between 0 and ~. An
    // unfinished sequence therefore loses only its introducer: ESC ]title without a terminator
    // becomes title.
    const QRegularExpression every(QStringLiteral("\x1B(?:\\[[0-?]*[ -/]*[@-~]|\\][^\x07\x1B]*(?:\x07|\x1B\\\\)"
                                                  "|[ -/]*[0-~])"));
    // Only digits, colons and semicolons may stand between ESC [ and m, so ESC [>4;2m is not taken
    // for a colour although it ends in m.
    const QRegularExpression colour(QStringLiteral("^\x1B\\[[0-9:;]*m$"));
    ASSERT_TRUE(every.isValid());
    // ESC, [ and ] are repeated to make sequences more frequent. The literal is split after \x07
    // so that the digits next to it are not read as part of the escape.
    const QString alphabet = QStringLiteral("\x1B\x1B\x1B[[]]\\\x07" "0123;:?<=>/ !(Bm7Ax\x01é~\x7F");
    // The fixed seed gives the same texts on every run, so a failing input can be reproduced.
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        // Lengths run from 0 to 23, so empty text is covered as well.
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<int>(random() % alphabet.size())];

        QString plain;
        QString coloured;
        // End of the previous match. Text between matches goes to both results, a match itself at
        // most to the coloured one.
        qsizetype last = 0;
        QRegularExpressionMatchIterator it = every.globalMatch(text);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            plain += text.mid(last, m.capturedStart() - last);
            coloured += text.mid(last, m.capturedStart() - last);
            if (colour.match(m.captured()).hasMatch())
                coloured += m.captured();
            last = m.capturedEnd();
        }
        // Copies what follows the last match; with no match at all, last is still 0 and the whole
        // text is copied.
        plain += text.mid(last);
        coloured += text.mid(last);

        const RunOutput::Cleaned cleaned = RunOutput::removeEscapes(text);
        ASSERT_EQ(show(cleaned.plain), show(plain)) << "input " << show(text);
        ASSERT_EQ(show(cleaned.coloured), show(coloured)) << "input " << show(text);
    }
}

// ---------------------------------------------------------------- carriage returns

struct ReturnRow {
    const char *name;
    // Passed on in this order, one call per chunk, as separate reads would deliver them.
    std::vector<const char *> chunks;
    // What is left after overwriting, whereas full keeps each overwritten state as a line of its
    // own: 10%\r20%\r30%\n gives 30% here and three lines there.
    const char *output;
    const char *full;
};

// A return at the end of a chunk is ambiguous until the next one arrives. After a\r, a chunk
// starting with \n makes a single line end and a stays; after 10%\r, the chunk 20%\r replaces the
// 10%.
const ReturnRow kReturnRows[] = {
    {"progress overwrites its line", {"10%\r20%\r30%\n"}, "30%\n", "10%\n20%\n30%\n"},
    {"each carriage return ends a chunk", {"10%\r", "20%\r", "30%\n"}, "30%\n", "10%\n20%\n30%\n"},
    {"terminal line ends", {"a\r\nb\r\n"}, "a\nb\n", "a\nb\n"},
    {"CR LF split across chunks is one line end", {"a\r", "\nb"}, "a\nb", "a\nb"},
    {"overwrite keeps the lines before", {"done\n50%\r60%"}, "done\n60%", "done\n50%\n60%"},
    {"line feed after an overwrite", {"a\n\rb"}, "a\nb", "a\nb"},
};

TEST(RunOutputReturns, ActLikeATerminal)
{
    for (const ReturnRow &row : kReturnRows) {
        // Buffer and flags are new for each row but shared by its chunks, since a return left open
        // by one chunk is settled by the next. Each function has its own flag.
        TextBuffer output;
        bool outputPending = false;
        QString full;
        bool fullPending = false;
        for (const char *chunk : row.chunks) {
            RunOutput::appendWithCarriageReturns(QString::fromUtf8(chunk), output, outputPending);
            // This one returns only the text for the current chunk, so the results are joined
            // here, while the call above edits the buffer, where earlier text may have to go.
            full += RunOutput::normalizeFullText(QString::fromUtf8(chunk), fullPending);
        }
        EXPECT_EQ(show(output.text()), show(QString::fromUtf8(row.output))) << row.name;
        EXPECT_EQ(show(full), show(QString::fromUtf8(row.full))) << row.name;
        // The size the buffer reports must match a fresh count even after an overwrite has removed
        // text.
        EXPECT_EQ(output.utf8Size(), output.text().toUtf8().size()) << row.name;
    }
}

// ---------------------------------------------------------------- addresses

struct UrlRow {
    const char *name;
    const char *text;
    QStringList urls;
};

TEST(RunOutputAddresses, FindsLocalAddresses)
{
    // Port 99999 is above the limit of 65535, so that address yields no entry at all.
    const UrlRow rows[] = {
        {"full stop after the path, 0.0.0.0 host", "Docs at http://0.0.0.0:8000/docs.",
         {QStringLiteral("http://localhost:8000/docs")}},
        {"loopback address", "at http://127.0.0.1:5173/", {QStringLiteral("http://localhost:5173/")}},
        {"IPv6 loopback", "http://[::1]:3000/x", {QStringLiteral("http://localhost:3000/x")}},
        {"trailing punctuation", "see http://localhost:3000/a;:,.", {QStringLiteral("http://localhost:3000/a")}},
        {"quotes, parentheses and brackets end the path",
         "'http://localhost:3000/p' (http://localhost:4000/q) [http://localhost:5000/r]",
         {QStringLiteral("http://localhost:3000/p"), QStringLiteral("http://localhost:4000/q"),
          QStringLiteral("http://localhost:5000/r")}},
        {"other hosts are not local", "http://example.com:3000/ http://192.168.1.2:3000/", {}},
        {"port out of range does not parse", "http://localhost:99999/", {}},
        {"https stays https", "https://localhost:8443/", {QStringLiteral("https://localhost:8443/")}},
        {"upper-case scheme is not matched", "HTTP://localhost:3000/", {}},
        {"no port", "open http://localhost/ now", {QStringLiteral("http://localhost/")}},
    };
    for (const UrlRow &row : rows) {
        QStringList found;
        for (const QUrl &url : RunOutput::localURLs(QString::fromUtf8(row.text)))
            found << url.toString();
        EXPECT_EQ(found, row.urls) << row.name;
    }
}

TEST(RunOutputAddresses, PortsOfLinesThatSayLocal)
{
    // A port counts only if the word local, in any case, stands earlier on the same line as its
    // address; the local inside localhost does not count.
    const struct {
        const char *name;
        const char *text;
        QSet<int> ports;
    } rows[] = {
        {"only the line naming local", "  Network: http://127.0.0.1:5173/\n  Local:   http://localhost:5174/\n", {5174}},
        {"the word must come before the address", "http://localhost:3000/ is local", {}},
        {"localhost itself is not the word", "http://localhost:3000/", {}},
        {"the line before does not count", "Local:\nhttp://localhost:3000/", {}},
        {"any letter case", "LOCAL http://localhost:3000", {3000}},
        {"an address without a port adds nothing", "local http://localhost/", {}},
    };
    for (const auto &row : rows)
        EXPECT_EQ(RunOutput::localLinePorts(QString::fromUtf8(row.text)), row.ports) << row.name;
}

TEST(RunOutputAddresses, ChoosesTheAddressToOpen)
{
    const QUrl a5173(QStringLiteral("http://localhost:5173/"));
    const QUrl a5174(QStringLiteral("http://localhost:5174/"));
    // Has no trailing slash, unlike the addresses expected when one is built from a bare port, so
    // the rows expecting it show that the printed form is returned unchanged.
    const QUrl a8080(QStringLiteral("http://localhost:8080"));
    const struct {
        const char *name;
        // Ports being listened on. When there are some, the choice falls on one of them: with 5174
        // listening and only 5173 printed, the result is built from 5174.
        QList<int> ports;
        QMap<int, QUrl> printed;
        // Decides the result in the row where no port is listening and the grace time is over;
        // before that, the same input gives no address.
        std::optional<QUrl> latest;
        bool afterGrace;
        // Ports from lines that say local. They outrank the lowest printed port, so 5174 beats
        // 5173, but a port nobody listens on gains nothing from being listed.
        QSet<int> local;
        std::optional<QUrl> chosen;
    } rows[] = {
        {"local line wins over the lower port", {5173, 5174}, {{5173, a5173}, {5174, a5174}}, a5174, true, {5174}, a5174},
        {"without local lines the lowest printed port", {5173, 5174}, {{5173, a5173}, {5174, a5174}}, a5174, true, {}, a5173},
        {"listening but nothing printed", {3000, 5000}, {}, std::nullopt, true, {}, QUrl(QStringLiteral("http://localhost:3000/"))},
        {"printed but not listening, before the grace time", {}, {{8080, a8080}}, a8080, false, {}, std::nullopt},
        {"printed but not listening, after the grace time", {}, {{8080, a8080}}, a8080, true, {}, a8080},
        {"printed ports nobody listens on are passed over", {5174}, {{5173, a5173}}, a5173, true, {5173},
         QUrl(QStringLiteral("http://localhost:5174/"))},
    };
    for (const auto &row : rows)
        EXPECT_EQ(RunOutput::chooseURL(row.ports, row.printed, row.latest, row.afterGrace, row.local), row.chosen)
            << row.name;
}

}
