/*
 * Checks JsonSource, which finds where each value of a JSON text begins and ends and gives back
 * exactly those bytes. Values are named by qsizetype handles: document gives the root, children
 * gives the direct members or elements, and key and text take such a handle. The last test covers
 * the static blankOutOfRangeNumbers, which changes a text in place and returns offsets, so that
 * QJsonDocument can parse texts it would otherwise refuse.
 */
#include "JsonSource.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

#include <vector>

namespace {

// Each direct member of the document, "key=text", in the order of the text.
QStringList membersOf(const QByteArray &json)
{
    const JsonSource source(json);
    // none stands for a text without a complete document, so it must be ruled out before the root
    // is passed to text or children.
    if (source.document() == JsonSource::none)
        return {QStringLiteral("no document")};
    // children takes arrays as well, so the first byte of the root has to tell the two apart.
    if (source.text(source.document()).front() != '{')
        return {QStringLiteral("not an object")};
    QStringList result;
    for (const qsizetype member : source.children(source.document()))
        result << source.key(member) + '=' + QString::fromUtf8(source.text(member));
    return result;
}

// Where a value ends is only hard to see where its text holds what looks
// like the end of something else.
TEST(JsonSource, MembersEndWhereTheirValueEnds)
{
    struct Row {
        const char *name;
        QByteArray json;
        QStringList members;
    };
    // The string rows turn on which quote ends the value. In "}]\",{[" the quote after the
    // backslash belongs to the string; in "x\\" the backslash is itself escaped, so the next quote
    // closes it. A key that occurs twice gives two members.
    const std::vector<Row> rows = {
        {"empty object", "{}", {}},
        {"object of white space", " \r\n{ \t\n } ", {}},
        {"scalars", R"({"a":1,"b" : -0.0 ,"c":true,"d":null})", {"a=1", "b=-0.0", "c=true", "d=null"}},
        {"string holding brackets and a quote", R"({"a": "}]\",{[", "b": 2})", {R"(a="}]\",{[")", "b=2"}},
        {"string ending in a backslash", R"({"a": "x\\", "b": "\\\""})", {R"(a="x\\")", R"(b="\\\"")"}},
        {"nested object and array", R"({"a": {"b": [1, {"c": "]"}]}, "d": [], "e": {}})",
         {R"(a={"b": [1, {"c": "]"}]})", "d=[]", "e={}"}},
        {"value across lines", "{\"a\": [\n  1.50,\n  2\n]\n}", {"a=[\n  1.50,\n  2\n]"}},
        {"escaped key", R"({"\u0063olor": 1, "a\"b": 2})", {"color=1", "a\"b=2"}},
        {"key twice", R"({"a": 1, "a": 2})", {"a=1", "a=2"}},
        {"byte-order mark", "\xEF\xBB\xBF{\"a\": 1}", {"a=1"}},
        {"text that is not an object", "[1, 2]", {"not an object"}},
        {"text cut short", R"({"a": [1, 2})", {"no document"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(membersOf(row.json), row.members);
    }
}

TEST(JsonSource, ElementsOfNestedArrays)
{
    // 1e400 does not fit in a double, but a value is found here by its text alone, so it comes
    // back unchanged.
    const QByteArray json = R"({"list": [ 1e400, "],", [[]], {"a": [1, 2]} ], "empty": [ ]})";
    const JsonSource source(json);
    const QList<qsizetype> members = source.children(source.document());
    ASSERT_EQ(members.size(), 2);
    QList<QByteArray> texts;
    for (const qsizetype element : source.children(members.at(0)))
        texts << source.text(element).toByteArray();
    EXPECT_EQ(texts, (QList<QByteArray>{"1e400", "\"],\"", "[[]]", R"({"a": [1, 2]})"}));
    // An element of an array has no key, and key gives an empty string for it.
    EXPECT_EQ(source.key(source.children(members.at(0)).at(0)), QString());
    EXPECT_TRUE(source.children(members.at(1)).isEmpty());

    // Element 3 of the list is the object {"a": [1, 2]}. The handle of its member stands for the
    // value, so the same handle answers for the key a and has the two numbers as its children.
    const qsizetype object = source.children(members.at(0)).at(3);
    const qsizetype inner = source.children(object).at(0);
    EXPECT_TRUE(source.hasKey(inner, u"a"));
    EXPECT_EQ(source.children(inner).size(), 2);
}

TEST(JsonSource, OnlyNumbersADoubleCannotHoldAreBlanked)
{
    // A blanked number becomes 0 followed by spaces up to its old length, so offsets after it stay
    // valid: 1e400 turns into 0 and four spaces.
    struct Row {
        const char *name;
        QByteArray json;
        QByteArray blanked; // the same when nothing is to be blanked
    };
    // Numbers too small count as out of range as well: 2e-324 would round to zero and is blanked,
    // while 4.9e-324 rounds to the smallest denormal and stays.
    const std::vector<Row> rows = {
        {"past a double", R"([1e400, -1E+400])", R"([0    , 0      ])"},
        {"below a double", R"([1e-400, 2e-324])", R"([0     , 0     ])"},
        {"the largest double stays", R"([1.7976931348623157e308])", R"([1.7976931348623157e308])"},
        {"past the largest double", R"([1.7976931348623159e308])", R"([0                     ])"},
        {"a denormal stays", R"([1e-310, 4.9e-324])", R"([1e-310, 4.9e-324])"},
        {"long integer and negative zero stay", R"([12345678901234567890, -0.0])",
         R"([12345678901234567890, -0.0])"},
        {"inside strings and keys", R"({"1e400": "1e400"})", R"({"1e400": "1e400"})"},
        {"after an escaped quote", R"(["\"1e400", 1e400])", R"(["\"1e400", 0    ])"},
        // A malformed number is the parser's to report, not this to mend.
        {"malformed numbers stay", R"([1e400.5, 01e400, -, 1e])", R"([1e400.5, 01e400, -, 1e])"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The call changes its argument, so it works on a copy and row.json keeps the original for
        // the comparisons.
        QByteArray text = row.json;
        const QList<qsizetype> at = JsonSource::blankOutOfRangeNumbers(text);
        EXPECT_EQ(text, row.blanked);
        EXPECT_EQ(at.isEmpty(), row.json == row.blanked);
        for (const qsizetype offset : at)
            EXPECT_NE(row.json[offset], text[offset]) << "offset " << offset << " was not blanked";
        // Only a text in which something was blanked has to parse. The malformed numbers yield no
        // offsets and leave their text as broken as it was.
        if (!at.isEmpty()) {
            QJsonParseError error{};
            QJsonDocument::fromJson(text, &error);
            EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
        }
    }
}

}
