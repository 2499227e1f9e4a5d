/*
 * Tests how run output gets from the QML output view into its text document, and what the binding
 * adds there: following the end, find highlights and the jump to the first error. Tests set the
 * view's `colored` and `text` properties as the pane would, then either flush the binding or wait
 * for its deferred update. Results are read back from the real QTextDocument and from the
 * flickable's scroll position. That position carries over from one show() to the next, so whether
 * the view was near its end before new output matters.
 */
#include "AnsiRenderer.h"
#include "OutputDocumentBinding.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/RecordingBeeper.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSignalSpy>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <gtest/gtest.h>

namespace {

// Each line ends in a line feed and the numbers start at 1, so a shorter result is a prefix of a
// longer one. Going from 80 to 120 lines therefore looks like output being appended, not
// rewritten.
QString numberedLines(int count, const QString &word = QStringLiteral("line"))
{
    QString text;
    for (int i = 1; i <= count; ++i)
        text += QStringLiteral("%1 %2\n").arg(word).arg(i);
    return text;
}

// The output view as the pane shows it, 300 points high, and its binding.
class OutputDocumentBindingTest : public ::testing::Test
{
protected:
    // The pointers taken here belong to the loaded view and are valid only while `host` lives. If
    // an assertion fails, GoogleTest skips the test body but still runs TearDown().
    void SetUp() override
    {
        host = std::make_unique<ItemHost>(QSize(480, 300));
        view = host->add(QStringLiteral("app/OutputTextView.qml"));
        ASSERT_TRUE(view) << host->errors().join('\n').toStdString();
        view->setSize(QSizeF(480, 300));
        binding = view->findChild<OutputDocumentBinding *>(QStringLiteral("outputBinding"));
        flick = itemsNamed(view, QStringLiteral("outputFlickable")).value(0);
        auto *edit = itemsNamed(view, QStringLiteral("outputText")).value(0);
        ASSERT_TRUE(binding && flick && edit);
        document = edit->property("textDocument").value<QQuickTextDocument *>()->textDocument();
    }
    void TearDown() override
    {
        // The view is destroyed before the messages are checked, so warnings raised while it is
        // torn down fail the test as well.
        host.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // Brings the view to a settled state in one call. flush() applies the pending update now
    // instead of on a later turn of the event loop, so callers can read the document and the
    // scroll position straight away.
    void show(const QString &text, bool colored = false)
    {
        view->setProperty("colored", colored);
        view->setProperty("text", text);
        binding->flush();
        host->grab();
    }
    qreal contentY() const { return flick->property("contentY").toReal(); }
    // The largest scroll offset, at which the last line touches the bottom edge: content 900 high
    // in a view 300 high gives 600. It is negative when the text is shorter than the view.
    qreal maxContentY() const { return flick->property("contentHeight").toReal() - flick->height(); }
    void scrollTo(qreal y) { flick->setProperty("contentY", y); }

    // The backgrounds the find highlights put over the document, as
    // (position, length) pairs.
    QList<std::pair<int, int>> highlighted() const
    {
        // Find highlights live in the block layouts, not in the characters' own formats, so a
        // cursor's charFormat() would miss them. Ranges count from the start of their block: in
        // the find test "rebuilding" starts at 23 and its match at 2, which gives 25.
        QList<std::pair<int, int>> found;
        for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
            for (const QTextLayout::FormatRange &range : block.layout()->formats()) {
                if (range.format.hasProperty(QTextFormat::BackgroundBrush))
                    found.append({block.position() + range.start, range.length});
            }
        }
        return found;
    }

    // Declared before `host`, so it is destroyed after it and is still listening whenever the view
    // goes away.
    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    QQuickItem *view = nullptr;
    QQuickItem *flick = nullptr;
    OutputDocumentBinding *binding = nullptr;
    QTextDocument *document = nullptr;
};

TEST_F(OutputDocumentBindingTest, BurstOfChunksReachesTheDocumentAsOneUpdate)
{
    // A run hands over its whole buffer at every chunk it reads.
    QString buffer;
    // The loop never returns to the event loop, so no deferred update can run in between and all
    // 200 buffers have to collapse into one.
    for (int chunk = 0; chunk < 200; ++chunk) {
        buffer += QStringLiteral("\x1b[3%1mchunk %2\x1b[0m\n").arg(chunk % 8).arg(chunk);
        view->setProperty("colored", true);
        view->setProperty("text", buffer);
    }
    ASSERT_TRUE(waitUntil([&] { return binding->updateCount() > 0; }));
    // The wait ends at the first update, and the count must then be exactly 1. The last chunk in
    // the document shows that this update used the newest buffer.
    EXPECT_EQ(binding->updateCount(), 1);
    EXPECT_TRUE(document->toPlainText().startsWith("chunk 0\nchunk 1\n"));
    EXPECT_TRUE(document->toPlainText().endsWith("chunk 199\n"));

    // Switching the mode re-renders from the clean text's own lines.
    view->setProperty("colored", false);
    view->setProperty("text", QStringLiteral("error: boom\n"));
    // Two properties changed, yet the count goes from 1 to 2 only: mode and text are applied
    // together.
    ASSERT_TRUE(waitUntil([&] { return binding->updateCount() == 2; }));
    EXPECT_EQ(document->toPlainText(), "error: boom\n");
    // Clean text brings no colours of its own, so the colour of the first fragment has to come
    // from what the line says.
    EXPECT_EQ(document->begin().begin().fragment().charFormat().foreground().color(),
              AnsiRenderer::errorLineColor());
}

// New output pulls the view along when it was at the end or a short way above it, 35 points here,
// and leaves it alone at 120.
TEST_F(OutputDocumentBindingTest, FollowsTheEndOnlyWhileTheUserIsNearIt)
{
    struct Row {
        const char *name;
        qreal aboveEnd; // how far above the end the user scrolled
        bool follows;
    };
    const Row rows[] = {
        {"at the end", 0, true},
        {"within reach of the end", 35, true},
        {"scrolled up further", 120, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Emptying the document first undoes the scroll position of the previous row. Without it,
        // the row after a scrolled-up view would not start at the end.
        show(QString());
        show(numberedLines(80));
        ASSERT_GT(maxContentY(), 200);
        ASSERT_NEAR(contentY(), maxContentY(), 1);
        const qreal before = maxContentY() - row.aboveEnd;
        scrollTo(before);

        show(numberedLines(120));
        // Waits until the 40 extra lines have reached the flickable's height. Compared with the
        // old height, a view that failed to follow could still pass.
        ASSERT_TRUE(waitUntil([&] { return maxContentY() > before + 300; }));
        if (row.follows)
            EXPECT_NEAR(contentY(), maxContentY(), 1);
        else
            EXPECT_NEAR(contentY(), before, 1);
    }
}

TEST_F(OutputDocumentBindingTest, FindHighlightsEveryMatchAndStepsThroughThem)
{
    show(QStringLiteral("Build started\n\x1b[32mbuild\x1b[0m ok\nrebuilding\nno match here\n"), true);

    // Matching ignores case and word boundaries, so "BUILD" finds "Build", "build" and the middle
    // of "rebuilding".
    binding->setFindText(QStringLiteral("BUILD"));
    EXPECT_EQ(binding->matchCount(), 3);
    EXPECT_EQ(binding->currentMatch(), 0);
    EXPECT_EQ(binding->matchSummary(), "1 of 3");
    // Positions count the shown text without its colour sequences. "Build started" and its line
    // feed take 14 characters, so the second line's match is at 14; that line takes 9 more, and
    // "re" puts the third at 25.
    const QList<std::pair<int, int>> expected{{0, 5}, {14, 5}, {25, 5}};
    EXPECT_EQ(highlighted(), expected);

    binding->findNext();
    binding->findNext();
    EXPECT_EQ(binding->currentMatch(), 2);
    binding->findNext();
    EXPECT_EQ(binding->currentMatch(), 0) << "next wraps to the first";
    binding->findPrevious();
    EXPECT_EQ(binding->matchSummary(), "3 of 3") << "previous wraps to the last";

    // Output that arrives while the bar is open is searched too, and the
    // current match stays the one the user stepped to.
    show(QStringLiteral("Build started\n\x1b[32mbuild\x1b[0m ok\nrebuilding\nno match here\nbuild done\n"), true);
    // The added line holds the fourth match. It comes after the others, so index 2 still means the
    // one in "rebuilding".
    EXPECT_EQ(binding->matchCount(), 4);
    EXPECT_EQ(binding->currentMatch(), 2);
    EXPECT_EQ(highlighted().size(), 4);

    // The colour sequences are not part of what is shown.
    binding->setFindText(QStringLiteral("32m"));
    EXPECT_EQ(binding->matchSummary(), "No matches");
    EXPECT_TRUE(highlighted().isEmpty());

    // The search before this found nothing. A text with matches is set again so that endFind() has
    // highlights to remove, and the empty summary differs from "No matches".
    binding->setFindText(QStringLiteral("build"));
    binding->endFind();
    EXPECT_EQ(binding->matchCount(), 0);
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(binding->matchSummary(), "");
}

TEST_F(OutputDocumentBindingTest, FirstErrorScrollsToTheFirstErrorLineAndFlashesIt)
{
    RecordingBeeper beeper;
    QSignalSpy flashes(binding, &OutputDocumentBinding::flashRequested);
    // The size of this part is where the first error line starts, because the text has no colour
    // sequences and each line feed counts as one position.
    const QString top = QStringLiteral("compiled with 0 errors\n") + numberedLines(30);
    const QString text = top + QStringLiteral("Error: first failure\n") + numberedLines(30, "more") +
                         QStringLiteral("error: second failure\n") + numberedLines(30, "tail");
    show(text);
    ASSERT_NEAR(contentY(), maxContentY(), 1);

    EXPECT_EQ(binding->firstErrorPosition(), top.size()) << "a summary of 0 errors is no error line";
    binding->jumpToFirstError();
    ASSERT_EQ(flashes.size(), 1);
    // The signal carries the line's rectangle in the coordinates of the scrolled content. It is
    // compared with contentY and the view's height to show that the whole line is visible.
    const QRectF line = flashes.first().first().toRectF();
    EXPECT_GT(line.height(), 0);
    EXPECT_GE(line.top(), contentY());
    EXPECT_LE(line.bottom(), contentY() + flick->height());
    EXPECT_LT(contentY(), maxContentY() - 100) << "the view left the end for the error";
    EXPECT_EQ(beeper.beeps, 0);

    // Now that the user is away from the end, new output leaves the view.
    const qreal at = contentY();
    // The earlier text stays a prefix, so this is an append. The jump left the view more than 100
    // points above the end, too far for it to follow.
    show(text + numberedLines(20, "later"));
    EXPECT_NEAR(contentY(), at, 1);
}

TEST_F(OutputDocumentBindingTest, FirstErrorFindsLinesEndedAnyWay)
{
    struct Row {
        const char *name;
        QString text;
        // Negative means the position is looked up in the document instead, since it depends on
        // how the document stores a carriage return with a line feed. The other two rows have "ok"
        // and one separator before the error, hence 3.
        int position;
    };
    const Row rows[] = {
        {"carriage return and line feed", QStringLiteral("ok\r\nfailed to bind\r\n"), -2},
        {"line separator", QStringLiteral("ok") + QChar(QChar::LineSeparator) + QStringLiteral("fatal: no repo"), 3},
        {"no terminator at the end", QStringLiteral("ok\nexception thrown"), 3},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        show(row.text);
        const int expected = row.position >= 0 ? row.position : int(document->toPlainText().indexOf("failed"));
        EXPECT_EQ(binding->firstErrorPosition(), expected);
    }
}

// Neither a count of 0 errors nor a warning is an error line, so the jump has no target: it beeps
// once, sends no flash and does not scroll.
TEST_F(OutputDocumentBindingTest, FirstErrorBeepsWhenNoLineIsAnError)
{
    RecordingBeeper beeper;
    QSignalSpy flashes(binding, &OutputDocumentBinding::flashRequested);
    show(QStringLiteral("Server ready\n0 errors, 2 warnings\nwarning: slow\n"));
    const qreal at = contentY();

    binding->jumpToFirstError();
    EXPECT_EQ(beeper.beeps, 1);
    EXPECT_TRUE(flashes.isEmpty());
    EXPECT_EQ(contentY(), at);
}

} // namespace
