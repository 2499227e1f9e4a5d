/*
 * Compares JsonTree with QJsonDocument on fixed texts and on randomly edited ones.
 * expectSameReading does the work: it parses a text with both, requires the same verdict and, if
 * both accept it, converts the tree to Qt's types with valueOf and compares the values. One
 * difference is allowed, namely a text that Qt refuses with IllegalNumber and the tree accepts.
 * Two further tests look at the tree alone: at numbers beyond a double's range and at the exact
 * text of a value.
 */
#include "JsonTree.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>

#include <gtest/gtest.h>

#include <cctype>
#include <vector>

// The registry's own parser must take exactly what Qt's takes, and read it
// to the same values: a file another program wrote must not load here when
// it would not have loaded before, nor the reverse. Qt is the oracle.

namespace {

// The tree's reading of a value, in Qt's types, so the two can be compared:
// the last of two equal keys wins, as in Qt.
QJsonValue valueOf(const JsonTree &tree, qsizetype v)
{
    // Calls itself for each child, so it goes as deep as the text is nested. Only a valid tree may
    // be passed in.
    switch (tree.type(v)) {
    case JsonTree::Type::object: {
        QJsonObject object;
        // Children form a chain. nextSibling needs the parent as well as the current child, and
        // none marks the end.
        for (qsizetype m = tree.firstChild(v); m != JsonTree::none; m = tree.nextSibling(v, m))
            object.insert(tree.key(m), valueOf(tree, m));
        return object;
    }
    case JsonTree::Type::array: {
        QJsonArray array;
        for (qsizetype e = tree.firstChild(v); e != JsonTree::none; e = tree.nextSibling(v, e))
            array.append(valueOf(tree, e));
        return array;
    }
    case JsonTree::Type::string:
        return tree.string(v);
    case JsonTree::Type::number:
        // The integer reading is tried first, so that large whole numbers keep all their digits:
        // as a double, 9223372036854775807 would become 9223372036854775808. Numbers it does not
        // take are converted from their text.
        if (const auto n = tree.integer(v))
            return *n;
        return QByteArray(tree.text(v).data(), tree.text(v).size()).toDouble();
    case JsonTree::Type::boolean:
        return tree.boolean(v);
    case JsonTree::Type::null:
        break;
    }
    return QJsonValue::Null;
}

// Whether a document Qt refused stands refused only for a number no double
// holds, which the tree keeps.
bool refusedOnlyForRange(const QByteArray &text)
{
    // fromJson stops at its first error, so the code describes that one and says nothing about the
    // text after it.
    QJsonParseError error{};
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::IllegalNumber;
}

void expectSameReading(const QByteArray &text)
{
    QJsonParseError error{};
    const QJsonDocument qt = QJsonDocument::fromJson(text, &error);
    const JsonTree tree(text);
    const bool qtTakes = error.error == QJsonParseError::NoError;
    // The exception applies only if the tree accepted the text. When both refuse it, the verdicts
    // agree and the assertion below passes.
    if (!qtTakes && tree.isValid() && refusedOnlyForRange(text))
        return;
    // A failed ASSERT leaves only this function, not the test that called it. The text is
    // percent-encoded in the message so that control characters and broken UTF-8 can be read.
    ASSERT_EQ(tree.isValid(), qtTakes) << "Qt says \"" << error.errorString().toStdString() << "\" for "
                                       << QByteArray(text).toPercentEncoding(" {}[]\":,").toStdString();
    if (!qtTakes)
        return;
    const QJsonValue mine = valueOf(tree, tree.root());
    // The root of a document that Qt accepted is an object or an array, so one question settles
    // which.
    const QJsonValue theirs = qt.isObject() ? QJsonValue(qt.object()) : QJsonValue(qt.array());
    EXPECT_EQ(mine, theirs) << text.toStdString();
}

// nested(3) gives [[[1]]].
QByteArray nested(int depth, const QByteArray &inner = "1")
{
    return QByteArray(depth, '[') + inner + QByteArray(depth, ']');
}

// The text is a QByteArray because some rows contain a NUL. Those rows pass their length as well,
// since a plain literal would end at the NUL: "[1]\0" is given as 4 bytes.
struct Row {
    const char *name;
    QByteArray text;
};

TEST(JsonTree, TakesAndRefusesWhatQtDoes)
{
    // A row has no expected verdict, as Qt supplies it during the run; the name only describes the
    // text. depthLimit is tried from both sides, for arrays and for objects, where each {"a": adds
    // a level just as each [ does.
    const std::vector<Row> rows = {
        {"deepest nesting Qt takes", nested(JsonTree::depthLimit)},
        {"one level deeper", nested(JsonTree::depthLimit + 1)},
        {"deepest objects Qt takes", QByteArray("{\"a\":").repeated(JsonTree::depthLimit) + "1" + QByteArray("}").repeated(JsonTree::depthLimit)},
        {"objects one level deeper", QByteArray("{\"a\":").repeated(JsonTree::depthLimit + 1) + "1" + QByteArray("}").repeated(JsonTree::depthLimit + 1)},
        {"huge integer", R"({"a": 123456789012345678901234567890})"},
        {"integer past 64 bits by one", R"([9223372036854775808, -9223372036854775808, 9223372036854775807])"},
        {"whole numbers spelled as reals", R"([2.0, 3e3, -0.0, 1E2, 0.000])"},
        {"lenient number forms", R"([.5, 1., -.5, 1.e5])"},
        {"minus alone", R"([-])"},
        {"leading zero", R"([01])"},
        {"plus sign", R"([+1])"},
        {"exponent without digits", R"([1e])"},
        {"hex number", R"([0x10])"},
        {"infinity word", R"([Infinity])"},
        {"invalid UTF-8 lead byte", "[\"\xff\"]"},
        {"lone continuation byte", "[\"\x80\"]"},
        {"overlong slash", "[\"\xc0\xaf\"]"},
        {"overlong three bytes", "[\"\xe0\x80\xaf\"]"},
        {"surrogate in UTF-8", "[\"\xed\xa0\x80\"]"},
        {"past U+10FFFF", "[\"\xf4\x90\x80\x80\"]"},
        {"cut-off character", "[\"\xe2\x82\"]"},
        {"noncharacter U+FFFE", "[\"\xef\xbf\xbe\"]"},
        {"emoji", "[\"\xf0\x9f\x98\x80\"]"},
        {"NUL inside a string", QByteArray("[\"a\0b\"]", 7)},
        {"NUL between values", QByteArray("[1,\0 2]", 7)},
        {"NUL after the document", QByteArray("[1]\0", 4)},
        {"raw control characters in a string", "[\"tab\there\nline\x01\"]"},
        {"lone high surrogate escape", R"(["\ud800"])"},
        {"lone low surrogate escape", R"(["x\udc00y"])"},
        {"surrogate pair escape", R"(["\ud83d\ude00"])"},
        {"escape of a plain letter", R"(["\a\q\'"])"},
        {"escape before a multi-byte character", "[\"\\\xc3\xa9\"]"},
        {"escape before a lone high byte", "[\"\\\xc3\"]"},
        {"short unicode escape", R"(["\u12"])"},
        {"unicode escape with a non-hex digit", R"(["\u12g4"])"},
        {"escaped NUL", R"(["\u0000"])"},
        {"duplicate keys", R"({"a": 1, "a": 2, "b": {"c": 1, "c": [3]}})"},
        {"duplicate keys spelled apart", R"({"id": 1, "\u0069d": 2})"},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}"},
        {"byte-order mark alone before a short text", "\xEF\xBB\xBF[]"},
        {"byte-order mark in the middle", "[1, \xEF\xBB\xBF 2]"},
        {"white space Qt does not skip", "[1,\x0b 2]"},
        {"top-level string", R"("a")"},
        {"top-level number", "1"},
        {"empty", ""},
        {"trailing comma in an array", "[1,]"},
        {"trailing comma in an object", R"({"a": 1,})"},
        {"missing colon", R"({"a" 1})"},
        {"key that is not a string", R"({a: 1})"},
        {"two documents", "[] []"},
        {"unterminated string", R"(["abc)"},
        {"literals", R"([true, false, null])"},
        {"misspelt literal", R"([tru])"},
        {"literal followed by letters", R"([nulll])"},
        {"empty containers", R"({"a": {}, "b": [], "c": [{}, []]})"},
        {"spaces everywhere", " \r\n\t{ \"a\" \t:\n[ 1 , 2 ] } \n"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        expectSameReading(row.text);
    }
}

TEST(JsonTree, KeepsANumberNoDoubleHoldsWhereQtRefusesTheText)
{
    const QByteArray text = R"({"big": 1e400, "tiny": -1e-400, "after": 2})";
    const JsonTree tree(text);
    // The walk below starts at the root, so it needs a valid tree.
    ASSERT_TRUE(tree.isValid());
    QStringList seen;
    for (qsizetype m = tree.firstChild(tree.root()); m != JsonTree::none; m = tree.nextSibling(tree.root(), m)) {
        seen << tree.key(m) + '=' + QString::fromUtf8(tree.text(m));
        // The integer reading must not invent a value: 1e400 is too large for it, and -1e-400 must
        // not pass for 0, although the nearest double is zero. The member after is skipped because
        // its 2 is an integer.
        if (tree.key(m) != QLatin1String("after"))
            EXPECT_FALSE(tree.integer(m).has_value());
    }
    EXPECT_EQ(seen, (QStringList{"big=1e400", "tiny=-1e-400", "after=2"}));
    // A malformed number beside it still costs the text.
    EXPECT_FALSE(JsonTree(QByteArray(R"({"big": 1e400, "bad": 1.2.3})")).isValid());
}

// Texts one edit away from a real registry: where a hand edit or a torn
// write leaves a file, the two parsers must still agree.
TEST(JsonTree, AgreesWithQtOnEditedRegistries)
{
    // Holds objects, arrays, escaped and non-ASCII text, an integer, numbers with fractions and
    // exponents, both booleans and a null, so that random edits can hit each of these forms.
    const QByteArray base = R"({
    "projects": [
        {
            "createdAt": "2025-03-14T09:26:53.589Z",
            "id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
            "isFavorite": false,
            "launch": {"kind": "command", "target": "~/tally/Start tally.command"},
            "name": "Tally \u00e9 \\ \"q\" café",
            "preferredPort": 3000,
            "reach": ["api-key", 1.5e3, null, true],
            "sessions": [{"id": "S1", "dirty": false, "tokens": -12.5e-3}]
        }
    ],
    "version": 1
})";
    // Mostly characters that mean something to a parser. \xc3 and \xa9 form one letter together,
    // but an edit puts in a single byte, which breaks the UTF-8 unless a neighbour happens to
    // complete it; \xff is valid nowhere.
    const QByteArray alphabet = QByteArray("{}[]\":,\\u0123456789.eE+-tfnl \n\t") + "\xc3\xa9\xff\x00";
    QRandomGenerator random(20260101); // fixed, so a failure repeats
    for (int round = 0; round < 4000; ++round) {
        QByteArray text = base;
        // bounded(3) gives 0 to 2, so a text gets one to three edits.
        const int edits = 1 + int(random.bounded(3));
        for (int e = 0; e < edits; ++e) {
            // The position is drawn from the current size, which earlier edits may have changed.
            // At most two bytes can be gone by then, so the text is not empty and the index stays
            // in range.
            const auto at = qsizetype(random.bounded(int(text.size())));
            const char c = alphabet.at(random.bounded(int(alphabet.size())));
            switch (random.bounded(3)) {
            case 0:
                text.remove(at, 1);
                break;
            case 1:
                text.insert(at, c);
                break;
            default:
                text[at] = c;
            }
        }
        // Together with the fixed seed, the round number in a failure message is enough to find
        // the text again.
        SCOPED_TRACE(round);
        expectSameReading(text);
        // A different verdict is a fatal failure and ends the test here, since the ASSERT returned
        // only from the helper. A difference in values is not fatal, and the rounds go on.
        if (HasFatalFailure())
            return;
    }
}

TEST(JsonTree, SpansAreTheValuesExactText)
{
    // The inner string holds a closing brace and an escaped quote, so a span that ended at the
    // first of either would be cut short.
    const QByteArray text = "{\"a\": [1.50, {\"b\": \"}\\\"\"}], \"c\" :-0.0 }";
    const JsonTree tree(text);
    ASSERT_TRUE(tree.isValid());
    const qsizetype a = tree.firstChild(tree.root());
    EXPECT_EQ(QByteArray(tree.text(a).data(), tree.text(a).size()), QByteArray("[1.50, {\"b\": \"}\\\"\"}]"));
    const qsizetype c = tree.nextSibling(tree.root(), a);
    // The span leaves out the space between the number and the closing brace.
    EXPECT_EQ(QByteArray(tree.text(c).data(), tree.text(c).size()), QByteArray("-0.0"));
    // A whole number spelled as a real still has an integer reading. -0.0 gives 0, so the sign and
    // the fraction can be seen only in the text.
    EXPECT_EQ(tree.integer(c), 0);
}

}
