#include "OutputDecoder.h"
#include "PrintedAddresses.h"
#include "RunOutput.h"
#include "TextBuffer.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

QString esc(const char *text)
{
    return QString::fromUtf8(text);
}

std::string show(const QString &text)
{
    std::string out;
    for (const QChar c : text) {
        if (c.unicode() == 0x1B)
            out += "\\e";
        else if (c == u'\r')
            out += "\\r";
        else if (c == u'\n')
            out += "\\n";
        else if (c.unicode() < 0x20)
            out += "\\x" + std::to_string(c.unicode());
        else
            out += QString(c).toStdString();
    }
    return out;
}

// ---------------------------------------------------------------- escapes

struct EscapeRow {
    const char *name;
    const char *input;
    const char *plain;
    const char *coloured;
};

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
    const QRegularExpression every(QStringLiteral("\x1B(?:\\[[0-?]*[ -/]*[@-~]|\\][^\x07\x1B]*(?:\x07|\x1B\\\\)"
                                                  "|[ -/]*[0-~])"));
    const QRegularExpression colour(QStringLiteral("^\x1B\\[[0-9:;]*m$"));
    ASSERT_TRUE(every.isValid());
    const QString alphabet = QStringLiteral("\x1B\x1B\x1B[[]]\\\x07" "0123;:?<=>/ !(Bm7Ax\x01é~\x7F");
    std::mt19937 random(7);
    for (int round = 0; round < 20000; ++round) {
        QString text;
        const int length = static_cast<int>(random() % 24);
        for (int i = 0; i < length; ++i)
            text += alphabet[static_cast<int>(random() % alphabet.size())];

        QString plain;
        QString coloured;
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
        plain += text.mid(last);
        coloured += text.mid(last);

        const RunOutput::Cleaned cleaned = RunOutput::removeEscapes(text);
        ASSERT_EQ(show(cleaned.plain), show(plain)) << "input " << show(text);
        ASSERT_EQ(show(cleaned.coloured), show(coloured)) << "input " << show(text);
    }
}

// ---------------------------------------------------------------- decoding

struct SplitRow {
    const char *name;
    std::vector<const char *> reads;
    const char *plain;
};

const SplitRow kSplitRows[] = {
    {"arrow split after its first byte", {"\xe2", "\x9e\x9c done"}, "\u279c done"},
    {"emoji split after three bytes", {"\xf0\x9f\x98", "\x80!"}, "\U0001F600!"},
    {"character split over three reads", {"a\xe2", "\x9e", "\x9c" "b"}, "a\u279cb"},
    {"colour split inside its parameters", {"\x1b[3", "1mred\x1b[0m"}, "red"},
    {"escape split right after ESC", {"x\x1b", "(By"}, "xy"},
    {"title split before its terminator", {"\x1b]0;ti", "tle\x1b", "\\k"}, "k"},
    {"invalid byte becomes a replacement character", {"a\xff", "b"}, "a\ufffdb"},
    {"lead byte without its continuation", {"a\xe2", "b"}, "a\ufffdb"},
};

TEST(RunOutputDecoding, CompletesWhatReadsCutInTwo)
{
    for (const SplitRow &row : kSplitRows) {
        OutputDecoder decoder;
        QString plain;
        for (const char *read : row.reads)
            plain += decoder.decode(QByteArrayView(read)).plain;
        plain += decoder.finish().plain;
        EXPECT_EQ(show(plain), show(QString::fromUtf8(row.plain))) << row.name;
    }
}

TEST(RunOutputDecoding, EndOfOutputReleasesWhatIsHeld)
{
    OutputDecoder decoder;
    EXPECT_EQ(decoder.decode(QByteArrayView("ok\xe2\x9e")).plain, QStringLiteral("ok"));
    const QString rest = decoder.finish().plain;
    EXPECT_FALSE(rest.isEmpty());
    EXPECT_EQ(rest.count(QChar(0xFFFD)), rest.size());

    OutputDecoder escapes;
    EXPECT_EQ(escapes.decode(QByteArrayView("a\x1b[3")).plain, QStringLiteral("a"));
    EXPECT_EQ(show(escapes.finish().plain), show(QStringLiteral("3")));
}

// An OSC that never ends must not hold back everything after it.
TEST(RunOutputDecoding, HoldsAnOpenSequenceOnlySoLong)
{
    OutputDecoder decoder;
    QString plain = decoder.decode(QByteArrayView("\x1b]title")).plain;
    const QByteArray filler(RunOutput::kMaxHeldEscape, 'x');
    plain += decoder.decode(filler).plain;
    EXPECT_EQ(plain.size(), 5 + filler.size());
}

// However the bytes are cut into reads, the text is that of one read.
TEST(RunOutputDecoding, AnySplitGivesTheWholeText)
{
    const std::vector<QByteArray> pieces = {"a", "\xe2\x9e\x9c", "\xf0\x9f\x98\x80", "\xc3\xa9", "\xff", "\x80",
                                            "\xed\xa0\x80", "\x1b[31m", "\x1b[0m", "\x1b(B", "\x1b]0;t\x07",
                                            "\x1b]8;;u\x1b\\", "\r\n", "\x1b", "["};
    std::mt19937 random(11);
    for (int round = 0; round < 5000; ++round) {
        QByteArray bytes;
        const int count = static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i)
            bytes += pieces[random() % pieces.size()];

        const RunOutput::Cleaned whole = RunOutput::removeEscapes(QString::fromUtf8(bytes));
        OutputDecoder decoder;
        QString plain;
        QString coloured;
        qsizetype at = 0;
        while (at < bytes.size()) {
            const qsizetype step = 1 + static_cast<qsizetype>(random() % 5);
            const OutputDecoder::Piece piece = decoder.decode(QByteArrayView(bytes).sliced(at, std::min(step, bytes.size() - at)));
            plain += piece.plain;
            coloured += piece.coloured;
            at += step;
        }
        const OutputDecoder::Piece rest = decoder.finish();
        plain += rest.plain;
        coloured += rest.coloured;
        ASSERT_EQ(show(plain), show(whole.plain)) << bytes.toHex().toStdString();
        ASSERT_EQ(show(coloured), show(whole.coloured)) << bytes.toHex().toStdString();
    }
}

// ---------------------------------------------------------------- carriage returns

struct ReturnRow {
    const char *name;
    std::vector<const char *> chunks;
    const char *output;
    const char *full;
};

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
        TextBuffer output;
        bool outputPending = false;
        QString full;
        bool fullPending = false;
        for (const char *chunk : row.chunks) {
            RunOutput::appendWithCarriageReturns(QString::fromUtf8(chunk), output, outputPending);
            full += RunOutput::normalizeFullText(QString::fromUtf8(chunk), fullPending);
        }
        EXPECT_EQ(show(output.text()), show(QString::fromUtf8(row.output))) << row.name;
        EXPECT_EQ(show(full), show(QString::fromUtf8(row.full))) << row.name;
        EXPECT_EQ(output.utf8Size(), output.text().toUtf8().size()) << row.name;
    }
}

// ---------------------------------------------------------------- trimming

TEST(RunOutputTrim, AsciiIsCutToExactlyTheKeptCharacters)
{
    TextBuffer buffer;
    const QString line = QString(99, u'x') + u'\n';
    int cuts = 0;
    for (int i = 0; i < 5000; ++i) {
        buffer.append(line);
        if (buffer.trim(RunOutput::kOutputMaxBytes, RunOutput::kOutputKeepCharacters) > 0) {
            ++cuts;
            EXPECT_EQ(buffer.size(), RunOutput::kOutputKeepCharacters);
        }
        ASSERT_LE(buffer.utf8Size(), RunOutput::kOutputMaxBytes);
    }
    EXPECT_GT(cuts, 1);
    EXPECT_EQ(buffer.utf8Size(), buffer.text().toUtf8().size());
}

TEST(RunOutputTrim, ThreeByteCharactersAreCutAgainOnEveryChunk)
{
    TextBuffer buffer;
    const QString chunk(1000, QChar(0x4E2D));
    bool cutOnce = false;
    for (int i = 0; i < 200; ++i) {
        buffer.append(chunk);
        const bool cut = buffer.trim(RunOutput::kOutputMaxBytes, RunOutput::kOutputKeepCharacters) > 0;
        if (cutOnce) {
            EXPECT_TRUE(cut) << "chunk " << i;
        }
        if (cut) {
            cutOnce = true;
            EXPECT_EQ(buffer.size(), RunOutput::kOutputKeepCharacters);
            EXPECT_GT(buffer.utf8Size(), RunOutput::kOutputMaxBytes);
        }
    }
    EXPECT_TRUE(cutOnce);
}

qsizetype referenceStart(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    finder.toEnd();
    qsizetype position = text.size();
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype previous = finder.toPreviousBoundary();
        if (previous < 0)
            break;
        position = previous;
    }
    return position;
}

// Characters are what a person sees as one: the cut never splits a cluster
// and counts each as one, whatever the mix of scripts. (Indic scripts are
// left out: Qt tailors their clusters by the script run around them, so a
// finder over the whole text and one over a stretch of it may differ.)
TEST(RunOutputTrim, CountsUserPerceivedCharacters)
{
    const QStringList pieces = {
        QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("é"),
        QStringLiteral("e\u0301"), QStringLiteral("\u4E2D"), QStringLiteral("\uAC00"),
        QStringLiteral("\u1100\u1161\u11A8"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("\U0001F1E9"), QStringLiteral("\u2714\uFE0F"),
        QStringLiteral("\u2500"), QStringLiteral("\u279C"),
        QStringLiteral("\u0301"), QStringLiteral("\u200D"), QStringLiteral("\u0600"), QStringLiteral("\u3099"),
    };
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[static_cast<int>(random() % pieces.size())];
        const qsizetype keep = static_cast<qsizetype>(random() % 40);
        ASSERT_EQ(TextBuffer::startOfLastCharacters(text, keep), referenceStart(text, keep))
            << "keep " << keep << " of " << text.toStdString();
    }
}

TEST(RunOutputTrim, KnowsItsUtf8SizeThroughEveryChange)
{
    const QStringList pieces = {QStringLiteral("abc"), QStringLiteral("é\n"), QStringLiteral("\u4E2D\u6587"),
                                QStringLiteral("\U0001F600"), QStringLiteral("x\r\n"), QStringLiteral("\u0301")};
    std::mt19937 random(5);
    TextBuffer buffer;
    for (int step = 0; step < 20000; ++step) {
        switch (random() % 4) {
        case 0:
        case 1:
            buffer.append(pieces[static_cast<int>(random() % pieces.size())]);
            break;
        case 2:
            buffer.truncate(buffer.text().lastIndexOf(u'\n') + 1);
            break;
        default:
            buffer.trim(60, 20);
            break;
        }
        ASSERT_EQ(buffer.utf8Size(), buffer.text().toUtf8().size()) << "step " << step;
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
    const QUrl a8080(QStringLiteral("http://localhost:8080"));
    const struct {
        const char *name;
        QList<int> ports;
        QMap<int, QUrl> printed;
        std::optional<QUrl> latest;
        bool afterGrace;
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

// Wherever the reads cut the output, the addresses come out as if it had
// arrived in one piece.
TEST(RunOutputAddresses, AnySplitGivesTheSameAddresses)
{
    const QString text = QStringLiteral("  VITE ready\r\n  \u279c  Local:   http://localhost:5174/\r\n"
                                        "  \u279c  Network: http://127.0.0.1:5173/app\r\nDocs at http://0.0.0.0:8000/docs.\r\n"
                                        "waiting at http://localhost:9000");
    PrintedAddresses whole;
    whole.take(text);
    ASSERT_EQ(whole.printedURLs().size(), 4);
    ASSERT_EQ(whole.localLinePorts(), QSet<int>({5174}));

    for (qsizetype first = 0; first <= text.size(); ++first) {
        for (qsizetype second = first; second <= text.size(); second += 7) {
            PrintedAddresses split;
            split.take(QStringView(text).first(first));
            split.take(QStringView(text).sliced(first, second - first));
            split.take(QStringView(text).sliced(second));
            ASSERT_EQ(split.printedURLs(), whole.printedURLs()) << "cuts at " << first << ", " << second;
            ASSERT_EQ(split.localLinePorts(), whole.localLinePorts()) << "cuts at " << first << ", " << second;
            ASSERT_EQ(split.latestPrintedURL(), whole.latestPrintedURL()) << "cuts at " << first << ", " << second;
        }
    }
}

TEST(RunOutputAddresses, AnAddressAtTheVeryEndIsSeenAtOnce)
{
    PrintedAddresses addresses;
    const QList<QUrl> recorded = addresses.take(u"Server at http://localhost:3000");
    EXPECT_EQ(recorded, QList<QUrl>({QUrl(QStringLiteral("http://localhost:3000"))}));
    EXPECT_EQ(addresses.latestPrintedURL(), QUrl(QStringLiteral("http://localhost:3000")));
}

}
