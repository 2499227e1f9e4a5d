#include "TextBuffer.h"

#include <QTextBoundaryFinder>

namespace {

// Code units that are a grapheme cluster on their own whatever stands next to
// them, as long as the neighbour is one of these too: none of them extends,
// prepends, joins, pairs up (regional indicators) or conjoins (Hangul jamo),
// and CR is left out because CR LF is one cluster. Between two such units
// there is always a cluster boundary.
bool standsAlone(char16_t c)
{
    if (c <= 0x02FF)
        return c != u'\r';
    if (c < 0x2010)
        return c >= 0x0370 && c <= 0x0482; // Greek, Cyrillic letters
    if (c <= 0x27BF) {
        return (c <= 0x2027) || (c >= 0x2030 && c <= 0x205E) // punctuation
            || (c >= 0x2190 && c <= 0x23FF) // arrows, operators, technical
            || (c >= 0x2500); // box drawing, blocks, shapes, symbols, dingbats
    }
    if (c < 0x3000)
        return false;
    if (c <= 0x30FF) {
        return (c <= 0x3029) || (c >= 0x3030 && c <= 0x303F) // CJK punctuation
            || (c >= 0x3041 && c <= 0x3096) || (c >= 0x30A0); // kana
    }
    if (c >= 0x3400 && c <= 0x4DBF)
        return true;
    if (c >= 0x4E00 && c <= 0x9FFF)
        return true;
    if (c >= 0xAC00 && c <= 0xD7A3)
        return true; // Hangul syllables join only conjoining jamo
    return c >= 0xFF01 && c <= 0xFF9D; // full- and half-width forms
}

struct Measure {
    qsizetype utf8 = 0;
    qsizetype joining = 0;
};

Measure measure(QStringView text)
{
    Measure m;
    const qsizetype n = text.size();
    m.utf8 = n;
    const char16_t *p = text.utf16();
    qsizetype i = 0;
    // Output is mostly ASCII: blocks of it are passed over whole.
    constexpr qsizetype kBlock = 32;
    while (i < n) {
        if (n - i >= kBlock) {
            unsigned special = 0;
            for (qsizetype j = 0; j < kBlock; ++j)
                special |= unsigned(p[i + j] >= 0x80) | unsigned(p[i + j] == u'\r');
            if (!special) {
                i += kBlock;
                continue;
            }
        }
        const qsizetype end = std::min(n, i + kBlock);
        for (; i < end; ++i) {
            const char16_t c = p[i];
            if (c < 0x80) {
                m.joining += c == u'\r' ? 1 : 0;
                continue;
            }
            // A surrogate pair is four bytes, two for each half.
            m.utf8 += (c < 0x800 || QChar::isSurrogate(c)) ? 1 : 2;
            m.joining += standsAlone(c) ? 0 : 1;
        }
    }
    return m;
}

}

void TextBuffer::append(QStringView text)
{
    const Measure m = measure(text);
    m_text.append(text);
    m_utf8Size += m.utf8;
    m_joiningUnits += m.joining;
}

void TextBuffer::append(QChar character)
{
    append(QStringView(&character, 1));
}

void TextBuffer::truncate(qsizetype position)
{
    if (position < 0)
        position = 0;
    if (position >= m_text.size())
        return;
    const Measure m = measure(QStringView(m_text).sliced(position));
    m_text.truncate(position);
    m_utf8Size -= m.utf8;
    m_joiningUnits -= m.joining;
}

void TextBuffer::clear()
{
    m_text.clear();
    m_utf8Size = 0;
    m_joiningUnits = 0;
}

qsizetype TextBuffer::trim(qsizetype maxBytes, qsizetype keepCharacters, bool keepSequencesWhole)
{
    if (m_utf8Size <= maxBytes)
        return 0;
    qsizetype cut = m_joiningUnits == 0 ? std::max<qsizetype>(0, m_text.size() - keepCharacters)
                                        : startOfLastCharacters(m_text, keepCharacters);
    if (cut <= 0)
        return 0;
    if (keepSequencesWhole) {
        const qsizetype escape = m_text.lastIndexOf(QChar(0x1b), cut - 1);
        if (escape >= 0 && escape + 1 < m_text.size() && m_text[escape + 1] == QLatin1Char('[')) {
            const qsizetype end = m_text.indexOf(QLatin1Char('m'), escape + 2);
            if (end < 0 || end >= cut)
                cut = escape;
            if (cut <= 0)
                return 0;
        }
    }
    // Text of one-byte characters only, all standing alone, needs no count.
    const Measure m = m_utf8Size == m_text.size() && m_joiningUnits == 0 ? Measure {cut, 0}
                                                                         : measure(QStringView(m_text).first(cut));
    m_text.remove(0, cut);
    m_utf8Size -= m.utf8;
    m_joiningUnits -= m.joining;
    return cut;
}

qsizetype TextBuffer::startOfLastCharacters(QStringView text, qsizetype count)
{
    // Walk back from the end, where a boundary is certain. Between two units
    // that stand alone the boundary is certain too, so only the stretches
    // around other units need the full rules, each on its own.
    qsizetype i = text.size();
    qsizetype found = 0;
    while (i > 0 && found < count) {
        if (standsAlone(text[i - 1].unicode()) && (i == 1 || standsAlone(text[i - 2].unicode()))) {
            --i;
            ++found;
            continue;
        }
        qsizetype start = i - 1;
        while (start > 0 && !(standsAlone(text[start].unicode()) && standsAlone(text[start - 1].unicode())))
            --start;
        QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text.data() + start, i - start);
        finder.toEnd();
        for (;;) {
            const qsizetype boundary = finder.toPreviousBoundary();
            if (boundary < 0)
                break;
            ++found;
            i = start + boundary;
            if (found == count || boundary == 0)
                break;
        }
    }
    return i;
}
