#include "ImletStatusFile.h"

#include "Timestamp.h"

#include <gtest/gtest.h>

namespace {

const QUuid kTallyId = QUuid::fromString(QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60"));
const QUuid kDocsId = QUuid::fromString(QStringLiteral("0F4E2D6A-1B3C-4A5E-8F7D-9C2B1A3E5D70"));

ImletStatusFile::Run named(const QString &name, const QUuid &id = QUuid::createUuid())
{
    ImletStatusFile::Run run;
    run.id = id;
    run.name = name;
    return run;
}

// ---------------------------------------------------------------- writing

TEST(ImletStatusFileTest, EncodesTheBytesTheHelperHasAlwaysRead)
{
    ImletStatusFile document;
    document.appPID = 4242;
    document.updatedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53, 589), Qt::UTC);

    ImletStatusFile::Run failed;
    failed.id = kTallyId;
    failed.name = QStringLiteral("tally \"v2\" caf\u00e9/\u279c");
    failed.state = QStringLiteral("failed");
    failed.processGroup = 77;
    failed.ports = {3000, 3001};
    failed.url = QStringLiteral("http://localhost:3000/?token=a/b");
    // Two hours east of UTC, and a fraction the file has no room for.
    failed.startedAt = QDateTime(QDate(2025, 3, 14), QTime(11, 0, 1, 999), Qt::OffsetFromUTC, 7200);
    failed.exitStatus = 3;
    failed.log = QStringLiteral("/logs/tally.log");

    ImletStatusFile::Run outside;
    outside.id = kDocsId;
    outside.name = QStringLiteral("docs");
    outside.state = QStringLiteral("outside");
    outside.processGroup = 600;
    outside.ports = {5000};
    outside.url = QStringLiteral("http://localhost:5000/");
    outside.startedAt = distantPast();

    document.runs = {failed, outside};
    const std::optional<QByteArray> bytes = document.encode();
    ASSERT_TRUE(bytes);
    EXPECT_EQ(*bytes, QByteArray(R"({
  "appPID" : 4242,
  "runs" : [
    {
      "exitStatus" : 3,
      "id" : "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
      "log" : "\/logs\/tally.log",
      "name" : "tally \"v2\" caf)" "\xc3\xa9" R"(\/)" "\xe2\x9e\x9c" R"(",
      "ports" : [
        3000,
        3001
      ],
      "processGroup" : 77,
      "startedAt" : "2025-03-14T09:00:01Z",
      "state" : "failed",
      "url" : "http:\/\/localhost:3000\/?token=a\/b"
    },
    {
      "id" : "0F4E2D6A-1B3C-4A5E-8F7D-9C2B1A3E5D70",
      "log" : "",
      "name" : "docs",
      "ports" : [
        5000
      ],
      "processGroup" : 600,
      "startedAt" : "0001-01-01T00:00:00Z",
      "state" : "outside",
      "url" : "http:\/\/localhost:5000\/"
    }
  ],
  "updatedAt" : "2025-03-14T09:26:53Z"
})"));
}

TEST(ImletStatusFileTest, SortsNamesAsAFileBrowserDoes)
{
    struct Row {
        const char *what;
        QStringList names;
        QStringList sorted;
    };
    const Row rows[] = {
        {"2 before 10", {"web 10", "web 2"}, {"web 2", "web 10"}},
        {"letter case does not count", {"beta", "Alpha", "alpha 2", "Beta 1"}, {"Alpha", "alpha 2", "beta", "Beta 1"}},
    };
    for (const Row &row : rows) {
        QList<ImletStatusFile::Run> runs;
        for (const QString &name : row.names)
            runs.append(named(name));
        ImletStatusFile::sortByName(runs);
        QStringList names;
        for (const auto &run : runs)
            names << run.name;
        EXPECT_EQ(names, row.sorted) << row.what;
    }

    // Equal names keep the order they came in.
    const QUuid first = QUuid::createUuid(), second = QUuid::createUuid();
    QList<ImletStatusFile::Run> runs{named("Same", first), named("same", second)};
    ImletStatusFile::sortByName(runs);
    EXPECT_EQ(runs[0].id, first);
    EXPECT_EQ(runs[1].id, second);
}

}
