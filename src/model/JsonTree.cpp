#include "JsonTree.h"

#include "JsonSource.h"

#include <QByteArray>

#include <array>
#include <cstring>
#include <limits>

namespace {

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Bytes a string's scan must stop at: the closing quote, a backslash, and the
// first byte of a multi-byte character, which must be checked.
constexpr std::array<bool, 256> stringStops = [] {
    std::array<bool, 256> table{};
    table['"'] = true;
    table['\\'] = true;
    for (int c = 0x80; c < 0x100; ++c)
        table[c] = true;
    return table;
}();

// The length of the well-formed UTF-8 character at `p`, or 0: no overlong
// form, no surrogate, nothing past U+10FFFF, as Qt's decoder checks it.
qsizetype utf8Length(const unsigned char *p, const unsigned char *end)
{
    const unsigned char b = p[0];
    const auto cont = [&](qsizetype at, unsigned char low = 0x80, unsigned char high = 0xBF) {
        return p + at < end && p[at] >= low && p[at] <= high;
    };
    if (b >= 0xC2 && b <= 0xDF)
        return cont(1) ? 2 : 0;
    if (b == 0xE0)
        return cont(1, 0xA0) && cont(2) ? 3 : 0;
    if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF)
        return cont(1) && cont(2) ? 3 : 0;
    if (b == 0xED)
        return cont(1, 0x80, 0x9F) && cont(2) ? 3 : 0;
    if (b == 0xF0)
        return cont(1, 0x90) && cont(2) && cont(3) ? 4 : 0;
    if (b >= 0xF1 && b <= 0xF3)
        return cont(1) && cont(2) && cont(3) ? 4 : 0;
    if (b == 0xF4)
        return cont(1, 0x80, 0x8F) && cont(2) && cont(3) ? 4 : 0;
    return 0;
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// One past the quote that closes the string opening at `i`, or -1 where Qt
// refuses it. Any byte may follow a backslash (Qt takes it as itself); after
// "\u" four hex digits must.
qsizetype scanString(const char *data, qsizetype i, qsizetype end, bool *escaped)
{
    const auto *u = reinterpret_cast<const unsigned char *>(data);
    qsizetype j = i + 1;
    for (;;) {
        while (j < end && !stringStops[u[j]])
            ++j;
        if (j >= end)
            return -1;
        const unsigned char c = u[j];
        if (c == '"')
            return j + 1;
        if (c == '\\') {
            *escaped = true;
            if (j + 1 >= end)
                return -1;
            if (data[j + 1] == 'u') {
                if (j + 6 > end)
                    return -1;
                for (qsizetype k = j + 2; k < j + 6; ++k) {
                    if (hexValue(data[k]) < 0)
                        return -1;
                }
                j += 6;
            } else {
                j += 2;
            }
            continue;
        }
        const qsizetype length = utf8Length(u + j, u + end);
        if (length == 0)
            return -1;
        j += length;
    }
}

// Plain digits with an optional minus, short enough to fit in 64 bits: the
// form of nearly every number a registry holds.
bool isShortInteger(QByteArrayView token)
{
    const qsizetype sign = !token.isEmpty() && token.front() == '-' ? 1 : 0;
    const qsizetype digits = token.size() - sign;
    if (digits < 1 || digits > 18)
        return false;
    for (qsizetype k = sign; k < token.size(); ++k) {
        if (!isDigit(token[k]))
            return false;
    }
    return true;
}

// The 64-bit integer a double holds exactly, if it holds one.
std::optional<qint64> wholeOf(double d)
{
    constexpr double limit = 9223372036854775808.0; // 2^63
    if (!(d >= -limit && d < limit))
        return std::nullopt;
    const auto n = qint64(d);
    if (double(n) != d)
        return std::nullopt;
    return n;
}

enum class NumberKind { integer, real, outOfRange, refused };

// What Qt's parser makes of a number's text: an integer when it has no
// exponent, no fraction but zeros and fits in 64 bits; otherwise whatever
// QByteArray::toDouble takes. A well-formed number that no double holds is
// kept; anything else Qt refuses.
NumberKind classify(QByteArrayView token, bool isInt, qint64 *integer, double *real)
{
    if (isShortInteger(token)) {
        qint64 n = 0;
        for (const char c : token.sliced(token.front() == '-' ? 1 : 0))
            n = n * 10 + (c - '0');
        *integer = token.front() == '-' ? -n : n;
        return NumberKind::integer;
    }
    const QByteArray raw = QByteArray::fromRawData(token.data(), token.size());
    bool ok = false;
    if (isInt) {
        const qlonglong n = raw.toLongLong(&ok);
        if (ok) {
            *integer = n;
            return NumberKind::integer;
        }
    }
    const double d = raw.toDouble(&ok);
    if (ok) {
        *real = d;
        return NumberKind::real;
    }
    return isJsonNumber(token) ? NumberKind::outOfRange : NumberKind::refused;
}

// Where a number that begins at `i` ends, by the grammar Qt's parser scans
// with (".5" and "1." included); `isInt` as Qt decides it.
qsizetype scanNumber(const char *data, qsizetype i, qsizetype end, bool *isInt)
{
    qsizetype j = i;
    *isInt = true;
    if (j < end && data[j] == '-')
        ++j;
    if (j < end && data[j] == '0') {
        ++j;
    } else {
        while (j < end && isDigit(data[j]))
            ++j;
    }
    if (j < end && data[j] == '.') {
        ++j;
        while (j < end && isDigit(data[j])) {
            *isInt = *isInt && data[j] == '0';
            ++j;
        }
    }
    if (j < end && (data[j] == 'e' || data[j] == 'E')) {
        *isInt = false;
        ++j;
        if (j < end && (data[j] == '-' || data[j] == '+'))
            ++j;
        while (j < end && isDigit(data[j]))
            ++j;
    }
    return j;
}

}

JsonTree::JsonTree(QByteArrayView text)
    : JsonTree(text, Skip{nullptr, nullptr, 2})
{
}

JsonTree::JsonTree(QByteArrayView text, const Skip &skip)
    : m_text(text)
{
    // Offsets are kept in 32 bits; the registry refuses files far smaller.
    if (text.size() >= std::numeric_limits<qint32>::max() || !parse(skip))
        m_nodes.clear();
}

bool JsonTree::parse(const Skip &skip)
{
    const char *data = m_text.data();
    const qsizetype end = m_text.size();
    m_nodes.reserve(size_t(end / 24 + 4));

    qsizetype i = 0;
    if (end > 3 && m_text.startsWith("\xEF\xBB\xBF"))
        i = 3;
    const auto skipSpace = [&] {
        while (i < end && isSpace(data[i]))
            ++i;
    };
    skipSpace();
    if (i >= end || (data[i] != '{' && data[i] != '['))
        return false;

    // The objects and arrays begun and not yet closed, innermost last.
    std::vector<qint32> open;
    open.reserve(32);
    qint32 keyBegin = 0;
    qint32 keyEnd = 0;
    bool keyEscaped = false;

    // At a member's opening quote: reads its key and colon, leaving `i` at
    // its value.
    const auto readKey = [&] {
        if (i >= end || data[i] != '"')
            return false;
        keyEscaped = false;
        const qsizetype after = scanString(data, i, end, &keyEscaped);
        if (after < 0)
            return false;
        keyBegin = qint32(i + 1);
        keyEnd = qint32(after - 1);
        i = after;
        skipSpace();
        if (i >= end || data[i] != ':')
            return false;
        ++i;
        skipSpace();
        return i < end;
    };

    for (;;) {
        // At the first byte of a value.
        const auto index = qint32(m_nodes.size());
        m_nodes.push_back({qint32(i), qint32(i), keyBegin, keyEnd, index + 1, Type::null, false, keyEscaped});
        keyBegin = keyEnd = 0;
        keyEscaped = false;
        Node &value = m_nodes.back();
        const char first = data[i];
        bool closesAtOnce = false;
        qsizetype knownEnd = -1;
        if (skip.known && open.size() == size_t(skip.depth)
            && m_nodes[size_t(open.back())].type == Type::array)
            knownEnd = skip.known(skip.context, m_text, i);
        if (knownEnd > i) {
            value.type = first == '{' ? Type::object : first == '[' ? Type::array : Type::string;
            value.opaque = true;
            value.end = qint32(knownEnd);
            i = knownEnd;
        } else if (first == '{' || first == '[') {
            if (open.size() >= size_t(depthLimit))
                return false;
            value.type = first == '{' ? Type::object : Type::array;
            open.push_back(index);
            ++i;
            skipSpace();
            if (i >= end)
                return false;
            if (data[i] == (first == '{' ? '}' : ']')) {
                closesAtOnce = true;
            } else {
                if (first == '{' && !readKey())
                    return false;
                continue;
            }
        } else if (first == '"') {
            value.type = Type::string;
            const qsizetype after = scanString(data, i, end, &value.escaped);
            if (after < 0)
                return false;
            value.end = qint32(after);
            i = after;
        } else if (first == 't' || first == 'f' || first == 'n') {
            const char *word = first == 't' ? "true" : first == 'f' ? "false" : "null";
            const auto length = qsizetype(std::strlen(word));
            if (end - i < length || std::memcmp(data + i, word, size_t(length)) != 0)
                return false;
            value.type = first == 'n' ? Type::null : Type::boolean;
            i += length;
            value.end = qint32(i);
        } else if (first == ',' || first == '}' || first == ']') {
            return false;
        } else {
            value.type = Type::number;
            bool isInt = true;
            const qsizetype after = scanNumber(data, i, end, &isInt);
            if (after >= end)
                return false;
            qint64 integer = 0;
            double real = 0;
            if (classify(m_text.sliced(i, after - i), isInt, &integer, &real) == NumberKind::refused)
                return false;
            value.end = qint32(after);
            i = after;
        }

        // After a value, or at the end of an empty object or array: close
        // what ends here, then go on to the next member or element.
        for (;;) {
            if (!closesAtOnce)
                skipSpace();
            closesAtOnce = false;
            if (open.empty())
                return i == end;
            if (i >= end)
                return false;
            const qint32 parent = open.back();
            const bool inObject = m_nodes[size_t(parent)].type == Type::object;
            if (data[i] == (inObject ? '}' : ']')) {
                m_nodes[size_t(parent)].end = qint32(i + 1);
                m_nodes[size_t(parent)].next = qint32(m_nodes.size());
                open.pop_back();
                ++i;
                continue;
            }
            if (data[i] != ',')
                return false;
            ++i;
            skipSpace();
            if (i >= end)
                return false;
            if (inObject && !readKey())
                return false;
            break;
        }
    }
}

QByteArrayView JsonTree::text(qsizetype value) const
{
    const Node &n = node(value);
    return m_text.sliced(n.begin, n.end - n.begin);
}

qsizetype JsonTree::firstChild(qsizetype value) const
{
    const Node &n = node(value);
    return (n.type == Type::object || n.type == Type::array) && !n.opaque && n.next > value + 1 ? value + 1
                                                                                                : none;
}

qsizetype JsonTree::nextSibling(qsizetype parent, qsizetype child) const
{
    const qsizetype after = node(child).next;
    return after < node(parent).next ? after : none;
}

QByteArrayView JsonTree::rawKey(qsizetype member) const
{
    const Node &n = node(member);
    return m_text.sliced(n.keyBegin, n.keyEnd - n.keyBegin);
}

QString JsonTree::key(qsizetype member) const
{
    const QByteArrayView raw = rawKey(member);
    return node(member).keyEscaped ? unescape(raw) : QString::fromUtf8(raw);
}

QString JsonTree::string(qsizetype value) const
{
    const Node &n = node(value);
    const QByteArrayView inner = m_text.sliced(n.begin + 1, n.end - n.begin - 2);
    return n.escaped ? unescape(inner) : QString::fromUtf8(inner);
}

std::optional<qint64> JsonTree::integer(qsizetype value) const
{
    if (type(value) != Type::number)
        return std::nullopt;
    const QByteArrayView token = text(value);
    bool isInt = true;
    scanNumber(token.data(), 0, token.size(), &isInt);
    qint64 integer = 0;
    double real = 0;
    switch (classify(token, isInt, &integer, &real)) {
    case NumberKind::integer:
        return integer;
    case NumberKind::real:
        return wholeOf(real);
    case NumberKind::outOfRange:
    case NumberKind::refused:
        break;
    }
    return std::nullopt;
}

QString JsonTree::unescape(QByteArrayView inner)
{
    QString result;
    result.reserve(inner.size());
    qsizetype i = 0;
    const qsizetype n = inner.size();
    while (i < n) {
        const qsizetype backslash = inner.indexOf('\\', i);
        const qsizetype runEnd = backslash < 0 ? n : backslash;
        if (runEnd > i)
            result.append(QString::fromUtf8(inner.sliced(i, runEnd - i)));
        if (backslash < 0 || backslash + 1 >= n)
            break;
        const char escaped = inner[backslash + 1];
        i = backslash + 2;
        switch (escaped) {
        case 'b':
            result.append(QChar(0x8));
            break;
        case 'f':
            result.append(QChar(0xc));
            break;
        case 'n':
            result.append(QChar(0xa));
            break;
        case 'r':
            result.append(QChar(0xd));
            break;
        case 't':
            result.append(QChar(0x9));
            break;
        case 'u': {
            char16_t unit = 0;
            for (qsizetype k = 0; k < 4 && i + k < n; ++k)
                unit = char16_t(unit << 4 | hexValue(inner[i + k]));
            // A lone surrogate stays one, as in Qt's parser.
            result.append(QChar(unit));
            i += 4;
            break;
        }
        default:
            // Qt takes any other byte after a backslash as the character of
            // that code.
            result.append(QChar(char16_t(static_cast<unsigned char>(escaped))));
            break;
        }
    }
    return result;
}
