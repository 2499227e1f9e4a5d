#pragma once

#include "AnsiRenderer.h"

#include <QPointer>
#include <QString>
#include <QTextDocument>

// Keeps a text document showing a run's output buffer, which the run hands
// over whole at every change. Only what was added since the last update is
// rendered and appended; when the run has cut the buffer's head to keep it
// small, the same head is cut from the document, so a long run costs the
// same per chunk as a short one. Everything else (another mode, a cleared
// or rewritten buffer) renders the whole text again.
class OutputDocumentUpdater
{
public:
    explicit OutputDocumentUpdater(QTextDocument *document);

    // `colored`: the full output with its colour sequences; otherwise the
    // clean output, coloured line by line.
    void update(const QString &text, bool colored);

    // The part of the last text the document shows. A colour sequence still
    // open at its end is held back until the rest of it arrives.
    const QString &rendered() const { return m_rendered; }

private:
    void renderAll(const QString &text, bool colored);
    void append(QStringView text);
    void appendRuns(const QList<AnsiRenderer::OutputRun> &runs);
    void removeHead(qsizetype rawCount);
    void removeFrom(qsizetype position);

    QPointer<QTextDocument> m_document;
    QString m_rendered;
    bool m_colored = false;
    // How many characters at the head of m_rendered are the end of a colour
    // sequence whose start the run cut off; they were never visible.
    qsizetype m_headFragment = 0;
    AnsiRenderer::AnsiStyle m_style;
};
