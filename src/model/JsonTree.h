#pragma once

#include <QByteArrayView>
#include <QLatin1StringView>
#include <QString>

#include <optional>
#include <vector>

// JSON text read in one pass into a flat list of values, each knowing the
// span of its own text, so that a value is read only where it is needed and
// a value passed on unread is written back as the very text it was.
//
// It accepts and refuses exactly the texts Qt's parser does (a UTF-8 byte
// order mark, at most 1024 open objects and arrays, Qt's lenient escapes and
// number forms) and reads strings and numbers to the values Qt gives them,
// with one addition: a number no double can hold (1e400) is a number without
// a value, where Qt refuses the whole text.
class JsonTree
{
public:
    enum class Type : quint8 { object, array, string, number, boolean, null };

    // Values are numbered in the order they begin in the text, the document
    // itself first; `none` stands for no value.
    static constexpr qsizetype none = -1;
    static constexpr int depthLimit = 1024;

    // Says where a value whose text is already known to be sound ends, when
    // the text at `at` is such a value: the tree then takes it whole, as one
    // opaque value, without reading it again. -1 when it is not.
    using KnownValue = qsizetype (*)(void *context, QByteArrayView text, qsizetype at);
    struct Skip {
        KnownValue known = nullptr;
        void *context = nullptr;
        // The depth of the values it is asked about: 2 for the elements of
        // an array that is a member of the document.
        int depth = 2;
    };

    // Keeps a view of `text`, which must outlive this.
    explicit JsonTree(QByteArrayView text);
    JsonTree(QByteArrayView text, const Skip &skip);

    bool isValid() const { return !m_nodes.empty(); }
    qsizetype root() const { return m_nodes.empty() ? none : 0; }
    qsizetype size() const { return qsizetype(m_nodes.size()); }

    Type type(qsizetype value) const { return node(value).type; }
    bool isString(qsizetype value) const { return node(value).type == Type::string; }
    // A value taken whole through `Skip`: it has no children here.
    bool isOpaque(qsizetype value) const { return node(value).opaque; }
    // The value's JSON text, from its first byte to its last.
    QByteArrayView text(qsizetype value) const;

    // Children of an object or array: for (c = firstChild(v); c != none; c = nextSibling(v, c)).
    qsizetype firstChild(qsizetype value) const;
    qsizetype nextSibling(qsizetype parent, qsizetype child) const;

    // A member's key between its quotes, escapes as written.
    QByteArrayView rawKey(qsizetype member) const;
    bool keyHasEscapes(qsizetype member) const { return node(member).keyEscaped; }
    // A member's key with its escapes resolved.
    QString key(qsizetype member) const;

    // A string's value.
    QString string(qsizetype value) const;
    bool boolean(qsizetype value) const { return text(value).front() == 't'; }
    // A number that is a whole number and fits in 64 bits, as Qt reads it
    // (2.0 and 3e3 are whole; 1e30 and 2^63 are not).
    std::optional<qint64> integer(qsizetype value) const;

    // The text of a string between its quotes with its escapes resolved the
    // way Qt's parser resolves them; the text must be one that was accepted.
    static QString unescape(QByteArrayView inner);

private:
    struct Node {
        qint32 begin = 0;
        qint32 end = 0;
        qint32 keyBegin = 0; // between the quotes of a member's key
        qint32 keyEnd = 0;
        qint32 next = 0; // the first value after this one's own members or elements
        Type type = Type::null;
        bool escaped = false; // a string that holds escapes
        bool keyEscaped = false;
        bool opaque = false;
    };

    const Node &node(qsizetype value) const { return m_nodes[size_t(value)]; }
    bool parse(const Skip &skip);

    QByteArrayView m_text;
    std::vector<Node> m_nodes;
};
