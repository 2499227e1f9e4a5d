/*
 * Checks the JSON status file that a RegistryStore keeps beside its registry: when it appears, its
 * mode and keys, and which runs it lists in which state. Each test saves a registry in the
 * sandbox, starts a store on it, acts through that store, and reads the file back from disk. The
 * commands are real shell processes, so their state changes are awaited by polling.
 */
#include "RunState.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "CLIBridge.h"
#include "ManagedRun.h"
#include "support/RecordingOpener.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <csignal>
#include <unistd.h>

namespace {

// Anchored at both ends, so fractions of a second or a numeric offset in place of the Z fail the
// match.
const QRegularExpression kWholeSecondDate(QStringLiteral("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\dZ$"));

// Comparing whole key sets makes a test fail on an unexpected key as well as on a missing one.
QSet<QString> keysOf(const QJsonObject &object)
{
    const QStringList keys = object.keys();
    return QSet<QString>(keys.begin(), keys.end());
}

class StatusFileTest : public Sandbox
{
protected:
    // The runs and the store go before the sandbox that holds their files. A test that ends before
    // storeWith leaves m_store null, hence the check.
    void TearDown() override
    {
        if (m_store) {
            m_store->terminateAllRuns();
            m_store.reset();
        }
        Sandbox::TearDown();
    }

    // The records reach the store through the file on disk, not directly. An empty `registry`
    // selects the sandbox's usual path. The reference returned lasts until TearDown or another
    // call, as both drop the store it refers to.
    RegistryStore &storeWith(const QList<ProjectRecord> &records, const QString &registry = {})
    {
        ProjectRegistry contents;
        contents.projects = records;
        const QString file = registry.isEmpty() ? registryPath() : registry;
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        EXPECT_TRUE(out.open(QIODevice::WriteOnly));
        out.write(RegistryCodec::encode(contents));
        // Closing flushes the buffered bytes, which the store started next has to find complete.
        out.close();
        m_store = startedStore(file);
        return *m_store;
    }

    // Reads the file anew on each call, so polling sees every rewrite. Text that does not parse
    // gives an empty object, which looks the same as a file without runs.
    QJsonObject status() const
    {
        return QJsonDocument::fromJson(readFile(m_store->statusFilePath())).object();
    }

    // The entries of one imlet in the file on disk, in file order.
    QList<QJsonObject> entriesOf(const QUuid &id) const
    {
        QList<QJsonObject> found;
        for (const QJsonValue &entry : status().value("runs").toArray()) {
            if (entry.toObject().value("id").toString() == uuidText(id))
                found << entry.toObject();
        }
        return found;
    }

    // Gives an empty string unless there is exactly one entry, so a duplicate fails a comparison
    // just as a missing entry does. An imlet with both a failed run and an outside copy has two
    // entries and yields "".
    QString stateOf(const QUuid &id) const
    {
        const QList<QJsonObject> entries = entriesOf(id);
        return entries.size() == 1 ? entries.first().value("state").toString() : QString();
    }

    static bool ended(ManagedRun *run) { return waitUntil([run] { return !run->isRunning(); }); }

    std::unique_ptr<RegistryStore> m_store;
    RecordingOpener m_opener;
};

TEST_F(StatusFileTest, TheBridgeStartWritesAPrivateFileThatQuitRemoves)
{
    RegistryStore &store = storeWith({});
    const QString file = path(".local/share/Imlet/Status.json");
    ASSERT_EQ(store.statusFilePath(), file);
    // No run exists and writeStatusFile is not called, so the file checked below has to come from
    // starting the bridge.
    startCLIBridge(store);

    ASSERT_TRUE(QFileInfo::exists(file));
    EXPECT_EQ(modeOf(file) & 0777, 0600u) << "its addresses may carry login tokens";
    const QJsonObject document = status();
    EXPECT_EQ(keysOf(document), (QSet<QString>{"appPID", "runs", "updatedAt"}));
    EXPECT_EQ(document.value("appPID").toInteger(), qint64(::getpid()));
    EXPECT_TRUE(kWholeSecondDate.match(document.value("updatedAt").toString()).hasMatch());
    // Checked apart from the emptiness, because toArray() also gives an empty array when the value
    // is missing or of another type.
    EXPECT_TRUE(document.value("runs").isArray());
    EXPECT_TRUE(document.value("runs").toArray().isEmpty());

    store.removeStatusFile();
    EXPECT_FALSE(QFileInfo::exists(file));
    // Removing it again, with the file already gone, has to be harmless.
    store.removeStatusFile();
}

TEST_F(StatusFileTest, TheFileLiesBesideARegistryPlacedElsewhere)
{
    const QString elsewhere = path("synced/lists/projects.json");
    RegistryStore &store = storeWith({}, elsewhere);
    store.writeStatusFile();
    EXPECT_TRUE(QFileInfo::exists(path("synced/lists/Status.json")));
    EXPECT_FALSE(QFileInfo::exists(path(".local/share/Imlet/Status.json")));
}

TEST_F(StatusFileTest, ARunIsListedFromItsStartUntilItHasStopped)
{
    const int port = freeLoopbackPort();
    const QString go = path("go");
    // The loop holds the server back until the file `go` exists, which keeps the run in its
    // starting state for as long as the test needs. The exec then puts the server in the shell's
    // place.
    ProjectRecord record = commandImlet("web", "while [ ! -f '" + QFile::encodeName(go) + "' ]; do sleep 0.05; done\n"
                                               "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    record.preferredPort = port;
    RegistryStore &store = storeWith({record});
    startCLIBridge(store);

    store.open(record, true);
    ManagedRun *run = store.run(record.id);
    ASSERT_TRUE(run) << store.errorMessage().toStdString();
    // The start itself rewrites the file.
    QList<QJsonObject> entries = entriesOf(record.id);
    ASSERT_EQ(entries.size(), 1);
    QJsonObject entry = entries.first();
    EXPECT_EQ(keysOf(entry), (QSet<QString>{"id", "name", "state", "processGroup", "ports", "startedAt", "log"}))
        << "no url while none is known, no exitStatus while it runs";
    EXPECT_EQ(entry.value("state").toString(), "starting");
    EXPECT_EQ(entry.value("name").toString(), "web");
    EXPECT_EQ(entry.value("processGroup").toInteger(), qint64(run->processGroup()));
    EXPECT_EQ(entry.value("ports").toArray(), QJsonArray());
    EXPECT_EQ(entry.value("log").toString(), run->logURL().toLocalFile());
    EXPECT_TRUE(QFileInfo::exists(entry.value("log").toString()));
    EXPECT_EQ(entry.value("startedAt").toString(), run->startedAt().toUTC().toString("yyyy-MM-ddTHH:mm:ssZ"));

    // Releases the script. The test itself asks for no write after this, so the change to
    // "running" has to reach the disk through the store's own updates.
    writeFile("go", "");
    ASSERT_TRUE(waitUntil([&] { return stateOf(record.id) == "running"; }));
    entry = entriesOf(record.id).first();
    EXPECT_EQ(entry.value("ports").toArray(), QJsonArray{port});
    // Stops the test when no url was written, before the next line dereferences detectedURL().
    ASSERT_TRUE(entry.contains("url"));
    EXPECT_EQ(entry.value("url").toString(), run->detectedURL()->toString());
    EXPECT_FALSE(entry.contains("exitStatus"));
    // Looks at the raw bytes, since parsing turns the escaped slashes back into plain ones.
    EXPECT_TRUE(readFile(store.statusFilePath()).contains("http:\\/\\/")) << "slashes inside texts are escaped";

    store.stop(record.id);
    EXPECT_EQ(stateOf(record.id), "stopping") << "the stop itself rewrites the file";
    ASSERT_TRUE(waitUntil([&] { return stateOf(record.id) == "stopped"; }));
    entry = entriesOf(record.id).first();
    ASSERT_TRUE(run->exitStatus());
    EXPECT_EQ(entry.value("exitStatus").toInteger(), qint64(*run->exitStatus()));
    // The mode is checked again because the file has been rewritten since the start.
    EXPECT_EQ(modeOf(store.statusFilePath()) & 0777, 0600u);
}

TEST_F(StatusFileTest, EndedRunsStayListedUntilTheirImletIsRemoved)
{
    const ProjectRecord failing = commandImlet("failing", "exit 3\n");
    // The shell ignores TERM, and the sleep it starts inherits that, so a polite stop does not end
    // the run. `ready` is touched after the trap is set, so its presence tells the test that the
    // trap is in force.
    const ProjectRecord stubborn = commandImlet("stubborn", "trap '' TERM\ntouch \"$HOME/ready\"\nsleep 60 & wait\n");
    RegistryStore &store = storeWith({failing, stubborn});

    store.open(failing, false);
    ASSERT_TRUE(store.run(failing.id));
    ASSERT_TRUE(waitUntil([&] { return stateOf(failing.id) == "failed"; }));
    EXPECT_EQ(entriesOf(failing.id).first().value("exitStatus").toInteger(), 3);

    store.open(stubborn, false);
    ManagedRun *run = store.run(stubborn.id);
    ASSERT_TRUE(run);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("ready")); }));
    store.remove(stubborn);
    ASSERT_EQ(store.run(stubborn.id), run) << "the run lives on while it stops";
    store.writeStatusFile();
    EXPECT_TRUE(entriesOf(stubborn.id).isEmpty());
    EXPECT_EQ(stateOf(failing.id), "failed");
    ended(run);
}

TEST_F(StatusFileTest, OutsideCopiesAreListedBesideEndedRunsButNeverBesideRunningOnes)
{
    const ProjectRecord ended = commandImlet("web 10", "exit 3\n");
    const ProjectRecord running = commandImlet("Web 2", "touch \"$HOME/ready\"\nexec sleep 60\n");
    const ProjectRecord onlyOutside = commandImlet("alpha", "exit 0\n");
    RegistryStore &store = storeWith({ended, running, onlyOutside});

    store.open(ended, false);
    ASSERT_TRUE(store.run(ended.id));
    // The local record `ended` hides the helper of the same name, so the call has to be qualified.
    ASSERT_TRUE(StatusFileTest::ended(store.run(ended.id)));
    store.open(running, false);
    ASSERT_TRUE(store.run(running.id));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path("ready")); }));

    const QUuid unknown = QUuid::createUuid();
    QMap<QUuid, OutsideRun> outside;
    outside.insert(ended.id, OutsideRun{4242, 4242, 5173, "node", std::nullopt});
    outside.insert(running.id, OutsideRun{4343, 4343, 5174, "node", std::nullopt});
    // Only here do the first two numbers differ, so the check for 4440 below proves that
    // processGroup comes from the second.
    outside.insert(onlyOutside.id, OutsideRun{4444, 4440, 8000, "python3", QStringLiteral("Terminal")});
    outside.insert(unknown, OutsideRun{4545, 4545, 8001, "python3", std::nullopt});
    store.setOutsideRuns(outside);
    store.writeStatusFile();

    // Two runs and four outside copies give four entries: the copy of the running imlet and the
    // one whose id is not in the registry are left out.
    QStringList order;
    for (const QJsonValue &entry : status().value("runs").toArray())
        order << entry.toObject().value("name").toString() + ":" + entry.toObject().value("state").toString();
    // Entries of one name come in no particular order.
    ASSERT_EQ(order.size(), 4) << order.join(", ").toStdString();
    // The order ignores case and compares numbers by value: alpha, Web 2, web 10. Plain character
    // order would put "Web 2" first, and ignoring case alone would put "web 10" before "Web 2", as
    // 1 sorts before 2.
    EXPECT_EQ(order[0], "alpha:outside");
    EXPECT_EQ(order[1], "Web 2:starting");
    EXPECT_EQ(QSet<QString>(order.begin() + 2, order.end()), (QSet<QString>{"web 10:failed", "web 10:outside"}));

    const QJsonObject copy = entriesOf(onlyOutside.id).first();
    EXPECT_EQ(keysOf(copy), (QSet<QString>{"id", "name", "state", "processGroup", "ports", "url", "startedAt", "log"}));
    EXPECT_EQ(copy.value("name").toString(), "alpha") << "the imlet's name, not the process's";
    EXPECT_EQ(copy.value("processGroup").toInteger(), 4440);
    EXPECT_EQ(copy.value("ports").toArray(), QJsonArray{8000});
    EXPECT_EQ(copy.value("url").toString(), "http://localhost:8000/");
    // The outside run was given no start time or log, yet both keys stay, with a fixed date and an
    // empty text.
    EXPECT_EQ(copy.value("startedAt").toString(), "0001-01-01T00:00:00Z");
    EXPECT_EQ(copy.value("log").toString(), "");
    EXPECT_EQ(entriesOf(running.id).size(), 1);
    EXPECT_TRUE(entriesOf(unknown).isEmpty());
}

}
