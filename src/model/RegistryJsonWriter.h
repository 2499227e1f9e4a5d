#pragma once

#include "RawJsonMembers.h"

#include <QByteArray>
#include <QLatin1StringView>
#include <QStringView>

// Writes JSON in the registry file's form, byte for byte as QJsonDocument's
// indented form would (four spaces a level, "key": value, one member or
// element a line, "/" as it is), straight from the values, with no JSON
// object in between. Members go in sorted key order, as the caller gives
// them; an object's kept members (text passed on unread) are merged into
// their sorted places.
class RegistryJsonWriter
{
public:
    explicit RegistryJsonWriter(QByteArray &out)
        : m_out(out)
    {
    }

    // A string in Qt's escaping: quote, backslash and control characters
    // escaped, everything else as UTF-8, a lone surrogate as "\udxxx".
    void string(QStringView text);
    void integer(qint64 value) { m_out += QByteArray::number(value); }
    void boolean(bool value) { m_out += value ? "true" : "false"; }
    // One whole JSON value's text, as it is.
    void raw(QByteArrayView text) { m_out += text; }

    // The members of an object whose closing brace stands at `depth` levels.
    // Each known member is given in sorted order; `present` false skips it,
    // and then a kept member of the same key takes its place.
    class Object
    {
    public:
        Object(RegistryJsonWriter &writer, int depth, const RawJsonMembers *kept = nullptr);
        Object(const Object &) = delete;
        Object &operator=(const Object &) = delete;
        ~Object() { close(); }

        // Starts a member; the caller writes its value next.
        bool member(QLatin1StringView key, bool present = true);
        void close();
        int valueDepth() const { return m_depth + 1; }

    private:
        void begin(QStringView key);
        void keptUpTo(QLatin1StringView key, bool present);

        RegistryJsonWriter &m_writer;
        int m_depth;
        const RawJsonMembers *m_kept;
        QMap<QString, QByteArray>::const_iterator m_next;
        bool m_empty = true;
        bool m_closed = false;
    };

    // Elements of an array whose closing bracket stands at `depth` levels.
    class Array
    {
    public:
        Array(RegistryJsonWriter &writer, int depth);
        Array(const Array &) = delete;
        Array &operator=(const Array &) = delete;
        ~Array() { close(); }

        // Starts an element; the caller writes it next.
        void element();
        void close();
        int valueDepth() const { return m_depth + 1; }

    private:
        RegistryJsonWriter &m_writer;
        int m_depth;
        bool m_empty = true;
        bool m_closed = false;
    };

    QByteArray &out() { return m_out; }

private:
    void indent(int depth) { m_out.append(qsizetype(depth) * 4, ' '); }

    QByteArray &m_out;
};
