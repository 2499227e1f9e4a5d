/*
 * Tests the cutting of a TextBuffer to its last characters and the UTF-8 size it reports. Two
 * tests append until RunOutput's limits force cuts, once with one-byte and once with three-byte
 * characters. The others use seeded random input, comparing startOfLastCharacters() with a plain
 * walk over grapheme boundaries and utf8Size() with a fresh conversion of the text.
 */
#include "RunOutput.h"
#include "TextBuffer.h"

#include <QTextBoundaryFinder>

#include <gtest/gtest.h>

#include <random>

namespace {

TEST(TextBufferTest, AsciiIsCutToExactlyTheKeptCharacters)
{
    TextBuffer buffer;
    // 99 letters and the newline make 100 characters and also 100 bytes, so here both limits count
    // the same thing.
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
    // More than one cut shows that the buffer fills up and is cut again after the first.
    EXPECT_GT(cuts, 1);
    EXPECT_EQ(buffer.utf8Size(), buffer.text().toUtf8().size());
}

TEST(TextBufferTest, ThreeByteCharactersAreCutAgainOnEveryChunk)
{
    TextBuffer buffer;
    // Each character is one UTF-16 unit but three bytes in UTF-8, so a chunk adds 1000 to size()
    // and 3000 to utf8Size().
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
            // The byte limit decides when to cut, not how much remains: the kept characters alone
            // still exceed it here, which is why every later chunk causes another cut.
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
TEST(TextBufferTest, CountsUserPerceivedCharacters)
{
    // Many pieces merge with their neighbours: "\r" before "\n" is one character, a lone mark
    // joins what precedes it, and a single regional indicator before a flag shifts how the whole
    // row pairs up.
    const QStringList pieces = {
        QStringLiteral("a"), QStringLiteral("\n"), QStringLiteral("\r"), QStringLiteral("é"),
        QStringLiteral("e\u0301"), QStringLiteral("\u4E2D"), QStringLiteral("\uAC00"),
        QStringLiteral("\u1100\u1161\u11A8"), QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467"),
        QStringLiteral("\U0001F1E9\U0001F1EA"), QStringLiteral("\U0001F1E9"), QStringLiteral("\u2714\uFE0F"),
        QStringLiteral("\u2500"), QStringLiteral("\u279C"),
        QStringLiteral("\u0301"), QStringLiteral("\u200D"), QStringLiteral("\u0600"), QStringLiteral("\u3099"),
    };
    // The fixed seed repeats the same texts on every run, so a failure can be reproduced.
    std::mt19937 random(3);
    for (int round = 0; round < 3000; ++round) {
        QString text;
        const int count = static_cast<int>(random() % 60);
        for (int i = 0; i < count; ++i)
            text += pieces[static_cast<int>(random() % pieces.size())];
        // Up to 39 characters are kept of at most 59 pieces, so empty texts and counts beyond the
        // text's length occur too.
        const qsizetype keep = static_cast<qsizetype>(random() % 40);
        ASSERT_EQ(TextBuffer::startOfLastCharacters(text, keep), referenceStart(text, keep))
            << "keep " << keep << " of " << text.toStdString();
    }
}

TEST(TextBufferTest, KnowsItsUtf8SizeThroughEveryChange)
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
            // Keeps everything through the last newline. Without one, lastIndexOf() gives -1 and
            // the buffer is emptied.
            buffer.truncate(buffer.text().lastIndexOf(u'\n') + 1);
            break;
        default:
            // Limits this small make real cuts frequent among the short appends.
            buffer.trim(60, 20);
            break;
        }
        ASSERT_EQ(buffer.utf8Size(), buffer.text().toUtf8().size()) << "step " << step;
    }
}

}
