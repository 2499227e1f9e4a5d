#include "JsonSource.h"

#include <QAnyStringView>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVarLengthArray>

#include <array>
#include <cstring>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

qsizetype skipSpace(const char *data, qsizetype i, qsizetype end)
{
    while (i < end && isSpace(data[i]))
        ++i;
    return i;
}

// One past the quote that closes the string opening at `i`; -1 when it does
// not close. Strings are most of a registry's text, so the quotes are found
// with memchr.
qsizetype skipString(const char *data, qsizetype i, qsizetype end)
{
    for (qsizetype from = i + 1; from < end;) {
        const auto *hit = static_cast<const char *>(std::memchr(data + from, '"', size_t(end - from)));
        if (!hit)
            return -1;
        const qsizetype quote = hit - data;
        // After an odd number of backslashes the quote is part of the string.
        qsizetype backslashes = 0;
        while (quote - backslashes - 1 > i && data[quote - backslashes - 1] == '\\')
            ++backslashes;
        if (backslashes % 2 == 0)
            return quote + 1;
        from = quote + 1;
    }
    return -1;
}

// One past a number or literal starting at `i`; -1 when there is none.
qsizetype skipScalar(const char *data, qsizetype i, qsizetype end)
{
    static constexpr auto stops = [] {
        std::array<bool, 256> table{};
        for (const unsigned char c : {' ', '\t', '\n', '\r', ',', '}', ']', ':', '"', '{', '['})
            table[c] = true;
        return table;
    }();
    const qsizetype start = i;
    while (i < end && !stops[static_cast<unsigned char>(data[i])])
        ++i;
    return i > start ? i : -1;
}


}

bool isJsonNumber(QByteArrayView token)
{
    qsizetype i = 0;
    const qsizetype n = token.size();
    const auto digits = [&] {
        const qsizetype start = i;
        while (i < n && isDigit(token[i]))
            ++i;
        return i > start;
    };
    if (i < n && token[i] == '-')
        ++i;
    if (i < n && token[i] == '0')
        ++i;
    else if (!digits())
        return false;
    if (i < n && token[i] == '.') {
        ++i;
        if (!digits())
            return false;
    }
    if (i < n && (token[i] == 'e' || token[i] == 'E')) {
        ++i;
        if (i < n && (token[i] == '+' || token[i] == '-'))
            ++i;
        if (!digits())
            return false;
    }
    return i == n;
}

JsonSource::JsonSource(QByteArrayView text)
    : m_text(text)
{
    if (!index())
        m_nodes.clear();
}

bool JsonSource::index()
{
    const QByteArrayView text = m_text;
    const char *data = text.data();
    const qsizetype end = text.size();
    qsizetype i = skipSpace(data, text.startsWith("\xEF\xBB\xBF") ? 3 : 0, end);
    // The objects and arrays begun and not yet closed, innermost last.
    QVarLengthArray<qsizetype, 16> open;
    QByteArrayView key;

    // Reads a member's key and colon, leaving `i` at its value.
    const auto readKey = [&] {
        if (i >= end || data[i] != '"')
            return false;
        const qsizetype keyEnd = skipString(data, i, end);
        if (keyEnd < 0)
            return false;
        key = text.sliced(i + 1, keyEnd - i - 2);
        i = skipSpace(data, keyEnd, end);
        if (i >= end || data[i] != ':')
            return false;
        i = skipSpace(data, i + 1, end);
        return true;
    };
    for (;;) {
        // At the start of a value.
        if (i >= end)
            return false;
        const qsizetype node = m_nodes.size();
        m_nodes.append({{i, i}, key, node + 1});
        key = {};
        const char first = data[i];
        if (first == '{' || first == '[') {
            open.append(node);
            i = skipSpace(data, i + 1, end);
            const bool empty = i < end && data[i] == (first == '{' ? '}' : ']');
            if (!empty) {
                if (first == '{' && !readKey())
                    return false;
                continue;
            }
        } else {
            const qsizetype valueEnd = first == '"' ? skipString(data, i, end) : skipScalar(data, i, end);
            if (valueEnd < 0)
                return false;
            m_nodes[node].span.end = valueEnd;
            i = skipSpace(data, valueEnd, end);
        }

        // After a value, or at the end of an empty container: close what
        // ends here, then go on to the next member or element.
        for (;;) {
            if (open.isEmpty())
                return true;
            if (i >= end)
                return false;
            const qsizetype parent = open.last();
            const bool inObject = data[m_nodes[parent].span.begin] == '{';
            if (data[i] == (inObject ? '}' : ']')) {
                m_nodes[parent].span.end = i + 1;
                m_nodes[parent].next = m_nodes.size();
                open.removeLast();
                i = skipSpace(data, i + 1, end);
                continue;
            }
            if (data[i] != ',')
                return false;
            i = skipSpace(data, i + 1, end);
            if (inObject && !readKey())
                return false;
            break;
        }
    }
}

QByteArrayView JsonSource::text(qsizetype value) const
{
    const Span s = span(value);
    return m_text.sliced(s.begin, s.end - s.begin);
}

QList<qsizetype> JsonSource::children(qsizetype value) const
{
    QList<qsizetype> result;
    const qsizetype last = m_nodes.at(value).next;
    for (qsizetype child = value + 1; child < last; child = m_nodes.at(child).next)
        result.append(child);
    return result;
}

QString JsonSource::key(qsizetype value) const
{
    const QByteArrayView raw = m_nodes.at(value).rawKey;
    if (!raw.contains('\\'))
        return QString::fromUtf8(raw);
    // Escapes are rare in keys; the parser that accepted them reads them.
    const QByteArray wrapped = "[\"" + raw.toByteArray() + "\"]";
    return QJsonDocument::fromJson(wrapped).array().at(0).toString();
}

bool JsonSource::hasKey(qsizetype value, QStringView wanted) const
{
    const QByteArrayView raw = m_nodes.at(value).rawKey;
    if (raw.contains('\\'))
        return key(value) == wanted;
    return QAnyStringView::equal(QUtf8StringView(raw), wanted);
}

QList<qsizetype> JsonSource::blankOutOfRangeNumbers(QByteArray &text)
{
    QList<qsizetype> blanked;
    char *data = text.data();
    const qsizetype end = text.size();
    qsizetype i = 0;
    while (i < end) {
        const char c = data[i];
        if (c == '"') {
            i = skipString(data, i, end);
            if (i < 0)
                break;
            continue;
        }
        if (c != '-' && !isDigit(c)) {
            ++i;
            continue;
        }
        qsizetype j = i + 1;
        while (j < end && (isDigit(data[j]) || data[j] == '.' || data[j] == 'e' || data[j] == 'E' || data[j] == '+'
                           || data[j] == '-'))
            ++j;
        // The very conversion the parser makes: what it refuses, this blanks.
        // A malformed number stays, so the parser still reports it.
        const QByteArrayView token(data + i, j - i);
        bool ok = false;
        QByteArray::fromRawData(token.data(), token.size()).toDouble(&ok);
        if (!ok && isJsonNumber(token)) {
            data[i] = '0';
            std::memset(data + i + 1, ' ', size_t(j - i - 1));
            blanked.append(i);
        }
        i = j;
    }
    return blanked;
}
