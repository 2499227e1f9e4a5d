/*
 * Feeds run output into a text document, keeps the view at its end and searches what it shows.
 * Changes to text or colour start one timer; when it fires, apply updates the document, repeats an
 * active search and scrolls down if m_pinned is set. Starting a search, stepping through it and
 * jumping to an error flush first, because their positions must belong to the newest text. Scrolls
 * made here raise m_scrolling, so that onContentYChanged can tell them from the user's.
 */
#include "OutputDocumentBinding.h"

#include "Beeper.h"
#include "OutputDocumentUpdater.h"
#include "OutputHighlight.h"

#include <QQuickItem>
#include <QQuickTextDocument>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace {

// Bursts closer together than this are drawn as one update.
constexpr qint64 frameMs = 16;

qreal number(const QObject *object, const char *name)
{
    return object ? object->property(name).toReal() : 0;
}

} // namespace

// Paints the find bar's matches over the output without changing the
// document, so the colours the output came with stay as they are and new
// output is highlighted as it arrives.
class MatchHighlighter final : public QSyntaxHighlighter
{
public:
    explicit MatchHighlighter(QTextDocument *document)
        : QSyntaxHighlighter(document)
    {
        m_match.setBackground(QColor(0xff, 0xd6, 0x0a, 0x70));
        m_current.setBackground(QColor(0xff, 0x9f, 0x0a));
        m_current.setForeground(QColor(0x14, 0x14, 0x19));
    }

    const QString &pattern() const { return m_pattern; }

    // Paints the whole document again; new output is painted as it arrives.
    void setPattern(const QString &pattern, int currentStart)
    {
        // Both fields are set first, because rehighlight calls highlightBlock, which reads them.
        m_pattern = pattern;
        m_currentStart = currentStart;
        rehighlight();
    }

    void setCurrent(int start)
    {
        if (start == m_currentStart)
            return;
        // Two places are painted again: the block that loses the mark and the one that gains it. A
        // position of -1 means no match and is skipped.
        const int previous = m_currentStart;
        m_currentStart = start;
        for (const int position : {previous, start}) {
            if (position < 0)
                continue;
            const QTextBlock block = document()->findBlock(position);
            if (block.isValid())
                rehighlightBlock(block);
        }
    }

protected:
    void highlightBlock(const QString &text) override
    {
        if (m_pattern.isEmpty())
            return;
        // Matches are found at offsets within the block, while m_currentStart counts from the
        // start of the document: in a block at 100, a match at 5 is current when m_currentStart is
        // 105. Stepping by the pattern's length leaves out overlaps, as findAll does, so "aa" in
        // "aaaa" matches at 0 and 2.
        const int base = currentBlock().position();
        for (qsizetype at = text.indexOf(m_pattern, 0, Qt::CaseInsensitive); at >= 0;
             at = text.indexOf(m_pattern, at + m_pattern.size(), Qt::CaseInsensitive)) {
            const bool current = base + at == m_currentStart;
            setFormat(int(at), int(m_pattern.size()), current ? m_current : m_match);
        }
    }

private:
    QString m_pattern;
    int m_currentStart = -1;
    QTextCharFormat m_match;
    QTextCharFormat m_current;
};

OutputDocumentBinding::OutputDocumentBinding(QObject *parent)
    : QObject(parent)
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &OutputDocumentBinding::apply);
}

OutputDocumentBinding::~OutputDocumentBinding()
{
    delete m_highlighter;
}

void OutputDocumentBinding::setTextItem(QQuickItem *item)
{
    if (m_textItem == item)
        return;
    m_textItem = item;
    attach();
    emit textItemChanged();
}

void OutputDocumentBinding::setFlickable(QQuickItem *item)
{
    if (m_flickable == item)
        return;
    // Without this the old Flickable would go on changing m_pinned.
    if (m_flickable)
        disconnect(m_flickable, nullptr, this, nullptr);
    m_flickable = item;
    if (m_flickable) {
        connect(m_flickable, SIGNAL(contentYChanged()), this, SLOT(onContentYChanged()));
        connect(m_flickable, SIGNAL(contentHeightChanged()), this, SLOT(onContentHeightChanged()));
        connect(m_flickable, SIGNAL(heightChanged()), this, SLOT(onContentHeightChanged()));
    }
    emit flickableChanged();
}

void OutputDocumentBinding::setText(const QString &text)
{
    if (m_text == text)
        return;
    m_text = text;
    schedule();
    emit textChanged();
}

void OutputDocumentBinding::setColored(bool colored)
{
    if (m_colored == colored)
        return;
    m_colored = colored;
    schedule();
    emit coloredChanged();
}

void OutputDocumentBinding::attach()
{
    // The highlighter and updater are tied to the former document. The QPointer clears itself, so
    // an active search gets a new highlighter when the scheduled apply calls findAll. Without a
    // text item m_updater stays null, and updates do nothing until one is set.
    delete m_highlighter;
    m_updater.reset();
    m_document = nullptr;
    auto *holder = m_textItem ? m_textItem->property("textDocument").value<QQuickTextDocument *>() : nullptr;
    if (!holder)
        return;
    m_document = holder->textDocument();
    m_updater = std::make_unique<OutputDocumentUpdater>(m_document);
    schedule();
}

void OutputDocumentBinding::schedule()
{
    // A running timer is left alone, so steady output can't keep pushing the update back. At 5 ms
    // after the last update the wait is 11 ms; after 40 ms, or before the first update, it is 0.
    if (!m_updater || m_timer.isActive())
        return;
    const qint64 since = m_sinceUpdate.isValid() ? m_sinceUpdate.elapsed() : frameMs;
    m_timer.start(int(std::max<qint64>(0, frameMs - since)));
}

void OutputDocumentBinding::flush()
{
    if (!m_updater)
        return;
    m_timer.stop();
    apply();
}

void OutputDocumentBinding::apply()
{
    if (!m_updater)
        return;
    m_sinceUpdate.start();
    ++m_updates;
    // Noted before the text changes: a user within reach of the end stays
    // with it, one who scrolled further up stays where they are.
    m_pinned = m_pinned || isAtEnd();
    m_updater->update(m_text, m_colored);
    if (!m_findText.isEmpty())
        findAll(true);
    if (m_pinned)
        scrollToEnd();
}

// With a content height of 1000 and a view 300 high, contentY 670 puts the bottom at 970, past
// 960, and counts as the end; 650 gives 950 and does not. Without a Flickable the answer is true.
bool OutputDocumentBinding::isAtEnd() const
{
    if (!m_flickable)
        return true;
    const qreal bottom = number(m_flickable, "contentY") + m_flickable->height();
    return bottom >= number(m_flickable, "contentHeight") - followDistance;
}

void OutputDocumentBinding::setContentY(qreal y)
{
    if (!m_flickable)
        return;
    const qreal most = std::max<qreal>(0, number(m_flickable, "contentHeight") - m_flickable->height());
    // contentY reports its change during setProperty, and the flag keeps onContentYChanged from
    // taking that for the user's scrolling.
    m_scrolling = true;
    m_flickable->setProperty("contentY", std::clamp<qreal>(y, 0, most));
    m_scrolling = false;
}

void OutputDocumentBinding::scrollToEnd()
{
    setContentY(number(m_flickable, "contentHeight"));
}

void OutputDocumentBinding::onContentYChanged()
{
    if (!m_scrolling)
        m_pinned = isAtEnd();
}

// Also runs when the view is resized. An unpinned view sets its own contentY again just to have it
// clamped: if the content shrinks to 500 in a view 300 high, a contentY of 600 becomes 200.
void OutputDocumentBinding::onContentHeightChanged()
{
    if (m_pinned)
        scrollToEnd();
    else
        setContentY(number(m_flickable, "contentY"));
}

void OutputDocumentBinding::setFindText(const QString &text)
{
    if (m_findText == text)
        return;
    // Flushed while m_findText still holds the old search, so the new one starts on an up-to-date
    // document.
    flush();
    m_findText = text;
    findAll(false);
    emit findTextChanged();
}

void OutputDocumentBinding::findAll(bool keepPlace)
{
    const int previousStart = m_current >= 0 ? m_matches.at(m_current).first : -1;
    m_matches.clear();
    if (m_document && !m_findText.isEmpty()) {
        // One pass over the plain text, whose positions are the document's
        // (see firstErrorPosition); a search typed into one line never
        // spans two.
        const QString shown = m_document->toPlainText();
        const int length = int(m_findText.size());
        for (qsizetype at = shown.indexOf(m_findText, 0, Qt::CaseInsensitive); at >= 0;
             at = shown.indexOf(m_findText, at + length, Qt::CaseInsensitive))
            m_matches.append({int(at), length});
    }
    int current = m_matches.isEmpty() ? -1 : 0;
    if (keepPlace && previousStart >= 0 && !m_matches.isEmpty()) {
        // Takes the first match at or after the old one's start. With matches at 10, 40 and 90, an
        // old start of 40 gives index 1 and 50 gives index 2; 95 is past them all and falls back
        // to the last, index 2.
        const auto at = std::lower_bound(m_matches.cbegin(), m_matches.cend(), previousStart,
                                         [](const std::pair<int, int> &m, int p) { return m.first < p; });
        current = at == m_matches.cend() ? int(m_matches.size()) - 1 : int(at - m_matches.cbegin());
    }
    highlight(current >= 0 ? m_matches.at(current).first : -1);
    m_current = -1;
    // New output keeps the view where it is; a new search shows its first
    // match.
    if (current >= 0 && !keepPlace)
        makeCurrent(current);
    else
        m_current = current;
    emit matchesChanged();
}

// The index must be valid for m_matches. matchesChanged is left to the callers, which emit it once
// m_current is settled.
void OutputDocumentBinding::makeCurrent(int index)
{
    m_current = index;
    const auto [start, length] = m_matches.at(index);
    if (m_highlighter)
        m_highlighter->setCurrent(start);
    if (m_textItem)
        QMetaObject::invokeMethod(m_textItem, "select", Q_ARG(int, start), Q_ARG(int, start + length));
    reveal(rectangleAt(start));
}

void OutputDocumentBinding::findNext()
{
    flush();
    if (m_matches.isEmpty())
        return;
    // Wraps after the last match: of 5, index 4 leads to 0.
    makeCurrent((m_current + 1) % int(m_matches.size()));
    emit matchesChanged();
}

void OutputDocumentBinding::findPrevious()
{
    flush();
    if (m_matches.isEmpty())
        return;
    const int count = int(m_matches.size());
    // The count is added because the remainder of a negative number is negative in C++: from index
    // 0 of 5, (0 - 1 + 5) % 5 gives 4.
    makeCurrent((m_current - 1 + count) % count);
    emit matchesChanged();
}

void OutputDocumentBinding::highlight(int currentStart)
{
    if (m_findText.isEmpty() || !m_document) {
        // Taking the highlighter away takes its colours with it.
        delete m_highlighter;
        return;
    }
    if (!m_highlighter)
        m_highlighter = new MatchHighlighter(m_document);
    // A new highlighter has an empty pattern, which can't equal the search text here, so it paints
    // the whole document. With an unchanged pattern only the current mark moves.
    if (m_highlighter->pattern() != m_findText)
        m_highlighter->setPattern(m_findText, currentStart);
    else
        m_highlighter->setCurrent(currentStart);
}

QString OutputDocumentBinding::matchSummary() const
{
    if (m_findText.isEmpty())
        return QString();
    if (m_matches.isEmpty())
        return QStringLiteral("No matches");
    return QStringLiteral("%1 of %2").arg(std::max(m_current, 0) + 1).arg(m_matches.size());
}

void OutputDocumentBinding::endFind()
{
    m_findText.clear();
    m_matches.clear();
    m_current = -1;
    // m_findText must already be empty here, as that is what makes highlight delete the
    // highlighter.
    highlight(-1);
    // The selection was the current match.
    if (m_textItem)
        QMetaObject::invokeMethod(m_textItem, "deselect");
    emit findTextChanged();
    emit matchesChanged();
}

QRectF OutputDocumentBinding::rectangleAt(int position) const
{
    QRectF rect;
    if (m_textItem)
        QMetaObject::invokeMethod(m_textItem, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
    return rect;
}

void OutputDocumentBinding::reveal(const QRectF &rect)
{
    if (!m_flickable || !m_textItem || rect.isNull())
        return;
    const QRectF inContent = m_textItem->mapRectToItem(m_textItem->parentItem(), rect);
    const qreal top = number(m_flickable, "contentY");
    const qreal height = m_flickable->height();
    const qreal margin = std::min<qreal>(height / 3, 3 * std::max<qreal>(rect.height(), 12));
    if (inContent.top() < top)
        setContentY(inContent.top() - margin);
    else if (inContent.bottom() > top + height)
        setContentY(inContent.bottom() - height + margin);
    // setContentY keeps onContentYChanged from updating this, so it is done here. A match far from
    // the end unpins the view, and later output does not pull it away.
    m_pinned = isAtEnd();
}

int OutputDocumentBinding::firstErrorPosition() const
{
    if (!m_document)
        return -1;
    // Positions in the plain text are positions in the document: blocks end
    // in one separator each, which the plain text gives as one line feed.
    const QString shown = m_document->toPlainText();
    qsizetype start = 0;
    while (start < shown.size()) {
        qsizetype end = start;
        while (end < shown.size()) {
            const QChar c = shown.at(end);
            if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
                break;
            ++end;
        }
        qsizetype next = end + 1;
        if (end < shown.size() && shown.at(end) == u'\r' && end + 1 < shown.size() && shown.at(end + 1) == u'\n')
            ++next;
        // The line is passed with its ending, and "\r\n" counts as one. A last line without an
        // ending has next one past the size, so it is cut back: for "abc", next is 4 and the slice
        // stops at 3.
        if (OutputHighlight::isError(shown.sliced(start, std::min(next, shown.size()) - start)))
            return int(start);
        start = next;
    }
    return -1;
}

void OutputDocumentBinding::jumpToFirstError()
{
    flush();
    const int position = firstErrorPosition();
    if (position < 0) {
        Beeper::shared().beep();
        return;
    }
    const QTextBlock block = m_document->findBlock(position);
    // The block's length counts its separator, so one is taken off: a block at 100 with length 21
    // ends at 120.
    const int end = block.isValid() ? block.position() + std::max(0, block.length() - 1) : position;
    const QRectF first = rectangleAt(position);
    const QRectF last = rectangleAt(end);
    const qreal left = number(m_textItem, "leftPadding");
    const qreal width = (m_textItem ? m_textItem->width() : 0) - left - number(m_textItem, "rightPadding");
    const qreal bottom = std::max(last.bottom(), first.bottom());
    // A line that wraps is flashed across the view; one that does not, as
    // far as its text goes.
    const QRectF line = last.top() > first.top()
        ? QRectF(left, first.top(), std::max<qreal>(width, 1), bottom - first.top())
        : QRectF(first.left(), first.top(), std::max<qreal>(last.right() - first.left(), 1), bottom - first.top());
    reveal(line);
    emit flashRequested(line);
}
