#include "OutputDocumentUpdater.h"

#include "TextBuffer.h"
#include "support/SameColour.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace {

const QString E = QStringLiteral("\x1b");

// The document's text with line feeds, as the user reads it.
QString shown(const QTextDocument &document)
{
    return document.toPlainText();
}

// The colour the document draws the character at `position` in.
QColor colourAt(const QTextDocument &document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().foreground().color();
}

bool boldAt(const QTextDocument &document, int position)
{
    QTextCursor cursor(const_cast<QTextDocument *>(&document));
    cursor.setPosition(position + 1);
    return cursor.charFormat().font().bold();
}

const QColor red = QColor::fromRgbF(1.0f, 0.42f, 0.42f);
const QColor plain = QColor::fromRgbF(0.88f, 0.88f, 0.88f);

TEST(OutputDocumentUpdater, AppendsOnlyWhatIsNewAndCarriesTheColourOn)
{
    QTextDocument document;
    OutputDocumentUpdater updater(&document);
    updater.update("start " + E + "[31mred", true);
    // A marker the updater would lose if it rendered everything again.
    QTextCursor(&document).insertText(QStringLiteral("#"));
    updater.update("start " + E + "[31mred and more", true);
    EXPECT_EQ(shown(document), "#start red and more");
    EXPECT_TRUE(sameColour(colourAt(document, 15), red)) << "the new part goes on in red";

    updater.update("start " + E + "[31mred and more", true);
    EXPECT_EQ(shown(document), "#start red and more") << "an unchanged buffer changes nothing";
}

// Output arrives in pieces the size of the terminal's reads, so a sequence
// is often cut in two; neither half may show as text.
TEST(OutputDocumentUpdater, ASequenceCutBetweenUpdatesIsHeldBack)
{
    const QString whole = "ok " + E + "[1;31mfailed" + E + "[0m done\n";
    for (qsizetype cut = 1; cut < whole.size(); ++cut) {
        SCOPED_TRACE(cut);
        QTextDocument document;
        OutputDocumentUpdater updater(&document);
        updater.update(whole.first(cut), true);
        EXPECT_FALSE(shown(document).contains(QStringLiteral("1;")));
        EXPECT_FALSE(shown(document).contains(QStringLiteral("[")));
        updater.update(whole, true);
        EXPECT_EQ(shown(document), "ok failed done\n");
        EXPECT_TRUE(boldAt(document, 3));
        EXPECT_TRUE(sameColour(colourAt(document, 3), red));
        EXPECT_FALSE(boldAt(document, 10));
        EXPECT_TRUE(sameColour(colourAt(document, 10), plain));
    }
}

TEST(OutputDocumentUpdater, ModeChangesAndRewrittenBuffersRenderAgain)
{
    QTextDocument document;
    OutputDocumentUpdater updater(&document);
    updater.update(E + "[31mred\n", true);
    updater.update(QStringLiteral("plain\nerror: broke\n"), false);
    EXPECT_EQ(shown(document), "plain\nerror: broke\n");
    updater.update(QStringLiteral("cleared\n"), false);
    EXPECT_EQ(shown(document), "cleared\n");
    updater.update(QString(), false);
    EXPECT_EQ(shown(document), "");
    updater.update(QStringLiteral("again\n"), false);
    EXPECT_EQ(shown(document), "again\n");
}

// A clean line is coloured by what it says, and it may arrive in pieces.
TEST(OutputDocumentUpdater, ACleanLineWrittenInPiecesIsColouredWhole)
{
    QTextDocument document;
    OutputDocumentUpdater updater(&document);
    updater.update(QStringLiteral("ready\nEr"), false);
    updater.update(QStringLiteral("ready\nError: port taken\nnext"), false);
    EXPECT_EQ(shown(document), "ready\nError: port taken\nnext");
    EXPECT_TRUE(sameColour(colourAt(document, 6), QColor::fromRgbF(1.0f, 0.45f, 0.42f)));
    EXPECT_TRUE(sameColour(colourAt(document, 24), plain));
}

// The run keeps its buffer small by cutting its head. The document loses the
// same head and keeps what it has, also when the cut falls inside a colour
// sequence: its end never shows up as text.
TEST(OutputDocumentUpdater, ATrimmedBufferLosesItsHeadInTheDocumentToo)
{
    struct Row {
        const char *what;
        bool colored;
    };
    for (const Row row : {Row{"full output", true}, Row{"clean output", false}}) {
        SCOPED_TRACE(row.what);
        QTextDocument document;
        OutputDocumentUpdater updater(&document);
        QString buffer;
        for (int line = 0; line < 40; ++line) {
            buffer += row.colored ? QStringLiteral("line %1 ").arg(line) + E + "[3" + QString::number(line % 8)
                                        + "mcoloured" + E + "[0m\n"
                                  : QStringLiteral("line %1 plain text\n").arg(line);
        }
        updater.update(buffer, row.colored);
        // A mark on the last character, which a full render would lose.
        QTextCursor mark(&document);
        mark.movePosition(QTextCursor::End);
        mark.movePosition(QTextCursor::PreviousCharacter);
        mark.movePosition(QTextCursor::PreviousCharacter, QTextCursor::KeepAnchor);
        QTextCharFormat marked;
        marked.setBackground(Qt::yellow);
        mark.mergeCharFormat(marked);

        // Cut inside the sequence of line 10 (just after its "ESC["), or
        // inside the clean line 10.
        const qsizetype lineTen = buffer.indexOf("line 10 ");
        const qsizetype cut = row.colored ? lineTen + 10 : lineTen + 3;
        const QString kept = buffer.sliced(cut) + "line 40 tail\n";
        updater.update(kept, row.colored);

        QTextDocument expected;
        OutputDocumentUpdater fresh(&expected);
        fresh.update(buffer.sliced(buffer.indexOf("line 11 ")), row.colored);
        const QString restOfLineTen = row.colored ? QStringLiteral("coloured\n") : QStringLiteral("e 10 plain text\n");
        EXPECT_EQ(shown(document), restOfLineTen + shown(expected) + "line 40 tail\n");
        QTextCursor last(&document);
        last.setPosition(int(shown(document).size() - QStringLiteral("line 40 tail\n").size() - 1));
        EXPECT_EQ(last.charFormat().background().color(), QColor(Qt::yellow)) << "nothing was rendered again";
    }
}

// The run's own cut keeps colour sequences whole, so even a full render of
// its buffer begins cleanly.
TEST(OutputDocumentUpdater, TheRunsCutKeepsSequencesWhole)
{
    for (qsizetype keep = 1; keep < 12; ++keep) {
        SCOPED_TRACE(keep);
        TextBuffer buffer;
        buffer.append(QString(E + "[31mabc" + E + "[0mdef"));
        buffer.trim(0, keep, true);
        QTextDocument document;
        OutputDocumentUpdater updater(&document);
        updater.update(buffer.text(), true);
        EXPECT_TRUE(QStringLiteral("abcdef").endsWith(shown(document))) << shown(document).toStdString();
    }
}

}
