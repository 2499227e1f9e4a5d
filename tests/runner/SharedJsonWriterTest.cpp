/*
 * Pins the exact bytes the shared writer gives for JSON values and the text it gives for dates.
 * Each test makes its own writer. One table drives the encoding cases, and the other tests cover
 * numbers that JSON has no form for and the reduction of dates to whole seconds of UTC.
 */
#include "SharedJsonWriter.h"
#include "Timestamp.h"

#include <QJsonArray>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(SharedJsonWriterTest, WritesTheSharedForm)
{
    const SharedJsonWriter writer = makeSharedJsonWriter();
    struct Row {
        const char *what;
        QJsonValue value;
        QByteArray expected;
    };
    // 1 << 40 does not fit in 32 bits, so a narrowed integer would show. "zeta" is given before
    // "alpha", so the expected order cannot come from the order of insertion.
    const Row rows[] = {
        {"slashes are escaped", QJsonValue(QStringLiteral("http://localhost:8888/?token=a/b")),
         "\"http:\\/\\/localhost:8888\\/?token=a\\/b\""},
        {"quotes, backslashes and control characters", QJsonValue(QStringLiteral("a\"b\\c\nd\te\x01")),
         "\"a\\\"b\\\\c\\nd\\te\\u0001\""},
        {"text beyond ASCII stays as it is", QJsonValue(QStringLiteral("caf\u00e9 \u279c")),
         "\"" + QStringLiteral("caf\u00e9 \u279c").toUtf8() + "\""},
        {"integers have no fraction", QJsonValue(qint64(1) << 40), "1099511627776"},
        {"a whole double is written as an integer", QJsonValue(3.0), "3"},
        {"a fraction is kept", QJsonValue(0.5), "0.5"},
        {"empty containers", QJsonObject{{"a", QJsonArray()}, {"b", QJsonObject()}},
         "{\n  \"a\" : [],\n  \"b\" : {}\n}"},
        {"keys sorted and members indented one per line",
         QJsonObject{{"zeta", 1}, {"alpha", QJsonArray{true, QJsonValue()}}},
         "{\n  \"alpha\" : [\n    true,\n    null\n  ],\n  \"zeta\" : 1\n}"},
    };
    for (const Row &row : rows) {
        const std::optional<QByteArray> bytes = writer.encode(row.value);
        // An ASSERT, because the next line dereferences the optional.
        ASSERT_TRUE(bytes) << row.what;
        EXPECT_EQ(*bytes, row.expected) << row.what;
    }
}

TEST(SharedJsonWriterTest, ANumberJsonCannotCarryFailsTheWholeDocument)
{
    const SharedJsonWriter writer = makeSharedJsonWriter();
    // The NaN sits two levels down beside a valid member: encode() must give nothing at all, not
    // the part that worked.
    EXPECT_FALSE(writer.encode(QJsonObject{{"ok", 1}, {"bad", QJsonArray{std::nan("")}}}));
    EXPECT_FALSE(writer.encode(QJsonValue(HUGE_VAL)));
}

TEST(SharedJsonWriterTest, DatesInWholeSecondsOfUtc)
{
    const SharedJsonWriter writer = makeSharedJsonWriter();
    // The 989 ms are dropped, not rounded, which would give second 54.
    const QDateTime withMilliseconds(QDate(2025, 3, 14), QTime(9, 26, 53, 989), Qt::UTC);
    EXPECT_EQ(writer.dateText(withMilliseconds), "2025-03-14T09:26:53Z");
    // 11:26:53 at two hours ahead of UTC is 09:26:53Z.
    const QDateTime elsewhere(QDate(2025, 3, 14), QTime(11, 26, 53), Qt::OffsetFromUTC, 2 * 3600);
    EXPECT_EQ(writer.dateText(elsewhere), "2025-03-14T09:26:53Z");
    EXPECT_EQ(writer.dateText(distantPast()), "0001-01-01T00:00:00Z");
}

}
