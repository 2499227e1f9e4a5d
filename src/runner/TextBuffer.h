#pragma once

#include <QString>
#include <QStringView>

// A growing text that knows the size of its UTF-8 form without encoding it,
// and can be cut back to its last N user-perceived characters. Run output is
// appended to in small pieces many times a second, so every operation costs
// only as much as the part it adds or removes.
class TextBuffer
{
public:
    const QString &text() const { return m_text; }
    qsizetype size() const { return m_text.size(); }
    bool isEmpty() const { return m_text.isEmpty(); }
    qsizetype utf8Size() const { return m_utf8Size; }

    void append(QStringView text);
    void append(QChar character);
    // Keeps the text before `position`.
    void truncate(qsizetype position);
    void clear();

    // When the UTF-8 form is longer than `maxBytes`, keeps only the last
    // `keepCharacters` grapheme clusters. Returns how many UTF-16 code units
    // were removed from the front (0 when nothing was cut).
    // With `keepSequencesWhole`, a colour sequence (ESC [ … m) that the cut
    // would split stays whole in the kept part, so the text never begins
    // with the visible end of one.
    qsizetype trim(qsizetype maxBytes, qsizetype keepCharacters, bool keepSequencesWhole = false);

    // Where the last `count` grapheme clusters of `text` begin (0 when it has
    // no more than `count`).
    static qsizetype startOfLastCharacters(QStringView text, qsizetype count);

private:
    QString m_text;
    qsizetype m_utf8Size = 0;
    // Code units that may join a neighbour into one cluster; while there are
    // none, every code unit is a character of its own.
    qsizetype m_joiningUnits = 0;
};
