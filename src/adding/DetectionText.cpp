/*
 * Measures and cuts text by stepping a grapheme boundary finder, whose positions are UTF-16
 * offsets that can slice the original string.
 */
#include "DetectionText.h"

#include <QTextBoundaryFinder>

namespace DetectionText {

qsizetype characterCount(const QString &text)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype count = 0;
    while (finder.toNextBoundary() != -1)
        ++count;
    return count;
}

QString firstCharacters(const QString &text, qsizetype count)
{
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype end = 0;
    for (qsizetype i = 0; i < count; ++i) {
        const qsizetype next = finder.toNextBoundary();
        // -1 means the text ended before `count` characters; `end` then already sits at its end,
        // so the whole text comes back.
        if (next == -1)
            break;
        end = next;
    }
    return text.left(end);
}

QString capped(const QString &text, qsizetype limit, qsizetype keep)
{
    if (characterCount(text) <= limit)
        return text;
    // With limit 60 and keep 59, a text of 61 characters becomes at most 59 and the ellipsis.
    return trimPlainSpaces(firstCharacters(text, keep)) + QChar(0x2026);
}

QString trimPlainSpaces(const QString &text)
{
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text[begin] == QLatin1Char(' '))
        ++begin;
    while (end > begin && text[end - 1] == QLatin1Char(' '))
        --end;
    return text.mid(begin, end - begin);
}

} // namespace DetectionText
