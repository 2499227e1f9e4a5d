/*
 * Feeds status documents to StatusSnapshot::decode and checks the values read and the inputs
 * turned down. The tests wrap one run in a complete document through document(), so a row differs
 * from a readable file in a single respect.
 */
#include "StatusSnapshot.h"

#include <gtest/gtest.h>

namespace {

QByteArray document(const QByteArray &run)
{
    // The run is spliced into the array as it stands, so it has to be a whole JSON object with its
    // braces.
    return R"({"appPID": 4242, "updatedAt": "2025-03-14T09:26:53Z", "runs": [)" + run + "]}";
}

// The raw string keeps the backslashes, so the decoder really sees "\/" and has to turn it into
// "/" for the address and log path to match.
const QByteArray kFullRun = R"({"id": "3b2f6c1e-8d4a-4c1b-9e7f-2a5d8c3b1f60", "name": "tally", "state": "failed",
    "processGroup": 77, "ports": [3000, 3001], "url": "http:\/\/localhost:3000\/", "startedAt": "2025-03-14T09:26:53Z",
    "exitStatus": 3, "log": "\/tmp\/tally.log"})";

}

TEST(StatusSnapshotTest, ReadsTheApplicationsStatusFile)
{
    const std::optional<StatusSnapshot> snapshot = StatusSnapshot::decode(document(kFullRun));
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->appPID, 4242);
    ASSERT_EQ(snapshot->runs.size(), 1);
    const StatusSnapshot::Run &run = snapshot->runs.first();
    // QUuid compares by value, so the lower case id in the document equals this upper case one.
    EXPECT_EQ(run.id, QUuid::fromString(QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60")));
    EXPECT_EQ(run.ports, (QList<qint64>{3000, 3001}));
    EXPECT_EQ(run.url, QStringLiteral("http://localhost:3000/"));
    EXPECT_EQ(run.exitStatus, 3);
    EXPECT_EQ(run.log, QStringLiteral("/tmp/tally.log"));
}

TEST(StatusSnapshotTest, OnlyAddressAndExitStatusMayBeMissing)
{
    struct Row {
        const char *name;
        QByteArray bytes;
        bool reads;
    };
    // These are the members of a run without the braces, the process group and the ports, which
    // the rows add or leave out.
    const QByteArray base = R"("id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "state": "running",
        "startedAt": "2025-03-14T09:26:53Z", "log": "")";
    // One bad run makes the whole document unreadable instead of being skipped. The last row keeps
    // 40 bytes, which end inside the text of "updatedAt".
    const Row rows[] = {
        {"no address and no exit status", document("{" + base + R"(, "processGroup": 7, "ports": []})"), true},
        {"null address", document("{" + base + R"(, "processGroup": 7, "ports": [], "url": null})"), true},
        {"no process group", document("{" + base + R"(, "ports": []})"), false},
        {"a port that is no whole number", document("{" + base + R"(, "processGroup": 7, "ports": [3000.5]})"),
         false},
        {"a port given as text", document("{" + base + R"(, "processGroup": 7, "ports": ["3000"]})"), false},
        {"an id that is no UUID", document(R"({"id": "tally", "name": "tally", "state": "running",
            "startedAt": "x", "log": "", "processGroup": 7, "ports": []})"), false},
        {"no pid of the application", R"({"updatedAt": "x", "runs": []})", false},
        {"half a file", document(kFullRun).left(40), false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(StatusSnapshot::decode(row.bytes).has_value(), row.reads);
    }
}
