#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringView>

// Where each value lies in JSON text that a strict parser has accepted, found
// in one pass, so that a value passed on without being read can be written
// back as the very text it was. Nothing here checks the text: where it does
// not look as JSON should, nothing is found, and the caller falls back on the
// parsed value.
class JsonSource
{
public:
    // Bytes [begin, end) of one value.
    struct Span {
        qsizetype begin = 0;
        qsizetype end = 0;

        bool operator==(const Span &) const = default;
    };

    // Values are numbered in the order they begin in the text, the document
    // itself first; `none` stands for no value.
    static constexpr qsizetype none = -1;

    // Keeps a view of `text`, which must outlive this.
    explicit JsonSource(QByteArrayView text);

    qsizetype document() const { return m_nodes.isEmpty() ? none : 0; }
    Span span(qsizetype value) const { return m_nodes.at(value).span; }
    QByteArrayView text(qsizetype value) const;
    // The members of an object or the elements of an array, in text order
    // (a key that occurs twice gives two members).
    QList<qsizetype> children(qsizetype value) const;
    // A member's key with its escapes resolved; empty for an element.
    QString key(qsizetype value) const;
    bool hasKey(qsizetype value, QStringView key) const;

    // Overwrites each number that a double cannot hold (1e400, 1e-400),
    // which Qt's parser refuses along with the whole document, with "0" and
    // spaces. The text keeps its length, so what is found in either holds
    // for both. Returns where each overwritten number began, in ascending
    // order.
    static QList<qsizetype> blankOutOfRangeNumbers(QByteArray &text);

private:
    // Numbers the values of the text; false where it is not JSON.
    bool index();

    struct Node {
        Span span;
        QByteArrayView rawKey; // between its quotes, escapes as written
        qsizetype next = 0;    // the first value after this one's own members or elements
    };

    QByteArrayView m_text;
    QList<Node> m_nodes;
};

// Whether `token` is a number exactly as JSON writes one,
// -?(0|[1-9][0-9]*)(\.[0-9]+)?([eE][+-]?[0-9]+)?, and nothing more.
bool isJsonNumber(QByteArrayView token);
