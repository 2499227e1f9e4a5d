/*
 * Feeds bytes to OutputDecoder in several reads and checks that the resulting text does not depend
 * on where the cuts fall. decode() holds back an unfinished character or escape sequence until a
 * later read, so the text is whole only once the pieces are joined in order and finish() is added.
 * The random test takes RunOutput::removeEscapes over the undivided bytes as its reference.
 */
#include "OutputDecoder.h"
#include "RunOutput.h"
#include "support/ShowText.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace {

struct SplitRow {
    const char *name;
    std::vector<const char *> reads;
    const char *plain;
};

// "\x9c" "b" is written as two literals because a hex escape takes in every hex digit that
// follows, and b is one.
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

TEST(OutputDecoderTest, CompletesWhatReadsCutInTwo)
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

TEST(OutputDecoderTest, EndOfOutputReleasesWhatIsHeld)
{
    OutputDecoder decoder;
    EXPECT_EQ(decoder.decode(QByteArrayView("ok\xe2\x9e")).plain, QStringLiteral("ok"));
    const QString rest = decoder.finish().plain;
    EXPECT_FALSE(rest.isEmpty());
    // Two bytes of a three-byte character were held. Any number of replacement characters is
    // accepted, as long as nothing else comes out.
    EXPECT_EQ(rest.count(QChar(0xFFFD)), rest.size());

    OutputDecoder escapes;
    EXPECT_EQ(escapes.decode(QByteArrayView("a\x1b[3")).plain, QStringLiteral("a"));
    // The dangling ESC and bracket disappear, while the parameter 3 comes out as ordinary text.
    EXPECT_EQ(show(escapes.finish().plain), show(QStringLiteral("3")));
}

// An OSC that never ends must not hold back everything after it.
TEST(OutputDecoderTest, HoldsAnOpenSequenceOnlySoLong)
{
    OutputDecoder decoder;
    QString plain = decoder.decode(QByteArrayView("\x1b]title")).plain;
    const QByteArray filler(RunOutput::kMaxHeldEscape, 'x');
    plain += decoder.decode(filler).plain;
    // Even without finish() all the filler must be out, after the 5 letters of "title"; only ESC
    // and its bracket are dropped.
    EXPECT_EQ(plain.size(), 5 + filler.size());
}

// However the bytes are cut into reads, the text is that of one read.
TEST(OutputDecoderTest, AnySplitGivesTheWholeText)
{
    // The bare ESC and the "[" can land next to each other or before other pieces and form
    // sequences that no single piece contains.
    const std::vector<QByteArray> pieces = {"a", "\xe2\x9e\x9c", "\xf0\x9f\x98\x80", "\xc3\xa9", "\xff", "\x80",
                                            "\xed\xa0\x80", "\x1b[31m", "\x1b[0m", "\x1b(B", "\x1b]0;t\x07",
                                            "\x1b]8;;u\x1b\\", "\r\n", "\x1b", "["};
    // The fixed seed gives the same rounds on each run, so a failure can be repeated.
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
            // Reads of 1 to 5 bytes can cut a four-byte emoji at any point; min keeps the last
            // slice inside the array.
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

}
