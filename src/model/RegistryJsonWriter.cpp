/*
 * Appends JSON text straight to the caller's byte array, adding the separators and indentation
 * around values the caller writes. Object and Array write their opening bracket on construction
 * and the closing one in close, which the destructor also calls, so a nested one must be closed
 * before its parent goes on. After each started member or element the caller writes one value.
 * Kept members are merged in a single forward walk over a sorted map, so keys must arrive in
 * ascending order.
 */
#include "RegistryJsonWriter.h"

namespace {

// Expects 0 to 15; 10 gives a lower-case 'a'.
char hexDigit(unsigned value)
{
    return char(value < 10 ? '0' + value : 'a' + value - 10);
}

}

void RegistryJsonWriter::string(QStringView text)
{
    m_out += '"';
    const char16_t *p = text.utf16();
    const char16_t *const end = p + text.size();
    while (p != end) {
        // Most text is plain ASCII: copy it a run at a time.
        const char16_t *run = p;
        while (p != end && *p < 0x80 && *p >= 0x20 && *p != '"' && *p != '\\')
            ++p;
        if (p != run) {
            // Grows the array once per run, then fills it in place.
            const qsizetype start = m_out.size();
            m_out.resize(start + (p - run));
            char *to = m_out.data() + start;
            for (const char16_t *q = run; q != p; ++q)
                *to++ = char(*q);
        }
        if (p == end)
            break;
        const char16_t u = *p++;
        // Only quote, backslash and characters below 0x20 get here, as the run above took the
        // other ASCII ones.
        if (u < 0x80) {
            m_out += '\\';
            switch (u) {
            case '"': m_out += '"'; break;
            case '\\': m_out += '\\'; break;
            case 0x8: m_out += 'b'; break;
            case 0xc: m_out += 'f'; break;
            case 0xa: m_out += 'n'; break;
            case 0xd: m_out += 'r'; break;
            case 0x9: m_out += 't'; break;
            default:
                m_out += "u00";
                m_out += hexDigit(u >> 4);
                m_out += hexDigit(u & 0xf);
            }
        } else if (u < 0x800) {
            // Two bytes: U+00E9 becomes C3 A9.
            m_out += char(0xC0 | (u >> 6));
            m_out += char(0x80 | (u & 0x3F));
        } else if (QChar::isHighSurrogate(u) && p != end && QChar::isLowSurrogate(*p)) {
            // Consumes the low half too: D83D DE00 is U+1F600, written as F0 9F 98 80.
            const char32_t c = QChar::surrogateToUcs4(u, *p++);
            m_out += char(0xF0 | (c >> 18));
            m_out += char(0x80 | ((c >> 12) & 0x3F));
            m_out += char(0x80 | ((c >> 6) & 0x3F));
            m_out += char(0x80 | (c & 0x3F));
        } else if (QChar::isSurrogate(u)) {
            // A surrogate without its partner has no UTF-8 form, hence the escape.
            m_out += "\\u";
            m_out += hexDigit(u >> 12 & 0xf);
            m_out += hexDigit(u >> 8 & 0xf);
            m_out += hexDigit(u >> 4 & 0xf);
            m_out += hexDigit(u & 0xf);
        } else {
            m_out += char(0xE0 | (u >> 12));
            m_out += char(0x80 | ((u >> 6) & 0x3F));
            m_out += char(0x80 | (u & 0x3F));
        }
    }
    m_out += '"';
}

RegistryJsonWriter::Object::Object(RegistryJsonWriter &writer, int depth, const RawJsonMembers *kept)
    : m_writer(writer)
    , m_depth(depth)
    , m_kept(kept && !kept->isEmpty() ? kept : nullptr)
{
    // `m_next` is set only when there are kept members; keptUpTo returns before touching it
    // otherwise.
    if (m_kept)
        m_next = m_kept->members().cbegin();
    m_writer.m_out += "{\n";
}

void RegistryJsonWriter::Object::begin(QStringView key)
{
    if (!m_empty)
        m_writer.m_out += ",\n";
    m_empty = false;
    m_writer.indent(m_depth + 1);
    m_writer.string(key);
    m_writer.m_out += ": ";
}

// Writes the kept members that sort before `key`, or all that remain when it is null. With
// "alpha", "name" and "zeta" kept, a present "name" writes alpha, drops the kept name and leaves
// zeta for later.
void RegistryJsonWriter::Object::keptUpTo(QLatin1StringView key, bool present)
{
    if (!m_kept)
        return;
    const auto end = m_kept->members().cend();
    while (m_next != end && (key.isNull() || m_next.key() < key)) {
        begin(m_next.key());
        m_writer.raw(m_next.value());
        ++m_next;
    }
    // A field that has a value replaces the kept text of its key.
    if (m_next != end && !key.isNull() && m_next.key() == key) {
        if (!present) {
            begin(m_next.key());
            m_writer.raw(m_next.value());
        }
        // Steps past the key whether written or replaced, so it cannot appear twice.
        ++m_next;
    }
}

bool RegistryJsonWriter::Object::member(QLatin1StringView key, bool present)
{
    // Comes first, since it may write members that belong before this one and change `m_empty`.
    keptUpTo(key, present);
    if (!present)
        return false;
    if (!m_empty)
        m_writer.m_out += ",\n";
    m_empty = false;
    m_writer.indent(m_depth + 1);
    // The codec's own keys are plain ASCII, which needs no escape.
    m_writer.m_out += '"';
    m_writer.m_out += key;
    m_writer.m_out += "\": ";
    return true;
}

void RegistryJsonWriter::Object::close()
{
    // Lets an explicit close be followed by the destructor's without a second brace.
    if (m_closed)
        return;
    m_closed = true;
    keptUpTo(QLatin1StringView(), false);
    // The constructor already wrote a newline, so an empty object at depth 0 comes out as "{", a
    // newline and "}".
    if (!m_empty)
        m_writer.m_out += '\n';
    m_writer.indent(m_depth);
    m_writer.m_out += '}';
}

RegistryJsonWriter::Array::Array(RegistryJsonWriter &writer, int depth)
    : m_writer(writer)
    , m_depth(depth)
{
    m_writer.m_out += "[\n";
}

void RegistryJsonWriter::Array::element()
{
    if (!m_empty)
        m_writer.m_out += ",\n";
    m_empty = false;
    m_writer.indent(m_depth + 1);
}

void RegistryJsonWriter::Array::close()
{
    if (m_closed)
        return;
    m_closed = true;
    if (!m_empty)
        m_writer.m_out += '\n';
    m_writer.indent(m_depth);
    m_writer.m_out += ']';
}
