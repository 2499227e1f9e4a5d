#include "ImletStatusFile.h"

#include "Timestamp.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const QUuid kTallyId = QUuid::fromString(QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60"));
const QUuid kDocsId = QUuid::fromString(QStringLiteral("0F4E2D6A-1B3C-4A5E-8F7D-9C2B1A3E5D70"));

const QDateTime kStarted(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC);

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

// ---------------------------------------------------------------- reading

QByteArray document(const QByteArray &run)
{
    return R"({"appPID": 4242, "updatedAt": "2025-03-14T09:26:53Z", "runs": [)" + run + "]}";
}

const QByteArray kFullRun = R"({"id": "3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60", "name": "tally", "state": "failed",
    "processGroup": 77, "ports": [3000, 3001], "url": "http:\/\/localhost:3000\/", "startedAt": "2025-03-14T09:26:53Z",
    "exitStatus": 3, "log": "\/tmp\/tally.log"})";

TEST(ImletStatusFileTest, ReadsTheApplicationsStatusFile)
{
    const std::optional<ImletStatusFile> status = ImletStatusFile::decode(document(kFullRun));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->appPID, 4242);
    EXPECT_EQ(status->updatedAt, kStarted);
    ASSERT_EQ(status->runs.size(), 1);
    const ImletStatusFile::Run &run = status->runs.first();
    EXPECT_EQ(run.id, kTallyId);
    EXPECT_EQ(run.ports, (QList<qint64>{3000, 3001}));
    EXPECT_EQ(run.url, QStringLiteral("http://localhost:3000/"));
    EXPECT_EQ(run.startedAt, kStarted);
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.log, QStringLiteral("/tmp/tally.log"));
}

TEST(ImletStatusFileTest, OnlyAddressAndExitStatusMayBeMissing)
{
    struct Row {
        const char *name;
        QByteArray bytes;
        bool reads;
    };
    const QByteArray base = R"("id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "state": "running",
        "startedAt": "2025-03-14T09:26:53Z", "log": "")";
    const QByteArray noDate = R"("id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "state": "running",
        "log": "", "processGroup": 7, "ports": [])";
    const Row rows[] = {
        {"no address and no exit status", document("{" + base + R"(, "processGroup": 7, "ports": []})"), true},
        {"null address", document("{" + base + R"(, "processGroup": 7, "ports": [], "url": null})"), true},
        {"null exit status", document("{" + base + R"(, "processGroup": 7, "ports": [], "exitStatus": null})"),
         true},
        {"a start time with a fraction and an offset",
         document("{" + noDate + R"(, "startedAt": "2025-03-14T11:26:53.250+02:00"})"), true},
        {"no runs at all", R"({"appPID": 1, "updatedAt": "2025-03-14T09:26:53Z", "runs": []})", true},
        {"no process group", document("{" + base + R"(, "ports": []})"), false},
        {"a port that is no whole number", document("{" + base + R"(, "processGroup": 7, "ports": [3000.5]})"),
         false},
        {"a port given as text", document("{" + base + R"(, "processGroup": 7, "ports": ["3000"]})"), false},
        {"a process group beyond 53 bits",
         document("{" + base + R"(, "processGroup": 18014398509481984, "ports": []})"), false},
        {"an address that is no text", document("{" + base + R"(, "processGroup": 7, "ports": [], "url": 3000})"),
         false},
        {"an exit status given as text",
         document("{" + base + R"(, "processGroup": 7, "ports": [], "exitStatus": "3"})"), false},
        {"an id that is no UUID", document(R"({"id": "tally", "name": "tally", "state": "running",
            "startedAt": "2025-03-14T09:26:53Z", "log": "", "processGroup": 7, "ports": []})"), false},
        {"a start time that is no date", document("{" + noDate + R"(, "startedAt": "x"})"), false},
        {"a run that is no object", document(R"("tally")"), false},
        {"no pid of the application", R"({"updatedAt": "2025-03-14T09:26:53Z", "runs": []})", false},
        {"an update time that is no date", R"({"appPID": 1, "updatedAt": "yesterday", "runs": []})", false},
        {"runs that are no list", R"({"appPID": 1, "updatedAt": "2025-03-14T09:26:53Z", "runs": {}})", false},
        {"a list, not an object", "[]", false},
        {"half a file", document(kFullRun).left(40), false},
        {"an empty file", "", false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(ImletStatusFile::decode(row.bytes).has_value(), row.reads);
    }
}

TEST(ImletStatusFileTest, AWordOfANewerApplicationReadsAsARunStillGoing)
{
    const std::optional<ImletStatusFile> status = ImletStatusFile::decode(document(R"({"id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
        "name": "tally", "state": "paused", "processGroup": 7, "ports": [], "startedAt": "2025-03-14T09:26:53Z",
        "log": ""})"));
    ASSERT_TRUE(status);
    EXPECT_EQ(status->runs.first().state, QStringLiteral("paused"));
    EXPECT_EQ(status->activeRuns().size(), 1) << "a reader never hides what may be running";
}

TEST(ImletStatusFileTest, AMissingFileReadsAsNone)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    EXPECT_FALSE(ImletStatusFile::read(folder.filePath(QStringLiteral("Status.json"))));
    EXPECT_EQ(ImletStatusFile::pathBeside(folder.filePath(QStringLiteral("projects.json"))),
              folder.filePath(QStringLiteral("Status.json")));
}

// ---------------------------------------------------------------- both ways

ImletStatusFile::Run runOf(const QUuid &id, const QString &name, const QString &state)
{
    ImletStatusFile::Run run = named(name, id);
    run.state = state;
    run.processGroup = 4242;
    run.startedAt = kStarted;
    run.log = QStringLiteral("/home/someone/.local/state/Imlet/Logs/") + name + QStringLiteral(".log");
    return run;
}

TEST(ImletStatusFileTest, WhatIsWrittenReadsBackTheSame)
{
    ImletStatusFile::Run running = runOf(kTallyId, QStringLiteral("tally"), QStringLiteral("running"));
    running.ports = {3000, 3001};
    running.url = QStringLiteral("http://localhost:3000/?token=a/b%2Fc&next=\\x");

    ImletStatusFile::Run outside = runOf(kDocsId, QStringLiteral("docs"), QStringLiteral("outside"));
    outside.processGroup = 600;
    outside.ports = {5000};
    outside.url = QStringLiteral("http://localhost:5000/");
    outside.startedAt = distantPast();
    outside.log.clear();

    ImletStatusFile::Run failed = runOf(kTallyId, QStringLiteral("tally"), QStringLiteral("failed"));
    failed.exitStatus = 137;
    failed.log = QStringLiteral("/logs/tally 2025-03-14 09.26.53.log");

    ImletStatusFile::Run starting = runOf(kDocsId, QStringLiteral("docs"), QStringLiteral("starting"));
    starting.startedAt = QDateTime(QDate(2025, 3, 14), QTime(11, 26, 53), Qt::OffsetFromUTC, 7200);

    ImletStatusFile::Run wide = runOf(kDocsId, QStringLiteral("docs"), QStringLiteral("stopped"));
    wide.processGroup = (qint64(1) << 53) - 1;
    wide.exitStatus = -1;

    const QStringList oddNames = {
        QStringLiteral("a/b\\c \"quoted\""),
        QStringLiteral("line\nbreak\ttab\x01\x1b[2J"),
        QStringLiteral("caf\u00e9 \u279c \U0001F680"),
        QStringLiteral(""),
        QStringLiteral("  null  "),
        QStringLiteral("\u2028separator\u2029"),
    };
    QList<ImletStatusFile::Run> odd;
    for (const QString &name : oddNames)
        odd.append(runOf(QUuid::createUuid(), name, QStringLiteral("stopped")));

    const auto document = [](const QList<ImletStatusFile::Run> &runs) {
        ImletStatusFile status;
        status.appPID = 31337;
        status.updatedAt = kStarted.addSecs(60);
        status.runs = runs;
        return status;
    };
    struct Row {
        const char *name;
        ImletStatusFile status;
    };
    const Row rows[] = {
        {"no runs", document({})},
        {"an outside copy, begun in the distant past", document({outside})},
        {"a run with a failed exit status and a log", document({failed})},
        {"a running run with ports and an address", document({running})},
        {"an ended run and an outside copy of one imlet", document({failed, outside})},
        {"a start time in another zone", document({starting})},
        {"numbers as wide as the file carries", document({wide})},
        {"odd names", document(odd)},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const std::optional<QByteArray> bytes = row.status.encode();
        ASSERT_TRUE(bytes);
        const std::optional<ImletStatusFile> read = ImletStatusFile::decode(*bytes);
        ASSERT_TRUE(read) << bytes->toStdString();
        EXPECT_EQ(*read, row.status) << bytes->toStdString();
        EXPECT_EQ(read->encode(), bytes) << "a second write gives the same bytes";
    }
}

}
