#include "OutputDocumentUpdater.h"

#include <QFont>
#include <QFontDatabase>
#include <QTextCharFormat>
#include <QTextCursor>

namespace {

const QFont &outputFont(bool bold)
{
    static const QFont regular = [] {
        QFont font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        font.setPixelSize(11);
        return font;
    }();
    static const QFont heavy = [] {
        QFont font = regular;
        font.setBold(true);
        return font;
    }();
    return bold ? heavy : regular;
}

// Where the run cut the head off the buffer: the `k` for which `text` goes
// on from `rendered` without its first k characters; -1 when it does not.
qsizetype trimmedHead(QStringView rendered, QStringView text)
{
    if (rendered.isEmpty() || text.isEmpty())
        return -1;
    const QStringView probe = text.first(std::min<qsizetype>(text.size(), 32));
    // Repetitive output can match in many places; a few tries find a real
    // trim, and a full render is the answer to anything stranger.
    qsizetype at = rendered.indexOf(probe, 1);
    for (int tries = 0; at > 0 && tries < 16; ++tries) {
        const qsizetype overlap = rendered.size() - at;
        if (overlap <= text.size() && rendered.sliced(at) == text.first(overlap))
            return at;
        at = rendered.indexOf(probe, at + 1);
    }
    return -1;
}

}

OutputDocumentUpdater::OutputDocumentUpdater(QTextDocument *document)
    : m_document(document)
{
    if (m_document) {
        // Output is never undone, and an undo stack would keep every byte
        // ever shown.
        m_document->setUndoRedoEnabled(false);
        m_document->setDefaultFont(outputFont(false));
    }
}

void OutputDocumentUpdater::update(const QString &text, bool colored)
{
    if (!m_document)
        return;
    if (colored == m_colored && !m_rendered.isEmpty() && !text.startsWith(m_rendered)) {
        const qsizetype cut = trimmedHead(m_rendered, text);
        if (cut > 0)
            removeHead(cut);
    }
    if (colored != m_colored || !text.startsWith(m_rendered)) {
        renderAll(text, colored);
        return;
    }
    append(QStringView(text).sliced(m_rendered.size()));
}

void OutputDocumentUpdater::renderAll(const QString &text, bool colored)
{
    m_document->clear();
    m_document->setDefaultFont(outputFont(false));
    m_style = AnsiRenderer::AnsiStyle();
    m_colored = colored;
    m_rendered.clear();
    m_headFragment = 0;
    append(text);
}

void OutputDocumentUpdater::append(QStringView added)
{
    if (added.isEmpty())
        return;
    if (m_colored) {
        const QStringView ready = added.first(added.size() - AnsiRenderer::pendingSequenceLength(added));
        appendRuns(AnsiRenderer::renderANSI(ready, m_style));
        m_rendered += ready;
        return;
    }
    // A clean line is coloured by what it holds, so a line that was still
    // being written is drawn again with the rest of it.
    const qsizetype lineStart = m_rendered.lastIndexOf(QLatin1Char('\n')) + 1;
    if (lineStart < m_rendered.size()) {
        const QString line = m_rendered.sliced(lineStart) + added.toString();
        removeFrom(lineStart);
        m_rendered.truncate(lineStart);
        appendRuns(AnsiRenderer::renderClean(line));
        m_rendered += line;
        return;
    }
    appendRuns(AnsiRenderer::renderClean(added));
    m_rendered += added;
}

void OutputDocumentUpdater::appendRuns(const QList<AnsiRenderer::OutputRun> &runs)
{
    QTextCursor cursor(m_document);
    cursor.beginEditBlock();
    cursor.movePosition(QTextCursor::End);
    for (const AnsiRenderer::OutputRun &run : runs) {
        QTextCharFormat format;
        format.setFont(outputFont(run.bold));
        format.setForeground(run.color);
        cursor.insertText(run.text, format);
    }
    cursor.endEditBlock();
}

void OutputDocumentUpdater::removeHead(qsizetype rawCount)
{
    // The document holds what is visible; colour sequences in the cut part
    // took no room there. The style in force goes on unchanged: it is the
    // state after the end, which the cut does not touch.
    qsizetype visible = rawCount;
    if (m_colored) {
        const QStringView body = QStringView(m_rendered).sliced(m_headFragment);
        const qsizetype inBody = rawCount - m_headFragment;
        if (inBody > 0) {
            visible = AnsiRenderer::visibleLength(body, inBody);
            m_headFragment = AnsiRenderer::boundaryFrom(body, inBody) - inBody;
        } else {
            visible = 0;
            m_headFragment -= rawCount;
        }
    }
    QTextCursor cursor(m_document);
    cursor.setPosition(0);
    cursor.setPosition(int(visible), QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    m_rendered.remove(0, rawCount);
}

void OutputDocumentUpdater::removeFrom(qsizetype position)
{
    QTextCursor cursor(m_document);
    cursor.setPosition(int(position));
    cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
}
