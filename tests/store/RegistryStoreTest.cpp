/*
 * Runs a RegistryStore on registry files in a sandboxed home and checks what it lists, writes,
 * announces and refuses while other writers change the same file. Other programs are played by
 * python3 scripts that follow the lock protocol and by helpers that rewrite the file directly. The
 * usual path is to write a registry, start a store, change the file or call the store, and then
 * compare the store's list with the file decoded afresh. Tests call reloadIfChanged() when they
 * want the reload at once, and wait for the list to change when the watcher itself is on trial.
 * RegistryStoreTest needs only files; RegistryStoreSaveTest also starts real processes, which must
 * be stopped before the sandbox goes.
 */
#include "ConnectionStore.h"
#include "IdentityKeyStorage.h"
#include "ImletRemovals.h"
#include "RegistryCodec.h"
#include "RegistryFile.h"
#include "RegistryStore.h"
#include "SharingCenter.h"
#include "SharingFile.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "LinkPreviewStore.h"
#include "Defaults.h"
#include "ManagedRun.h"
#include "ProfileStore.h"
#include "support/ProcessSandbox.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDirIterator>
#include <QMetaProperty>
#include <QProcess>
#include <QSignalSpy>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The AI-tool skill's side of the lock protocol: lock projects.lock with
// fcntl.flock, re-read, add records, replace the file, unlock.
const char *const kSkillWriter = R"PY(
import fcntl, json, os, sys, time, uuid
registry, count, prefix = sys.argv[1], int(sys.argv[2]), sys.argv[3]
hold = float(sys.argv[4]) if len(sys.argv) > 4 else 0.0
lock_path = os.path.splitext(registry)[0] + ".lock"
for i in range(count):
    with open(lock_path, "a+") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if hold:
            print("locked", flush=True)
            time.sleep(hold)
        try:
            with open(registry) as f:
                doc = json.load(f)
        except FileNotFoundError:
            doc = {"version": 1, "projects": []}
        now = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
        doc["projects"].append({
            "id": str(uuid.uuid4()).upper(), "name": "%s %d" % (prefix, i), "summary": "",
            "source": "Claude Code", "projectPath": "/tmp", "launch": {"kind": "none", "target": ""},
            "isFavorite": False, "createdAt": now, "updatedAt": now})
        tmp = "%s.%d.tmp" % (registry, os.getpid())
        with open(tmp, "w") as f:
            json.dump(doc, f, indent=2)
        os.replace(tmp, registry)
print("done", flush=True)
)PY";

// Holds the lock for the given number of seconds and writes nothing. The "locked" line is flushed
// at once because Python buffers output to a pipe, and the test waits for that line to know the
// lock is taken.
const char *const kLockHolder = R"PY(
import fcntl, sys, time
with open(sys.argv[1], "a+") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    print("locked", flush=True)
    time.sleep(float(sys.argv[2]))
)PY";

// Both dates are the same, and the project folder is only a path that nothing creates. The launch
// is "none", so these records suit tests that start no process.
ProjectRecord makeRecord(const QString &name, const QString &updatedAt = QStringLiteral("2025-03-14T09:26:53.589Z"))
{
    return ProjectRecord(QUuid::createUuid(), name, QStringLiteral("Does things."), QStringLiteral("Codex"),
                         QStringLiteral("~/") + name, LaunchAction::none(), std::nullopt, std::nullopt, false,
                         updatedAt, updatedAt);
}

class RegistryStoreTest : public Sandbox
{
protected:
    // Rewrites the file in place without taking the lock. Tests use it to set up a registry and
    // also as another program's change while a store is running. A version other than 1 lets a
    // test see whether a save keeps the number it found.
    void writeRegistry(const QList<ProjectRecord> &records, qint64 version = 1)
    {
        ProjectRegistry registry;
        registry.version = version;
        registry.projects = records;
        QDir().mkpath(QFileInfo(registryPath()).absolutePath());
        QFile file(registryPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(RegistryCodec::encode(registry));
    }

    // Decodes the file itself, so a test sees what was really written and not what the store
    // believes. A file that doesn't decode is reported as a failure and then stands as an empty
    // registry, so the test can run on to its end.
    ProjectRegistry readRegistry() const
    {
        auto decoded = RegistryCodec::decode(readFile(registryPath()));
        EXPECT_TRUE(decoded) << decoded.error.toStdString();
        return decoded.registry.value_or(ProjectRegistry::empty());
    }

    static QStringList names(const QList<ProjectRecord> &records)
    {
        QStringList result;
        for (const ProjectRecord &r : records)
            result << r.name;
        return result;
    }

    // Starts a python3 script and waits for its first line when asked to.
    std::unique_ptr<QProcess> startPython(const char *script, const QStringList &arguments, bool waitForLine)
    {
        // With waitForLine set, this returns only after the script's first line. For a script that
        // prints "locked" that means it holds the lock before the test goes on. The caller has to
        // keep the process object, since destroying a QProcess kills its program.
        auto process = std::make_unique<QProcess>();
        process->start(QStringLiteral("python3"), QStringList{QStringLiteral("-c"), QString::fromUtf8(script)} + arguments);
        EXPECT_TRUE(process->waitForStarted());
        if (waitForLine) {
            EXPECT_TRUE(waitUntil([&] { return process->canReadLine(); }))
                << process->readAllStandardError().toStdString();
        }
        return process;
    }
};

TEST_F(RegistryStoreTest, FirstLaunchWritesAnEmptyPrivateRegistry)
{
    RegistryStore store(registryPath());
    store.start();

    EXPECT_TRUE(store.projects().isEmpty());
    EXPECT_FALSE(store.selectedID());
    EXPECT_TRUE(store.errorMessage().isEmpty());
    EXPECT_FALSE(store.isRegistryUnreadable());
    const QJsonObject written = QJsonDocument::fromJson(readFile(registryPath())).object();
    // The whole object is compared, so a member beyond these two would fail the test as well.
    EXPECT_EQ(written, (QJsonObject{{"projects", QJsonArray()}, {"version", 1}}));
    EXPECT_EQ(modeOf(registryPath()), mode_t(0600));
    EXPECT_EQ(modeOf(QFileInfo(registryPath()).absolutePath()), mode_t(0700));
}

// The application makes its store before the views and the followers that
// hear it; until start() the store must not have read, taken or watched
// anything they would miss.
TEST_F(RegistryStoreTest, AStoreThatIsNotStartedHasLoadedAndWatchesNothing)
{
    const ProjectRecord listed = makeRecord("listed");
    writeRegistry({listed});
    // This stands for a run recorded by an earlier launch. The started store takes the file away
    // further down, so finding it still there after the idle stores are made shows that
    // construction alone does nothing to it.
    const QString running = writeFile(".local/share/Imlet/Running.json",
                                      "[{\"projectID\": \"" + uuidText(QUuid::createUuid()).toLatin1()
                                          + "\", \"name\": \"old\", \"processGroup\": 4242}]");
    writeFile(".local/share/Imlet/Feedback/notes.json",
              R"([{"id": "11111111-0000-4000-8000-000000000001", "imletID": ")" + uuidText(listed.id).toLatin1()
                  + R"(", "from": "Ann", "note": "hi", "receivedAt": "2025-03-14T09:26:53Z"}])");
    const QString elsewhere = path("elsewhere/projects.json");

    RegistryStore idle(registryPath());
    RegistryStore idleWithoutFile(elsewhere);
    EXPECT_TRUE(idle.projects().isEmpty());
    EXPECT_FALSE(idle.selectedID());
    EXPECT_TRUE(idle.feedbackNotes().isEmpty());
    EXPECT_TRUE(QFileInfo::exists(running)) << "the last launch's record is left for start()";
    EXPECT_NE(LinkPreviewStore::shared().folder(), idle.linkPreviewFolder());
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(elsewhere).absolutePath())) << "no first registry is made";

    // Another program's change reaches a started store, never the idle one.
    RegistryStore started(registryPath());
    started.start();
    EXPECT_FALSE(QFileInfo::exists(running));
    writeRegistry({listed, makeRecord("added")});
    // The wait lets the watcher's change arrive. An idle store that watched the file would have
    // had the same chance to hear of it, which gives the next check its meaning.
    ASSERT_TRUE(waitUntil([&] { return started.projects().size() == 2; }, std::chrono::seconds(10)));
    EXPECT_TRUE(idle.projects().isEmpty());

    // Starting reads the file as it is now, so the idle store goes straight to two records and
    // takes in the feedback it had left alone.
    idle.start();
    EXPECT_EQ(idle.projects().size(), 2);
    EXPECT_EQ(idle.feedbackNotes().value(listed.id).size(), 1);
}

TEST_F(RegistryStoreTest, ListsNewestFirstAndKeepsFileOrderForTies)
{
    // The two January records share one date and must stay in file order, and "yesterday" is no
    // date the store can read, so that record goes to the end. The expected order is march,
    // january, january too, undated.
    writeRegistry({
        makeRecord("january", "2025-01-01T00:00:00.000Z"),
        makeRecord("undated", "yesterday"),
        makeRecord("march", "2025-03-01T00:00:00.000Z"),
        makeRecord("january too", "2025-01-01T00:00:00.000Z"),
    });
    RegistryStore store(registryPath());
    store.start();
    EXPECT_EQ(names(store.projects()), (QStringList{"march", "january", "january too", "undated"}));
    // The file keeps the order its writers gave it.
    EXPECT_EQ(names(readRegistry().projects), (QStringList{"january", "undated", "march", "january too"}));
}

TEST_F(RegistryStoreTest, SelectionComesBackFromTheLastLaunch)
{
    const ProjectRecord older = makeRecord("older", "2025-01-01T00:00:00.000Z");
    const ProjectRecord newer = makeRecord("newer", "2025-02-01T00:00:00.000Z");
    writeRegistry({older, newer});
    {
        RegistryStore store(registryPath());
        store.start();
        EXPECT_EQ(store.selectedID(), newer.id) << "without a remembered id the first record is selected";
        // The older record is chosen on purpose: a new store selects the newest one when it
        // remembers nothing, so getting "older" back can only come from the remembered id.
        store.setSelectedID(older.id);
        // Clearing the selection keeps the remembered id.
        store.setSelectedID(std::nullopt);
    }
    EXPECT_EQ(Defaults::shared().stringValue("lastSelectedID"), uuidText(older.id));
    RegistryStore again(registryPath());
    again.start();
    EXPECT_EQ(again.selectedID(), older.id);
}

// Views bind to the selection, so only a new one is announced; the same one
// again is still remembered for the next launch.
TEST_F(RegistryStoreTest, SettingTheSameSelectionAgainIsNoChangeButIsRemembered)
{
    const ProjectRecord one = makeRecord("one", "2025-02-01T00:00:00.000Z");
    const ProjectRecord two = makeRecord("two", "2025-01-01T00:00:00.000Z");
    writeRegistry({one, two});
    RegistryStore store(registryPath());
    store.start();
    QSignalSpy spy(&store, &RegistryStore::selectedIDChanged);
    store.setSelectedID(two.id);
    // Taking the remembered id away between two identical calls shows that the second call writes
    // it again, even though it sends no signal.
    Defaults::shared().remove("lastSelectedID");
    store.setSelectedID(two.id);
    EXPECT_EQ(spy.count(), 1);
    EXPECT_EQ(Defaults::shared().stringValue("lastSelectedID"), uuidText(two.id));
}

TEST_F(RegistryStoreTest, BrokenRegistryIsLeftAloneUntilFixed)
{
    writeFile(".local/share/Imlet/projects.json", "{\"version\": 1, \"projects\": [");
    const QByteArray broken = readFile(registryPath());
    RegistryStore store(registryPath());
    store.start();

    EXPECT_TRUE(store.isRegistryUnreadable());
    EXPECT_TRUE(store.errorMessage().startsWith(
        "The project registry could not be read, so Imlet won't change it until it is fixed. "));
    EXPECT_TRUE(store.projects().isEmpty());

    // The refusal has its own wording, different from the message shown on loading, and it comes
    // before anything is written, so the broken text stays byte for byte for the user to repair.
    EXPECT_FALSE(store.save(makeRecord("new")));
    EXPECT_EQ(store.errorMessage(), QStringLiteral("Imlet can't save changes because the project registry could not "
                                                   "be read. Fix or restore projects.json first."));
    EXPECT_EQ(readFile(registryPath()), broken);

    // Reloading the same broken file does nothing; fixing it clears the error.
    store.reloadIfChanged();
    EXPECT_TRUE(store.isRegistryUnreadable());
    writeRegistry({makeRecord("fixed")});
    store.reloadIfChanged();
    EXPECT_FALSE(store.isRegistryUnreadable());
    EXPECT_TRUE(store.errorMessage().isEmpty());
    EXPECT_EQ(names(store.projects()), QStringList{"fixed"});
}

// A registry that cannot be read is the user's to fix or restore: a store
// started on it shows why in the window's error, writes nothing, and every
// save refuses with the same words.
TEST_F(RegistryStoreTest, AStoreStartedOnAnUnreadableRegistryWritesNothing)
{
    // A record's members without its name. In the fourth row this gives valid JSON that fails only
    // because the name is missing.
    const QByteArray fine = R"("id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "summary": "", "source": "Codex",
        "projectPath": "~/x", "launch": {"kind": "none", "target": ""},
        "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z")";
    struct Row {
        const char *what;
        std::optional<QByteArray> content; // nothing: a folder where the file belongs
    };
    const Row rows[] = {
        {"not JSON", QByteArray(R"({"version": 1, "projects": [)")},
        {"a list where the document belongs", QByteArray("[]")},
        {"projects that are no list", QByteArray(R"({"version": 1, "projects": {}})")},
        {"a record without its name", R"({"version": 1, "projects": [{)" + fine + "}]}"},
        {"a folder where the file belongs", std::nullopt},
    };
    const QString refused = "Imlet can't save changes because the project registry could not be read. "
                            "Fix or restore projects.json first.";
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QString folder = QFileInfo(registryPath()).absolutePath();
        // Each row begins with no registry folder at all. The last row puts a folder at the
        // registry's path, and a plain file write would not clear that away.
        QDir(folder).removeRecursively();
        if (row.content)
            writeFile(".local/share/Imlet/projects.json", *row.content);
        else
            ASSERT_TRUE(QDir().mkpath(registryPath()));
        // Names are listed before the store starts, hidden ones included, so a lock file, a
        // temporary file or a safety copy made by a refused save would show as a difference.
        const QStringList before = QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

        RegistryStore store(registryPath());
        store.start();
        EXPECT_TRUE(store.isRegistryUnreadable());
        EXPECT_TRUE(store.errorMessage().startsWith(
            "The project registry could not be read, so Imlet won't change it until it is fixed. "))
            << store.errorMessage().toStdString();

        const ProjectRecord record = makeRecord("new");
        // Every way of changing a record used here must pass the same gate. Operations without a
        // result return false by hand to fit the list, so for those the message is the real check.
        const std::function<bool()> saves[] = {
            [&] { return store.save(record); },
            [&] { return store.save([](QList<ProjectRecord> &records) { records.clear(); }); },
            [&] { return store.save(record, record); },
            [&] { return store.saveChange(record.id, record.name, [](ProjectRecord &r) { r.isFavorite = true; }); },
            [&] { return store.markOpened(record); },
            [&] { store.toggleFavorite(record); return false; },
            [&] { store.remove(record); return false; },
            [&] { return store.relink(record, home()); },
        };
        for (const auto &save : saves) {
            // Clearing the error first means that the message below has to come from this save and
            // not from the one before it.
            store.dismissError();
            EXPECT_FALSE(save());
            EXPECT_EQ(store.errorMessage().toStdString(), refused.toStdString());
        }

        EXPECT_EQ(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
        if (row.content)
            EXPECT_EQ(readFile(registryPath()), *row.content);
        else
            EXPECT_TRUE(QDir(registryPath()).isEmpty());
        EXPECT_TRUE(store.safetyCopyURLs().isEmpty());
    }
}

TEST_F(RegistryStoreTest, SaveWritesOnTopOfAnotherProgramsChange)
{
    // The version number 7 is not one the store writes by itself, so finding it again after the
    // save shows that the rest of the document was carried over.
    writeRegistry({makeRecord("mine")}, 7);
    RegistryStore store(registryPath());
    store.start();
    auto skill = startPython(kSkillWriter, {registryPath(), "1", "skill"}, false);
    ASSERT_TRUE(skill->waitForFinished(30000));

    // The other program's record is already in the file, but the store may not have loaded it. The
    // save has to read the file again and add to that; writing out its own list would lose "skill
    // 0".
    ASSERT_TRUE(store.save(makeRecord("added")));
    const ProjectRegistry written = readRegistry();
    EXPECT_EQ(written.version, 7);
    EXPECT_EQ(names(written.projects), (QStringList{"mine", "skill 0", "added"}));
    EXPECT_EQ(store.projects().size(), 3);
}

TEST_F(RegistryStoreTest, SaveWaitsForTheLockAndThenKeepsTheOtherChange)
{
    writeRegistry({makeRecord("mine")});
    RegistryStore store(registryPath());
    store.start();
    // The script holds the lock for one second, and startPython() returns only once it is held.
    // The save therefore starts while it can't have the lock, and has to wait and then read what
    // the script wrote.
    auto skill = startPython(kSkillWriter, {registryPath(), "1", "skill", "1.0"}, true);

    ASSERT_TRUE(store.save(makeRecord("added")));
    EXPECT_EQ(names(readRegistry().projects), (QStringList{"mine", "skill 0", "added"}));
    skill->waitForFinished(30000);
}

TEST_F(RegistryStoreTest, LockHeldTooLongFailsTheSaveInsteadOfFreezing)
{
    writeRegistry({makeRecord("mine")});
    const QByteArray before = readFile(registryPath());
    RegistryStore store(registryPath());
    store.start();
    // The holder keeps the lock for 30 seconds, so the save has to give up sooner by itself. If it
    // waited the holder out it would succeed, and the check for false would fail.
    auto holder = startPython(kLockHolder, {RegistryFile::lockFilePath(registryPath()), "30"}, true);

    EXPECT_FALSE(store.save(makeRecord("added")));
    EXPECT_TRUE(store.errorMessage().startsWith("Your changes could not be saved. "));
    EXPECT_TRUE(store.errorMessage().contains(registryPath())) << store.errorMessage().toStdString();
    // The user can only act on a hung program that the message names, as the
    // restore's message does.
    EXPECT_TRUE(store.errorMessage().contains(QStringLiteral("(python3, process %1)").arg(holder->processId())))
        << store.errorMessage().toStdString();
    EXPECT_EQ(readFile(registryPath()), before);
    holder->kill();
    holder->waitForFinished();
}

TEST_F(RegistryStoreTest, ASuccessfulSaveClearsAnErrorStillShowing)
{
    RegistryStore store(registryPath());
    store.start();
    // This error didn't come from a save, and a successful save clears it all the same.
    store.setErrorMessage("Something went wrong.");
    ASSERT_TRUE(store.save(makeRecord("added")));
    EXPECT_TRUE(store.errorMessage().isEmpty());
}

TEST_F(RegistryStoreTest, RecordSaveSelectsEvenWhenRefused)
{
    writeFile(".local/share/Imlet/projects.json", "not json");
    RegistryStore store(registryPath());
    store.start();
    const ProjectRecord record = makeRecord("refused");
    EXPECT_FALSE(store.save(record));
    // The selection names the record although it never reached the list, so code that reads
    // selectedID() can't assume that record() finds something for it.
    EXPECT_EQ(store.selectedID(), record.id);
}

TEST_F(RegistryStoreTest, FavouriteChangesNeitherDateNorOrderNorSelection)
{
    const ProjectRecord a = makeRecord("a", "2025-02-01T00:00:00.000Z");
    const ProjectRecord b = makeRecord("b", "2025-01-01T00:00:00.000Z");
    writeRegistry({a, b});
    RegistryStore store(registryPath());
    store.start();
    store.setSelectedID(a.id);

    // The older record is the one toggled. If the toggle stamped a new date, "b" would move ahead
    // of "a", so the order checked below depends on the date staying as it was.
    store.toggleFavorite(*store.record(b.id));
    const ProjectRecord toggled = *store.record(b.id);
    EXPECT_TRUE(toggled.isFavorite);
    EXPECT_EQ(toggled.updatedAt, b.updatedAt);
    EXPECT_EQ(names(store.projects()), (QStringList{"a", "b"}));
    EXPECT_EQ(store.selectedID(), a.id);
}

TEST_F(RegistryStoreTest, RecordRemovedElsewhereTakesItsPreviewsAndSelectionWithIt)
{
    const ProjectRecord kept = makeRecord("kept", "2025-02-01T00:00:00.000Z");
    const ProjectRecord gone = makeRecord("gone", "2025-01-01T00:00:00.000Z");
    writeRegistry({kept, gone});
    RegistryStore store(registryPath());
    // The store only announces removals; the preview files are deleted by what is connected here.
    // The test connects it before start(), so no removal can pass unheard.
    followImletRemovals(store);
    store.start();
    store.setSelectedID(gone.id);
    const QString preview = writeFile(".local/share/Imlet/Previews/" + uuidText(gone.id) + ".png", "png");
    const QString linkInfo = writeFile(".local/share/Imlet/LinkPreviews/" + uuidText(gone.id) + ".json", "{}");
    QSignalSpy notices(&store, &RegistryStore::noticeChanged);

    writeRegistry({kept});
    store.reloadIfChanged();

    EXPECT_EQ(names(store.projects()), QStringList{"kept"});
    EXPECT_FALSE(QFileInfo::exists(preview));
    EXPECT_FALSE(QFileInfo::exists(linkInfo));
    // The selected record is gone, so the selection moves to one that is still listed.
    EXPECT_EQ(store.selectedID(), kept.id);
    EXPECT_EQ(notices.count(), 0) << "a removed imlet that was not running gives no notice";
}

TEST_F(RegistryStoreTest, RemovedImletTakesItsSharingEntriesWithIt)
{
    const ProjectRecord kept = makeRecord("kept", "2025-02-01T00:00:00.000Z");
    const ProjectRecord gone = makeRecord("gone", "2025-01-01T00:00:00.000Z");
    writeRegistry({kept, gone});
    SharingFile sharing;
    // Each imlet gets one ticket and one share. The ticket's id is the imlet's name, which lets
    // the check on ended tickets read as plain names.
    for (const ProjectRecord *record : {&kept, &gone}) {
        PairingTicket ticket;
        ticket.id = record->name;
        ticket.secret = QStringLiteral("c2VjcmV0");
        ticket.createdAt = QDateTime::currentDateTimeUtc();
        ticket.imletID = record->id;
        sharing.tickets.append(ticket);
        sharing.shares[uuidText(record->id)][QStringLiteral("0123456789abcdef0123456789abcdef")] = "open";
    }
    RegistryStore store(registryPath());
    // The sharing file is in place before the sharing center is made for the store's folder, and
    // the store is started only after both are connected.
    const QString sharingPath = writeFile(".local/share/Imlet/sharing.json", *sharing.encode());
    ProfileStore profile(Defaults::shared(), path(QStringLiteral("Profile")),
                         std::make_shared<MemoryIdentityKeyStorage>());
    SharingCenter center(profile, store.registryFolder());
    store.setSharing(&center);
    followImletRemovals(store);
    store.start();
    QStringList ended;
    QObject::connect(center.connections(), &ConnectionStore::ticketEnded,
                     [&](const PairingTicket &ticket) { ended.append(ticket.id); });

    store.remove(gone);

    EXPECT_EQ(ended, QStringList{"gone"});
    // Read back from disk, since the entries of a removed imlet must be gone from the file as well
    // as from memory.
    const auto saved = SharingFile::decode(readFile(sharingPath));
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->tickets.size(), 1);
    EXPECT_EQ(saved->tickets.at(0).id, QStringLiteral("kept"));
    EXPECT_EQ(saved->shares.keys(), QStringList{uuidText(kept.id)});
}

// The stores below the registry store hear of removals only through this
// signal, so each removal must be told once and name every imlet it took.
TEST_F(RegistryStoreTest, RemovalsAreAnnouncedOnceWithEveryId)
{
    const ProjectRecord kept = makeRecord("kept", "2025-03-01T00:00:00.000Z");
    const ProjectRecord a = makeRecord("a", "2025-02-01T00:00:00.000Z");
    const ProjectRecord b = makeRecord("b", "2025-01-01T00:00:00.000Z");
    // "change" either acts through the store or plays another program by touching the file. An
    // empty set in "removed" means that the signal must not come at all, which is stricter than a
    // signal with an empty list.
    struct Row {
        const char *what;
        std::function<void(RegistryStore &)> change;
        QSet<QUuid> removed; // empty: no announcement at all
    };
    const Row rows[] = {
        {"removed through the store", [&](RegistryStore &store) { store.remove(a); }, {a.id}},
        {"two removed by another program",
         [&](RegistryStore &) { writeRegistry({kept}); }, {a.id, b.id}},
        {"one added by another program",
         [&](RegistryStore &) { writeRegistry({kept, a, b, makeRecord("new")}); }, {}},
        {"the registry vanishing for a moment", [&](RegistryStore &) { QFile::remove(registryPath()); }, {}},
    };
    for (const Row &row : rows) {
        writeRegistry({kept, a, b});
        RegistryStore store(registryPath());
        store.start();
        QSignalSpy announced(&store, &RegistryStore::imletsRemoved);
        // For a removal through the store the announcement comes within this call; for a change to
        // the file it comes with the reload after it. Either way the total has to be one.
        row.change(store);
        // What the watcher does next; after the store's own save it finds
        // nothing new to announce.
        store.reloadIfChanged();

        ASSERT_EQ(announced.count(), row.removed.isEmpty() ? 0 : 1) << row.what;
        if (row.removed.isEmpty())
            continue;
        const QList<QUuid> ids = announced.first().first().value<QList<QUuid>>();
        // The size is compared before the ids are put in a set, because a set would hide an id
        // that was announced twice.
        EXPECT_EQ(ids.size(), row.removed.size()) << row.what;
        EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()), row.removed) << row.what;
    }
}

TEST_F(RegistryStoreTest, RegistryVanishingForAMomentIsNotARemoval)
{
    const ProjectRecord record = makeRecord("survivor");
    writeRegistry({record});
    RegistryStore store(registryPath());
    followImletRemovals(store);
    store.start();
    const QString preview = writeFile(".local/share/Imlet/Previews/" + uuidText(record.id) + ".png", "png");
    const QByteArray content = readFile(registryPath());

    // A file that is missing for a moment, as when another program swaps it, must not count as an
    // empty list. That would delete the previews of every imlet, so the store keeps its list and
    // reports the registry as unreadable.
    QFile::remove(registryPath());
    store.reloadIfChanged();
    EXPECT_TRUE(store.isRegistryUnreadable());
    EXPECT_FALSE(store.errorMessage().isEmpty());
    EXPECT_EQ(names(store.projects()), QStringList{"survivor"});
    EXPECT_TRUE(QFileInfo::exists(preview));
    EXPECT_FALSE(QFileInfo::exists(registryPath())) << "no empty registry is written over the gap";
    // Saving into the gap is refused too. A new file holding only this record would take the place
    // of the one about to come back.
    EXPECT_FALSE(store.save(makeRecord("meanwhile")));
    EXPECT_FALSE(QFileInfo::exists(registryPath()));

    writeFile(".local/share/Imlet/projects.json", content);
    store.reloadIfChanged();
    EXPECT_FALSE(store.isRegistryUnreadable());
    EXPECT_TRUE(store.errorMessage().isEmpty());
    EXPECT_EQ(names(store.projects()), QStringList{"survivor"});
    EXPECT_TRUE(QFileInfo::exists(preview));
}

TEST_F(RegistryStoreTest, ReplacementWithTheSameTimeAndSizeIsStillNoticed)
{
    writeRegistry({makeRecord("aaaa")});
    RegistryStore store(registryPath());
    store.start();
    // The times are taken from the file the store has already loaded, so the replacement can be
    // given exactly the same ones.
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(registryPath()).constData(), &before), 0);

    // Another program replaces the file with one of the same size within the
    // same timestamp tick.
    QByteArray text = readFile(registryPath());
    // The new name has as many letters as the old one, so the size stays equal.
    text.replace("aaaa", "bbbb");
    const QString replacement = writeFile(".local/share/Imlet/replacement.json", text);
    const struct timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(replacement).constData(), times, 0), 0);
    // After the rename both the time and the size match the old file, but the path now leads to
    // another inode. A check by time and size alone would miss this replacement.
    ASSERT_EQ(::rename(QFile::encodeName(replacement).constData(), QFile::encodeName(registryPath()).constData()), 0);

    store.reloadIfChanged();
    EXPECT_EQ(names(store.projects()), QStringList{"bbbb"});
}

TEST_F(RegistryStoreTest, FirstRegistryMadeElsewhereIsNotOverwritten)
{
    // The skill creates the first registry under the lock while the app starts.
    QDir().mkpath(QFileInfo(registryPath()).absolutePath());
    // The script has the lock and there is no registry file yet. The store's start must wait for
    // the lock and look again before it writes a first registry, or it would put an empty one over
    // "skill 0".
    auto skill = startPython(kSkillWriter, {registryPath(), "1", "skill", "1.0"}, true);
    RegistryStore store(registryPath());
    store.start();
    ASSERT_TRUE(skill->waitForFinished(30000));
    EXPECT_EQ(names(readRegistry().projects), QStringList{"skill 0"});
    EXPECT_EQ(names(store.projects()), QStringList{"skill 0"});
}

TEST_F(RegistryStoreTest, ChangeByAnotherProgramReachesTheStoreWithoutARestart)
{
    writeRegistry({makeRecord("mine")});
    RegistryStore store(registryPath());
    store.start();
    auto skill = startPython(kSkillWriter, {registryPath(), "1", "skill"}, false);
    ASSERT_TRUE(skill->waitForFinished(30000));
    // Nothing here asks the store to reload, so the second record can only come in through its own
    // watching of the file.
    EXPECT_TRUE(waitUntil([&] { return store.projects().size() == 2; }, std::chrono::seconds(10)));
}

TEST_F(RegistryStoreTest, ConcurrentWritersLoseNothing)
{
    writeRegistry({});
    RegistryStore store(registryPath());
    store.start();
    // The eight scripts run at the same time as the store's own saves and all go for one lock.
    // Each writer reads the file again after taking the lock, and a writer that skipped this would
    // drop records added since its last read.
    std::vector<std::unique_ptr<QProcess>> writers;
    for (int i = 0; i < 8; ++i)
        writers.push_back(startPython(kSkillWriter, {registryPath(), "25", QStringLiteral("writer%1").arg(i)}, false));
    for (int i = 0; i < 25; ++i)
        ASSERT_TRUE(store.save(makeRecord(QStringLiteral("store %1").arg(i)))) << store.errorMessage().toStdString();
    for (auto &writer : writers) {
        ASSERT_TRUE(writer->waitForFinished(60000));
        EXPECT_EQ(writer->exitCode(), 0) << writer->readAllStandardError().toStdString();
    }

    const QStringList written = names(readRegistry().projects);
    // Eight writers with 25 records each and 25 from the store make 8 x 25 + 25 = 225. The total
    // alone could hide a lost record beside a doubled one, so each name is looked for as well.
    EXPECT_EQ(written.size(), 225);
    for (int w = 0; w < 8; ++w)
        for (int i = 0; i < 25; ++i)
            EXPECT_TRUE(written.contains(QStringLiteral("writer%1 %2").arg(w).arg(i)));
    for (int i = 0; i < 25; ++i)
        EXPECT_TRUE(written.contains(QStringLiteral("store %1").arg(i)));
}

TEST_F(RegistryStoreTest, KilledWriterNeverLeavesATornFile)
{
    writeRegistry({makeRecord("first")});
    for (int round = 0; round < 12; ++round) {
        QProcess saver;
        saver.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/registry-saver"),
                    {registryPath(), QStringLiteral("100000"), QStringLiteral("round%1").arg(round)});
        ASSERT_TRUE(saver.waitForStarted());
        // Let it get well into its saves, a different number each round.
        const int wanted = 3 + round * 2;
        int saved = 0;
        // The wait also ends when the saver has stopped by itself, so a saver that fails to run
        // doesn't hold the test until the time limit.
        ASSERT_TRUE(waitUntil([&] {
            while (saver.canReadLine())
                if (saver.readLine().startsWith("saved"))
                    ++saved;
            return saved >= wanted || saver.state() == QProcess::NotRunning;
        })) << saver.readAllStandardError().toStdString();
        ::kill(pid_t(saver.processId()), SIGKILL);
        saver.waitForFinished();

        // The file must decode after each kill. Since the next round starts on the same file,
        // damage from one round would be met right here and not carried on.
        const auto decoded = RegistryCodec::decode(readFile(registryPath()));
        ASSERT_TRUE(decoded) << "round " << round << ": " << decoded.error.toStdString();
    }
    // Whatever the kills interrupted, no temporary file was promoted half-written.
    EXPECT_GE(readRegistry().projects.size(), 13);
}

TEST_F(RegistryStoreTest, FeedbackNotesAreGroupedByImlet)
{
    const QString a = "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60";
    const QString b = "5C3A0000-8D4A-4C1B-9E7F-2A5D8C3B1F61";
    auto note = [](const QString &id, const QString &imlet, const QString &text) {
        return QJsonObject{{"id", id}, {"imletID", imlet}, {"from", "Ann"}, {"note", text},
                           {"receivedAt", "2025-03-14T09:26:53Z"}};
    };
    // The note for "b" stands between the two for "a", so the test shows both the grouping by
    // imlet and that the notes of one imlet keep their order in the file.
    const QJsonArray notes{note("11111111-0000-4000-8000-000000000001", a, "one"),
                           note("11111111-0000-4000-8000-000000000002", b, "two"),
                           note("11111111-0000-4000-8000-000000000003", a, "three")};
    writeFile(".local/share/Imlet/Feedback/notes.json", QJsonDocument(notes).toJson());

    RegistryStore store(registryPath());

    store.start();
    ASSERT_EQ(store.feedbackNotes().size(), 2);
    const auto forA = store.feedbackNotes().value(*parseUuid(a));
    ASSERT_EQ(forA.size(), 2);
    EXPECT_EQ(forA[0].note, "one");
    EXPECT_EQ(forA[1].note, "three");
}

TEST_F(RegistryStoreTest, UnreadableFeedbackLeavesNoNotesAndNoError)
{
    // The imletID "x" is no UUID, so the note can't be tied to an imlet. Unreadable feedback
    // counts as no feedback and, unlike an unreadable registry, puts no error before the user.
    writeFile(".local/share/Imlet/Feedback/notes.json",
              R"([{"id": "11111111-0000-4000-8000-000000000001", "imletID": "x", "from": "Ann", "note": "",
                   "receivedAt": "2025-03-14T09:26:53.589Z"}])");
    RegistryStore store(registryPath());
    store.start();
    EXPECT_TRUE(store.feedbackNotes().isEmpty());
    EXPECT_TRUE(store.errorMessage().isEmpty());
}

// The window only shows the notice; how long it stays is the store's rule.
// The timer is the test's, so no test waits the three seconds.
TEST_F(RegistryStoreTest, ANoticeClearsItselfThreeSecondsAfterTheLatestOne)
{
    // One request to the timer: how long to wait and what to call then. The test keeps the
    // requests in order and runs them when it likes, even late or out of turn.
    struct Pending {
        std::chrono::milliseconds delay;
        std::function<void()> expire;
    };
    QList<Pending> pending;
    RegistryStore store(registryPath());
    store.setNoticeTimer([&](std::chrono::milliseconds delay, std::function<void()> expire) {
        pending.append({delay, std::move(expire)});
    });

    store.setNotice("Removed one");
    ASSERT_EQ(pending.size(), 1);
    EXPECT_EQ(pending[0].delay, std::chrono::seconds(3));
    store.setNotice("Removed two");
    // The first notice's time runs out after the second has replaced it. An expiry may clear only
    // the notice it was set for, or "Removed two" would vanish too early.
    pending[0].expire();
    EXPECT_EQ(store.notice(), "Removed two") << "the older notice's time ran out, not this one's";
    pending[1].expire();
    EXPECT_EQ(store.notice(), QString());

    // The same text again starts the time again too.
    store.setNotice("Stopped web");
    // Setting equal text still asks for a new time, so expiry 2 does nothing and expiry 3 clears
    // the notice. Comparing texts alone at expiry would clear it too soon.
    store.setNotice("Stopped web");
    pending[2].expire();
    EXPECT_EQ(store.notice(), "Stopped web");
    pending[3].expire();
    EXPECT_EQ(store.notice(), QString());

    // A dismissed notice's time runs out without touching the next one.
    store.setNotice("Relinked site");
    store.dismissNotice();
    EXPECT_EQ(store.notice(), QString());
    store.setNotice("Restored the list");
    pending[4].expire();
    EXPECT_EQ(store.notice(), "Restored the list");
    // Traced through the test: requests 0 and 1 are for the two removals, 2 and 3 for "Stopped
    // web" twice, 4 for "Relinked site" and 5 for "Restored the list". Neither dismissing nor
    // expiring adds one.
    EXPECT_EQ(pending.size(), 6) << "clearing a notice sets no time of its own";
}

TEST_F(RegistryStoreTest, DismissingTheErrorOrTheNoticeLeavesTheOther)
{
    RegistryStore store(registryPath());
    // This timer never calls back, so the notice leaves only when the test dismisses it.
    store.setNoticeTimer([](std::chrono::milliseconds, std::function<void()>) {});
    QSignalSpy errors(&store, &RegistryStore::errorMessageChanged);

    store.setErrorMessage("Your changes could not be saved.");
    store.setNotice("Relinked site");
    store.dismissError();
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.notice(), "Relinked site");
    // One signal for setting the error and one for dismissing it; the notice set between them adds
    // none.
    EXPECT_EQ(errors.count(), 2);

    store.setErrorMessage("Your changes could not be saved.");
    store.dismissNotice();
    EXPECT_EQ(store.notice(), QString());
    EXPECT_EQ(store.errorMessage(), "Your changes could not be saved.");
}

TEST_F(RegistryStoreTest, LinkPreviewsFetchOnlyWhilePreviewsAreEnabled)
{
    // The preview store is one shared object for the whole process. Starting the registry store
    // gives it this registry's folder but leaves fetching off, and from then on the setting
    // switches it both ways.
    RegistryStore store(registryPath());
    store.start();
    EXPECT_FALSE(LinkPreviewStore::shared().canFetch());
    EXPECT_EQ(LinkPreviewStore::shared().folder(), store.linkPreviewFolder());
    store.setPreviewsEnabled(true);
    EXPECT_TRUE(LinkPreviewStore::shared().canFetch());
    store.setPreviewsEnabled(false);
    EXPECT_FALSE(LinkPreviewStore::shared().canFetch());
}

}

namespace {

// What the store could not read is written back by its own saves.
TEST_F(RegistryStoreTest, UnreadValuesSurviveASaveThroughTheStore)
{
    // Two kinds of value are on trial: "color", which the test expects to come back although the
    // store has no use for it, and a port written as text, which reads as no port at all. Neither
    // may be dropped or rewritten.
    const QByteArray stored = R"({"version": 1, "projects": [{
        "id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60", "name": "tally", "summary": "Counts things.",
        "source": "Codex", "projectPath": "~/tally", "launch": {"kind": "none", "target": ""},
        "createdAt": "2025-03-14T09:26:53.589Z", "updatedAt": "2025-03-14T09:26:53.589Z",
        "color": {"r": 1, "g": 0.5}, "preferredPort": "3000"}]})";
    writeFile(".local/share/Imlet/projects.json", stored);
    RegistryStore store(registryPath());
    store.start();
    ASSERT_EQ(store.projects().size(), 1);
    EXPECT_FALSE(store.projects().first().preferredPort);

    // The toggle saves the record for the sake of another field, so any change to the colour or
    // the port would come from the writing alone.
    store.toggleFavorite(store.projects().first());
    const QJsonObject written =
        QJsonDocument::fromJson(readFile(registryPath())).object()["projects"].toArray().first().toObject();
    const QJsonObject original = QJsonDocument::fromJson(stored).object()["projects"].toArray().first().toObject();
    EXPECT_EQ(written["isFavorite"], QJsonValue(true));
    EXPECT_EQ(written["color"], original["color"]);
    EXPECT_EQ(written["preferredPort"], original["preferredPort"]);
}

}

namespace {

// GoogleTest names may hold only letters, digits and underscores.
template<typename Row>
std::string rowName(const ::testing::TestParamInfo<Row> &info)
{
    // For example, "link to a FIFO" becomes "link_to_a_FIFO". Two rows whose names differ only in
    // such characters would end up with the same test name, which GoogleTest doesn't accept.
    std::string name = info.param.name;
    for (char &c : name) {
        // isalnum() is defined only for values of an unsigned char or EOF, so a char that may be
        // negative has to be cast first.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return name;
}

// What is on disk below `folder`, entry by entry, without following links:
// enough to see that nothing was written, replaced or cleaned up.
QStringList diskState(const QString &folder)
{
    QStringList state;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString entry = it.next();
        struct stat st {};
        // lstat() describes a link itself and not its target. An entry that disappears between the
        // listing and this call is left out of the state.
        if (::lstat(QFile::encodeName(entry).constData(), &st) != 0)
            continue;
        // The inode and the time down to nanoseconds are what give away a file that was replaced
        // or rewritten with the same content and size.
        state << QStringLiteral("%1 mode %2 size %3 inode %4 mtime %5.%6 -> %7")
                     .arg(entry)
                     .arg(st.st_mode, 0, 8)
                     .arg(st.st_size)
                     .arg(st.st_ino)
                     .arg(st.st_mtim.tv_sec)
                     .arg(st.st_mtim.tv_nsec)
                     .arg(QFile::symLinkTarget(entry));
    }
    // The iterator promises no order, so the lines are sorted to let two states be compared
    // directly.
    state.sort();
    return state;
}

// A reader that waits on a FIFO would wait for ever. After `limit`, this opens
// the FIFO for writing and closes it again, over and over, so such a reader
// gets an end of file and the test fails on `rescued()` instead of hanging the
// suite. A reader that never waits is never found, so this cannot fire by
// itself on a slow machine.
class FifoWatchdog
{
public:
    FifoWatchdog(const QString &fifo, std::chrono::milliseconds limit)
        : m_thread([this, path = QFile::encodeName(fifo), limit] {
            std::unique_lock lock(m_mutex);
            // A true result means that the destructor asked the thread to stop within the limit,
            // so nothing was stuck. False means the limit passed, and the rescue loop begins.
            if (m_stop.wait_for(lock, limit, [this] { return m_done; }))
                return;
            // Waiting on the condition between tries keeps the destructor from having to sit out a
            // fixed sleep.
            while (!m_stop.wait_for(lock, std::chrono::milliseconds(50), [this] { return m_done; })) {
                // Only succeeds while someone has the FIFO open for reading.
                const int fd = ::open(path.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
                // Opening a FIFO for writing with O_NONBLOCK fails while nobody reads it. When it
                // does open, closing it again straight away is what gives the waiting reader its
                // end of file.
                if (fd >= 0) {
                    m_rescued = true;
                    ::close(fd);
                }
            }
        })
    {
    }

    ~FifoWatchdog()
    {
        {
            // The flag is set under the mutex so that the thread can't check it, find it false and
            // then miss the notification before it starts to wait.
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_stop.notify_all();
        m_thread.join();
    }

    // May be called while the thread is still running, which is why the flag behind it is atomic.
    bool rescued() const { return m_rescued; }

private:
    std::mutex m_mutex;
    std::condition_variable m_stop;
    bool m_done = false;
    std::atomic<bool> m_rescued = false;
    // Must stay the last member. The thread starts in the constructor's initialiser list and uses
    // the mutex, the condition and the flags at once, and members are constructed in the order
    // they are declared.
    std::thread m_thread;
};

// The assertion leaves only this helper. The calling code goes on, but the test is already marked
// as failed. The same holds for the two helpers that follow.
void makeFifo(const QString &path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0) << path.toStdString();
}

void makeLink(const QString &target, const QString &link)
{
    QDir().mkpath(QFileInfo(link).absolutePath());
    ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()), 0)
        << link.toStdString();
}

void makeSparseFile(const QString &path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // Only the length is set and no data is written, so on a file system with sparse files even a
    // very large one takes next to no space or time.
    ASSERT_TRUE(file.resize(size));
}

struct NotAFileCase {
    const char *name;
    // Puts something at the registry's place; `elsewhere` is a folder beside
    // the registry's for what a link points to.
    std::function<void(const QString &registry, const QString &elsewhere)> make;
    // The watchdog opens this path itself, so for a link it has to be the FIFO the link leads to,
    // not the link.
    QString fifo;         // the FIFO to guard, below the home; empty: the registry's own place
    QStringList mentions; // what the error must say, besides the registry's path
};

void PrintTo(const NotAFileCase &row, std::ostream *out)
{
    *out << row.name;
}

std::vector<NotAFileCase> notAFileCases()
{
    // The rows put things at the registry's path that can be found but not used. 100,000,000 bytes
    // is over the limit of 64 MiB, which is 67,108,864 bytes. Where a link leads elsewhere, the
    // error has to name the target too, since that is where the user must look.
    return {
        {"FIFO", [](const QString &registry, const QString &) { makeFifo(registry); }, {}, {"is not a regular file"}},
        {"folder", [](const QString &registry, const QString &) { QDir().mkpath(registry); }, {},
         {"is not a regular file"}},
        {"100 MB file", [](const QString &registry, const QString &) { makeSparseFile(registry, 100'000'000); }, {},
         {"is larger than 64 MiB"}},
        {"link to a FIFO",
         [](const QString &registry, const QString &elsewhere) {
             makeFifo(elsewhere + "/projects.json");
             makeLink(elsewhere + "/projects.json", registry);
         },
         "elsewhere/projects.json", {"is not a regular file", "elsewhere/projects.json"}},
        {"link to a folder",
         [](const QString &registry, const QString &elsewhere) {
             QDir().mkpath(elsewhere + "/projects.json");
             makeLink(elsewhere + "/projects.json", registry);
         },
         {}, {"is not a regular file", "elsewhere/projects.json"}},
        {"dangling link",
         [](const QString &registry, const QString &elsewhere) {
             QDir().mkpath(elsewhere);
             makeLink(elsewhere + "/gone.json", registry);
         },
         {}, {"does not exist", "elsewhere/gone.json"}},
        {"links in a loop",
         [](const QString &registry, const QString &elsewhere) {
             // This first link points at a path that doesn't exist yet, which symlink() allows.
             // The second one closes the loop, so following either never arrives at a file.
             makeLink(registry, elsewhere + "/projects.json");
             makeLink(elsewhere + "/projects.json", registry);
         },
         {}, {"loop"}},
    };
}

class NotAFileAtTheRegistrysPlace : public RegistryStoreTest, public ::testing::WithParamInterface<NotAFileCase>
{
};

TEST_P(NotAFileAtTheRegistrysPlace, GivesAClearErrorAtOnceAndIsLeftAlone)
{
    const NotAFileCase &row = GetParam();
    const QString registry = registryPath();
    const QString elsewhere = path("elsewhere");
    row.make(registry, elsewhere);
    const QString fifo = !row.fifo.isEmpty() ? path(row.fifo) : registry;
    // Taken after the row has set up its case and before the first read, so whatever the store
    // writes, moves or clears away in the home shows at the end.
    const QStringList before = diskState(home());

    // The watchdog has to be running before the first read, because that read is already one that
    // could wait on the FIFO for ever.
    FifoWatchdog watchdog(fifo, std::chrono::seconds(5));
    const RegistryFile::ReadResult read = RegistryFile::read(registry);
    // Something is there, even if it is a link to nothing. Reporting it as not existing would make
    // the store treat this as a first launch and write an empty registry in its place.
    EXPECT_TRUE(read.exists);
    EXPECT_TRUE(read.bytes.isEmpty());
    EXPECT_TRUE(read.error.contains(registry)) << read.error.toStdString();
    for (const QString &mention : row.mentions)
        EXPECT_TRUE(read.error.contains(mention)) << read.error.toStdString();

    {
        RegistryStore store(registry);
        store.start();
        EXPECT_TRUE(store.isRegistryUnreadable());
        EXPECT_EQ(store.errorMessage(), QStringLiteral("The project registry could not be read, so Imlet won't "
                                                       "change it until it is fixed. ") + read.error);
        EXPECT_FALSE(store.save(makeRecord("added")));
        // A reload that finds the same unusable thing must leave the store in its unreadable
        // state.
        store.reloadIfChanged();
        EXPECT_TRUE(store.isRegistryUnreadable());
    }
    EXPECT_FALSE(watchdog.rescued()) << "the read waited for a writer of the FIFO";
    EXPECT_EQ(diskState(home()), before);
}

INSTANTIATE_TEST_SUITE_P(RegistryStore, NotAFileAtTheRegistrysPlace, ::testing::ValuesIn(notAFileCases()),
                         rowName<NotAFileCase>);

struct LinkCase {
    const char *name;
    // The text of the link put at the registry's place, which leads (through
    // any links this makes on the way) to `target`.
    std::function<QString(const QString &target)> linkText;
};

void PrintTo(const LinkCase &row, std::ostream *out)
{
    *out << row.name;
}

class LinkedRegistry : public RegistryStoreTest, public ::testing::WithParamInterface<LinkCase>
{
public:
    // The real file lives outside the registry's folder, so the tests can tell what is written
    // beside the link from what is written beside the target.
    QString targetPath() const { return path("elsewhere/projects.json"); }
};

TEST_P(LinkedRegistry, StaysALinkAndItsTargetTakesTheSave)
{
    const QString target = targetPath();
    ProjectRegistry stored;
    stored.projects = {makeRecord("mine")};
    writeFile("elsewhere/projects.json", RegistryCodec::encode(stored));
    // The text is asked for before the link is made because this call may itself create a link on
    // the way, as the "link to a link" case does.
    const QString linkText = GetParam().linkText(target);
    makeLink(linkText, registryPath());
    // Kept to compare with the safety copy, which must hold the target's content from before the
    // save.
    const QByteArray before = readFile(target);

    RegistryStore store(registryPath());
    store.start();
    ASSERT_FALSE(store.isRegistryUnreadable()) << store.errorMessage().toStdString();
    EXPECT_EQ(names(store.projects()), QStringList{"mine"});
    ASSERT_TRUE(store.save(makeRecord("added"))) << store.errorMessage().toStdString();

    char text[4096];
    // readlink() adds no terminating zero and returns the length, or -1 on failure. The length is
    // therefore passed on, with -1 raised to 0 so that a failure compares as an empty text.
    const ssize_t n = ::readlink(QFile::encodeName(registryPath()).constData(), text, sizeof text);
    EXPECT_EQ(QByteArray(text, int(std::max<ssize_t>(n, 0))), QFile::encodeName(linkText)) << "the link was replaced";
    const auto written = RegistryCodec::decode(readFile(target));
    ASSERT_TRUE(written) << written.error.toStdString();
    EXPECT_EQ(names(written.registry->projects), (QStringList{"mine", "added"}));
    EXPECT_EQ(modeOf(target), mode_t(0600));
    // The store has to remember the stamp of the file behind the link. The link itself doesn't
    // change with a save, so its stamp would never show a new version.
    EXPECT_EQ(store.lastModified(), RegistryFile::stamp(target));

    // The lock and the safety copies stay beside the path the user named.
    EXPECT_TRUE(QFileInfo::exists(RegistryFile::lockFilePath(registryPath())));
    EXPECT_FALSE(QFileInfo::exists(path("elsewhere/projects.lock")));
    const QStringList copies = SafetyCopies::copyPaths(SafetyCopies::folderFor(registryPath()));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(copies.first()), before);
    EXPECT_EQ(QDir(path("elsewhere")).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)
                  .filter(".tmp"),
              QStringList())
        << "a temporary file was left beside the target";

    // A save through the link by another program lands in the target's
    // folder, which the watcher must see long before its slow timer.
    const RegistryFile::Update other = RegistryFile::lockedUpdate(
        registryPath(), [](QList<ProjectRecord> &records) { records.append(makeRecord("other")); });
    ASSERT_TRUE(other.ok) << other.error.toStdString();
    EXPECT_TRUE(waitUntil([&] { return store.projects().size() == 3; }, std::chrono::seconds(10)));
}

// The relative texts are resolved from the link's own folder, .local/share/Imlet, so the three
// steps up lead to the home and from there into "elsewhere".
INSTANTIATE_TEST_SUITE_P(
    RegistryStore, LinkedRegistry,
    ::testing::Values(
        LinkCase{"absolute link to another folder", [](const QString &target) { return target; }},
        LinkCase{"relative link", [](const QString &) { return QStringLiteral("../../../elsewhere/projects.json"); }},
        LinkCase{"link to a link",
                 [](const QString &target) {
                     makeLink(target, QFileInfo(target).absolutePath() + "/middle.json");
                     return QStringLiteral("../../../elsewhere/middle.json");
                 }}),
    rowName<LinkCase>);

// Another program's change that lands while the store waits for the lock:
// the skill's side of the protocol, holding the lock for a moment before it
// writes. Actions: "remove ID…" drops records, "add-session ID…" adds a
// session to each named record's history.
const char *const kMidSaveWriter = R"PY(
import fcntl, json, os, sys, time
registry, hold, action, ids = sys.argv[1], float(sys.argv[2]), sys.argv[3], sys.argv[4:]
lock_path = os.path.splitext(registry)[0] + ".lock"
with open(lock_path, "a+") as lock:
    fcntl.flock(lock, fcntl.LOCK_EX)
    with open(registry) as f:
        doc = json.load(f)
    print("locked", flush=True)
    time.sleep(hold)
    now = time.strftime("%Y-%m-%dT%H:%M:%S.000Z", time.gmtime())
    if action == "remove":
        doc["projects"] = [p for p in doc["projects"] if p["id"] not in ids]
    elif action == "add-session":
        for p in doc["projects"]:
            if p["id"] in ids:
                p.setdefault("sessions", []).append({
                    "id": "added-meanwhile", "provider": "claude", "sessionID": "1B4E28BA-2FA1-41D2-883F-0016D3CCA427",
                    "addedAt": now, "updatedAt": now, "summary": "Added while Imlet saved."})
    tmp = "%s.%d.tmp" % (registry, os.getpid())
    with open(tmp, "w") as f:
        json.dump(doc, f, indent=2)
    os.replace(tmp, registry)
print("done", flush=True)
)PY";

// Saves that meet another program's change under the lock, with real runs
// of start scripts as Imlet writes them.
class RegistryStoreSaveTest : public ProcessSandbox
{
protected:
    // The runs are stopped while the store is still there to stop them. Writers that may still be
    // sleeping on the lock are killed next, so none of them writes into a sandbox that is being
    // removed.
    void TearDown() override
    {
        if (store)
            store->terminateAllRuns();
        for (auto &process : m_writers) {
            process->kill();
            process->waitForFinished();
        }
        store.reset();
        ProcessSandbox::TearDown();
    }

    // "exec" turns the shell itself into the sleep, so the run is one process that lasts longer
    // than a test needs. The script lies inside the project folder, which the relinking test
    // relies on when it moves that folder.
    ProjectRecord bashImlet(const QString &name, const QByteArray &body = "exec sleep 60\n")
    {
        const QString folder = "projects/" + name;
        QDir().mkpath(path(folder));
        const QString script = writeFile(folder + "/Start " + name + ".command", "#!/bin/bash\n" + body, 0700);
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             "2025-03-14T09:26:53.589Z", "2025-03-14T09:26:53.589Z");
    }

    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        // Tests call this once per row. Runs of the row before are stopped here, since replacing
        // the store would otherwise leave no one holding them.
        if (store)
            store->terminateAllRuns();
        writeRegistry(records);
        store = std::make_unique<RegistryStore>(registryPath());
        // No notice ever expires, so a test can read it however long its other checks take.
        store->setNoticeTimer([](std::chrono::milliseconds, std::function<void()>) {});
        store->start();
        return *store;
    }

    // Another program takes the lock, reads, and returns once it holds it;
    // it writes `action` on `ids` a moment later, while the store waits.
    void changeMidSave(const QString &action, const QList<QUuid> &ids)
    {
        // The script reads the registry before it prints "locked" and writes half a second later.
        // Anything saved in between would be overwritten, and only the lock prevents that, so the
        // store has to wait.
        QStringList arguments{"-c", QString::fromUtf8(kMidSaveWriter), registryPath(), "0.5", action};
        for (const QUuid &id : ids)
            arguments << uuidText(id);
        auto process = std::make_unique<QProcess>();
        process->start("python3", arguments);
        ASSERT_TRUE(process->waitForStarted());
        ASSERT_TRUE(waitUntil([&] { return process->canReadLine(); })) << process->readAllStandardError().toStdString();
        // The process has to outlive this call: destroying the QProcess here would kill the script
        // before it has written its change.
        m_writers.push_back(std::move(process));
    }

    // Signal 0 to a negative number tests a whole process group without disturbing it. Only ESRCH
    // means that nobody is left; another error, such as EPERM, would mean that the group still
    // exists.
    static bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

    std::unique_ptr<RegistryStore> store;

private:
    std::vector<std::unique_ptr<QProcess>> m_writers;
};

// A record another program removed while a save waited for the lock leaves
// the list with that save, and the save does what a reload does for it: its
// run stops, its launchers go, the removal is announced once and the notice
// names what was stopped.
TEST_F(RegistryStoreSaveTest, ARecordRemovedMidSaveIsReconciledAsAReloadWould)
{
    // "save" runs an operation that has nothing to do with the record being removed and tells
    // whether that operation itself worked. "removesOther" marks the row in which the store takes
    // out a second imlet in the same save.
    struct Row {
        const char *what;
        std::function<bool(RegistryStore &, const ProjectRecord &kept, const ProjectRecord &other)> save;
        bool removesOther;
        QString notice;
    };
    const Row rows[] = {
        {"a record added",
         [](RegistryStore &s, const ProjectRecord &, const ProjectRecord &) { return s.save(makeRecord("added")); },
         false, "gone was removed, so it was stopped"},
        {"a favourite toggled on another imlet",
         [](RegistryStore &s, const ProjectRecord &kept, const ProjectRecord &) {
             s.toggleFavorite(kept);
             return s.record(kept.id) && s.record(kept.id)->isFavorite;
         },
         false, "gone was removed, so it was stopped"},
        {"another imlet removed through the store",
         [](RegistryStore &s, const ProjectRecord &, const ProjectRecord &other) {
             s.remove(other);
             return !s.record(other.id);
         },
         true, "Removed other; gone was removed, so it was stopped"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord kept = bashImlet("kept"), gone = bashImlet("gone"), other = bashImlet("other");
        RegistryStore &s = storeWith({kept, gone, other});
        const std::optional<QString> launcher = s.addToDock(gone, false);
        ASSERT_TRUE(launcher);
        s.open(gone, false);
        ManagedRun *run = s.run(gone.id);
        ASSERT_TRUE(run) << s.errorMessage().toStdString();
        // The group number is copied now because the run object may be gone by the time the test
        // checks that its processes ended.
        const pid_t group = run->processGroup();
        s.setSelectedID(gone.id);
        QSignalSpy announced(&s, &RegistryStore::imletsRemoved);

        changeMidSave("remove", {gone.id});
        ASSERT_TRUE(row.save(s, kept, other)) << s.errorMessage().toStdString();

        EXPECT_FALSE(s.record(gone.id));
        ASSERT_EQ(announced.count(), 1);
        const QList<QUuid> ids = announced.first().first().value<QList<QUuid>>();
        // In the last row both ids belong in one announcement: the one the store removed and the
        // one it found removed under the lock.
        const QSet<QUuid> expected = row.removesOther ? QSet<QUuid>{gone.id, other.id} : QSet<QUuid>{gone.id};
        EXPECT_EQ(QSet<QUuid>(ids.begin(), ids.end()), expected);
        // "other" was never opened, so the notice says only that it was removed, while "gone" was
        // running and is reported as stopped.
        EXPECT_EQ(s.notice().toStdString(), row.notice.toStdString());
        EXPECT_FALSE(QFileInfo::exists(*launcher)) << "the launcher of a removed imlet stays";
        EXPECT_NE(s.selectedID(), gone.id);
        // Stopping a run takes time, so the end of its processes and its leaving the store are
        // both waited for.
        EXPECT_TRUE(waitUntil([&] { return groupGone(group) && !s.run(gone.id); })) << "the run was left running";
        EXPECT_FALSE(s.isRunning(gone.id));

        // The watcher looks next and finds the store's own write.
        s.reloadIfChanged();
        EXPECT_EQ(announced.count(), 1);
    }
}

// Opening an imlet records the opening under the lock; when that finds the
// imlet removed, nothing is started that the list no longer shows.
TEST_F(RegistryStoreSaveTest, OpeningAnImletRemovedMidSaveStartsNothing)
{
    const ProjectRecord kept = bashImlet("kept"), gone = bashImlet("gone");
    RegistryStore &s = storeWith({kept, gone});
    changeMidSave("remove", {gone.id});
    // The record passed in is the copy from before the removal. The store can't trust it and must
    // go by what the file holds once the lock is free.
    s.open(gone, false);
    EXPECT_FALSE(s.run(gone.id));
    EXPECT_FALSE(s.isRunning(gone.id));
    EXPECT_FALSE(s.record(gone.id));
    EXPECT_EQ(s.errorMessage().toStdString(), "gone is no longer in the list. Another program removed it.");
}

// One notice for every run a removal stopped, naming each of them.
TEST_F(RegistryStoreSaveTest, TheNoticeNamesEveryRunTheRemovalStopped)
{
    // "running" lists the imlets that are opened and "removed" those that leave the list. Only a
    // name in both belongs in the notice: with "a" running and "a" and "b" removed, it names "a"
    // alone and stays in the singular.
    struct Row {
        const char *what;
        QStringList running;
        QStringList removed;
        QString notice;
    };
    const Row rows[] = {
        {"one running", {"a"}, {"a"}, "a was removed, so it was stopped"},
        {"two running", {"a", "b"}, {"a", "b"}, "a and b were removed, so they were stopped"},
        {"three running", {"a", "b", "c"}, {"a", "b", "c"}, "a, b and c were removed, so they were stopped"},
        {"one of two removed was running", {"a"}, {"a", "b"}, "a was removed, so it was stopped"},
        {"none running", {}, {"a"}, ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // One record stays in every row, so the rewritten registry is never an empty list.
        QList<ProjectRecord> records{bashImlet("kept")};
        for (const char *name : {"a", "b", "c"})
            records << bashImlet(name);
        RegistryStore &s = storeWith(records);
        for (const ProjectRecord &r : records) {
            if (row.running.contains(r.name))
                s.open(r, false);
        }
        ASSERT_EQ(s.runningRuns().size(), row.running.size()) << s.errorMessage().toStdString();
        QList<ProjectRecord> left;
        for (const ProjectRecord &r : records) {
            if (!row.removed.contains(r.name))
                left << r;
        }
        // Anything said while the imlets were opened is cleared, so the text compared below, which
        // may be empty, belongs to the removal.
        s.dismissNotice();
        writeRegistry(left);
        s.reloadIfChanged();
        EXPECT_EQ(s.notice().toStdString(), row.notice.toStdString());
        EXPECT_TRUE(waitUntil([&] { return s.runningRuns().isEmpty(); }));
    }
}

}

namespace {

// Where an unknown member is put in the registry of `unknownTextCases`.
enum class Level { top, record, launch, session, sessionEntry, sessionHistory };

struct UnknownTextCase {
    // A std::string and not a literal, because most of these names are put together from a level
    // and a value.
    std::string name;
    Level level;
    // `"key": value` exactly as another program wrote it. At sessionHistory
    // it replaces the whole "sessions" member.
    QByteArray member;
};

void PrintTo(const UnknownTextCase &row, std::ostream *out)
{
    *out << row.name;
}

// A registry as another program writes it, with `member` at `level`.
QByteArray registryWith(const UnknownTextCase &row)
{
    // The member and the indentation of the line that follows it.
    const auto at = [&](Level level, int indent) {
        // The member goes in as the first one of its object and brings its own comma, line break
        // and indentation. At the other levels this gives nothing, so the document is valid JSON
        // either way.
        return row.level == level ? row.member + ",\n" + QByteArray(indent, ' ') : QByteArray();
    };
    const QByteArray history = row.level == Level::sessionHistory ? row.member : QByteArray(R"("sessions": [
                {
                    )" + at(Level::sessionEntry, 20) + R"("addedAt": "2025-03-14T09:26:53.589Z",
                    "id": "S1",
                    "provider": "claude",
                    "summary": "Made the counter.",
                    "updatedAt": "2025-03-14T09:26:53.589Z"
                }
            ])");
    return R"({
    "projects": [
        {
            )" + at(Level::record, 12) + R"("createdAt": "2025-03-14T09:26:53.589Z",
            "id": "3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60",
            "isFavorite": false,
            "launch": {
                )" + at(Level::launch, 16) + R"("kind": "none",
                "target": ""
            },
            "name": "tally",
            "projectPath": "~/tally",
            "session": {
                )" + at(Level::session, 16) + R"("kind": "url",
                "provider": "codex",
                "sessionID": "5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10",
                "target": "codex://threads/5C1D9E2A-7B3F-4E6D-A1C8-2F9B4D7E3A10"
            },
            )" + history + R"(,
            "source": "Codex",
            "summary": "Counts things.",
            "updatedAt": "2025-03-14T09:26:53.589Z"
        }
    ],
    )" + at(Level::top, 4) + R"("version": 1
}
)";
}

std::vector<UnknownTextCase> unknownTextCases()
{
    // These are texts that reading into a double or a plain string and writing back would change.
    // A 20-digit integer loses digits, 1e400 is beyond the range of a double, -1e-400 shrinks to
    // zero, 1.0 may come back as 1, and an escape may come back as the character it stands for.
    const std::pair<const char *, QByteArray> values[] = {
        {"20-digit integer", "12345678901234567890"},
        {"negative zero", "-0.0"},
        {"number past a double", "1e400"},
        {"number below a double", "-1e-400"},
        {"1.0 is not 1", "1.0"},
        {"exponent as written", "1E+2"},
        {"unicode escapes", R"("caf\u00e9 \ud83d\ude00")"},
        {"escaped slash", R"("a\/b")"},
        {"nested object in its own order and spacing",
         R"({"b": [1.0, -0.0, 12345678901234567890], "a": {"z":1e400,"y": "\u00e9"}})"},
        {"nested array across lines", "[\n    1.50,\n        {\"deep\": -0.0}\n]"},
    };
    const std::pair<const char *, Level> levels[] = {
        {"top level", Level::top},
        {"record", Level::record},
        {"launch", Level::launch},
        {"session", Level::session},
        {"session entry", Level::sessionEntry},
    };
    std::vector<UnknownTextCase> rows;
    // Every value is tried at every level: 5 levels x 10 values = 50 rows, and the four rows added
    // below make 54.
    for (const auto &[level, where] : levels)
        for (const auto &[value, text] : values)
            rows.push_back({std::string(level) + ": " + value, where, "\"extra\": " + text});

    // Lenient values that did not read are kept the same way.
    rows.push_back({"port past a double", Level::record, R"("preferredPort": 1e400)"});
    // The three rows from the port past a double to this one's neighbour use members the registry
    // knows, with values that don't read as what belongs there. They must be kept as text, not
    // cleared.
    rows.push_back({"port with a fraction", Level::record, R"("preferredPort": 3000.50)"});
    rows.push_back({"reach with a number", Level::record, R"("reach": ["api-key", 1.0])"});
    rows.push_back({"history with a bad entry", Level::sessionHistory,
                    R"("sessions": [{"id": 12345678901234567890, "note": "caf\u00e9"}])"});
    return rows;
}

class UnknownText : public RegistryStoreTest, public ::testing::WithParamInterface<UnknownTextCase>
{
};

TEST_P(UnknownText, SurvivesASaveThroughTheStoreAsWritten)
{
    const UnknownTextCase &row = GetParam();
    writeFile(".local/share/Imlet/projects.json", registryWith(row));
    RegistryStore store(registryPath());
    store.start();
    ASSERT_FALSE(store.isRegistryUnreadable()) << store.errorMessage().toStdString();
    ASSERT_EQ(store.projects().size(), 1);

    // Toggling the favourite makes the store write the very record that holds most of the members
    // under test.
    store.toggleFavorite(store.projects().first());
    EXPECT_TRUE(store.errorMessage().isEmpty()) << store.errorMessage().toStdString();
    const QByteArray written = readFile(registryPath());
    EXPECT_TRUE(written.contains("\"isFavorite\": true")) << written.toStdString();
    // The bytes are searched for as they were written. Comparing parsed values would call 1.0 and
    // 1 equal and miss just the changes this test is about.
    EXPECT_TRUE(written.contains(row.member)) << "expected " << row.member.toStdString() << " in\n"
                                              << written.toStdString();
}

INSTANTIATE_TEST_SUITE_P(RegistryStore, UnknownText, ::testing::ValuesIn(unknownTextCases()),
                         rowName<UnknownTextCase>);

// Looks for the fixed id that the mid-save script gives the session it adds. A record that is
// missing, or that has no history, counts as not having it.
bool hasAddedSession(const std::optional<ProjectRecord> &record)
{
    if (!record || !record->sessions)
        return false;
    return std::any_of(record->sessions->cbegin(), record->sessions->cend(),
                       [](const SessionEntry &entry) { return entry.id == "added-meanwhile"; });
}

// Every record operation changes what it means to change in the record as
// it is under the lock; a session another program added to that record
// while the operation waited for the lock stays.
TEST_F(RegistryStoreSaveTest, ARecordOperationKeepsWhatAnotherProgramAddedMeanwhile)
{
    // "operate" works on a copy that doesn't have the added session, and "applied" looks at the
    // record read back from the file. An operation that wrote its copy out whole would pass the
    // second check and lose the session.
    struct Row {
        const char *what;
        // Runs the operation on the store's copy, taken before the other
        // program's change.
        std::function<void(RegistryStore &, const ProjectRecord &)> operate;
        std::function<bool(const ProjectRecord &)> applied;
    };
    const Row rows[] = {
        {"the favourite toggled", [](RegistryStore &s, const ProjectRecord &r) { s.toggleFavorite(r); },
         [](const ProjectRecord &r) { return r.isFavorite; }},
        {"a port chosen and kept", [](RegistryStore &s, const ProjectRecord &r) { s.start(r, 4567, true); },
         [](const ProjectRecord &r) { return r.preferredPort == 4567; }},
        {"the opening time stamped", [](RegistryStore &s, const ProjectRecord &r) { s.markOpened(r); },
         [](const ProjectRecord &r) { return r.lastOpenedAt.has_value(); }},
        {"opened", [](RegistryStore &s, const ProjectRecord &r) { s.open(r, false); },
         [](const ProjectRecord &r) { return r.lastOpenedAt.has_value(); }},
        {"relinked to a moved folder",
         [this](RegistryStore &s, const ProjectRecord &r) {
             // The folder is really moved first, script and all. Relinking must then change both
             // the project path and the launch target, which has to begin with the new folder.
             const QString moved = path("moved/" + r.name);
             QDir().mkpath(path("moved"));
             QDir().rename(r.projectPath, moved);
             ASSERT_TRUE(s.relink(r, moved)) << s.errorMessage().toStdString();
         },
         [this](const ProjectRecord &r) {
             const QString moved = path("moved/" + r.name);
             return r.projectPath == moved && r.launch.target.startsWith(moved + "/");
         }},
        {"renamed in a whole-record save",
         [](RegistryStore &s, const ProjectRecord &r) {
             // This save passes no starting record, so the store isn't told which fields were
             // changed, and the session added meanwhile has to stay even so.
             ProjectRecord renamed = r;
             renamed.name = "renamed";
             ASSERT_TRUE(s.save(renamed)) << s.errorMessage().toStdString();
         },
         [](const ProjectRecord &r) { return r.name == "renamed"; }},
        {"renamed by an editor that says what it began with",
         [](RegistryStore &s, const ProjectRecord &r) {
             ProjectRecord edited = r;
             edited.name = "edited";
             edited.summary = "Says more.";
             ASSERT_TRUE(s.save(edited, r)) << s.errorMessage().toStdString();
         },
         [](const ProjectRecord &r) { return r.name == "edited" && r.summary == "Says more."; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord record = bashImlet("site");
        RegistryStore &s = storeWith({record, bashImlet("other")});
        // Copied before the other program starts, as a view would hold it while the file changes.
        const ProjectRecord before = *s.record(record.id);

        changeMidSave("add-session", {record.id});
        row.operate(s, before);
        // An assertion inside one of the lambdas leaves only that lambda, so the loop has to ask
        // whether one failed before it goes on.
        if (::testing::Test::HasFatalFailure())
            return;

        const auto written = RegistryCodec::decode(readFile(registryPath()));
        ASSERT_TRUE(written);
        std::optional<ProjectRecord> inFile;
        for (const ProjectRecord &r : written.registry->projects) {
            if (r.id == record.id)
                inFile = r;
        }
        ASSERT_TRUE(inFile);
        EXPECT_TRUE(hasAddedSession(inFile)) << "the other program's session was lost";
        EXPECT_TRUE(row.applied(*inFile)) << "the operation's own change is missing";
        // The whole record is compared, so the store has to take in the merged result and not keep
        // the copy it was called with.
        EXPECT_EQ(s.record(record.id), inFile) << "the store shows another record than it wrote";
        s.terminateAllRuns();
    }
}

}

namespace {

// An editor saves a copy of the record as it began with it; what it changed
// is its own, what it did not change stays as the file now has it.
TEST_F(RegistryStoreTest, AnEditAppliesOnlyTheFieldsTheEditorChanged)
{
    // "elsewhere" and "edit" both start from the same record. In the first row the name differs
    // from the starting record and is written, while the summary is unchanged by the editor, so
    // "Written by the skill." stays.
    struct Row {
        const char *what;
        std::function<void(ProjectRecord &)> elsewhere; // what another program changed meanwhile
        std::function<void(ProjectRecord &)> edit;
        std::function<void(const ProjectRecord &)> check;
    };
    const Row rows[] = {
        {"an untouched field keeps the other program's value",
         [](ProjectRecord &r) { r.summary = "Written by the skill."; },
         [](ProjectRecord &r) { r.name = "renamed"; },
         [](const ProjectRecord &r) {
             EXPECT_EQ(r.name, "renamed");
             EXPECT_EQ(r.summary, "Written by the skill.");
         }},
        {"a field both changed is the editor's",
         [](ProjectRecord &r) { r.name = "theirs"; },
         [](ProjectRecord &r) { r.name = "mine"; },
         [](const ProjectRecord &r) { EXPECT_EQ(r.name, "mine"); }},
        {"a field the editor emptied stays empty",
         [](ProjectRecord &r) { r.lastOpenedAt = "2025-03-15T10:00:00.000Z"; },
         [](ProjectRecord &r) { r.preferredPort = std::nullopt; },
         [](const ProjectRecord &r) {
             EXPECT_FALSE(r.preferredPort);
             EXPECT_EQ(r.lastOpenedAt, "2025-03-15T10:00:00.000Z");
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        ProjectRecord record = makeRecord("site");
        // The record begins with a port so that the last row has something to empty. A field
        // cleared by the editor is a change like any other and must not be taken for one left
        // alone.
        record.preferredPort = 3000;
        writeRegistry({record});
        RegistryStore store(registryPath());
        store.start();
        const ProjectRecord began = *store.record(record.id);

        ProjectRecord theirs = began;
        row.elsewhere(theirs);
        writeRegistry({theirs});
        // The reload brings the other program's values into the store's own list. The save then
        // has to find the editor's changes by comparing with the record it began with, not with
        // what the store now shows.
        store.reloadIfChanged();

        ProjectRecord edited = began;
        row.edit(edited);
        ASSERT_TRUE(store.save(edited, began)) << store.errorMessage().toStdString();
        const ProjectRecord saved = readRegistry().projects.value(0);
        row.check(saved);
        // The starting date lies in the past, so a save that stamps the record can't give the same
        // one.
        EXPECT_NE(saved.updatedAt, began.updatedAt) << "an edit is stamped";
    }
}

// A record another program removed is not brought back by an operation on
// a copy that still shows it.
TEST_F(RegistryStoreTest, AnOperationOnARecordRemovedElsewhereRestoresNothing)
{
    // Two of the operations have no result the row looks at and return false by hand; for those
    // the file and the error message carry the check.
    struct Row {
        const char *what;
        std::function<bool(RegistryStore &, const ProjectRecord &)> operate; // its result
    };
    const Row rows[] = {
        {"a favourite toggled", [](RegistryStore &s, const ProjectRecord &r) { s.toggleFavorite(r); return false; }},
        {"an editor's save", [](RegistryStore &s, const ProjectRecord &r) {
             ProjectRecord edited = r;
             edited.name = "edited";
             return s.save(edited, r);
         }},
        {"the opening time", [](RegistryStore &s, const ProjectRecord &r) { s.markOpened(r); return false; }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord kept = makeRecord("kept"), gone = makeRecord("gone");
        writeRegistry({kept, gone});
        RegistryStore store(registryPath());
        store.start();
        const ProjectRecord copy = *store.record(gone.id);
        // The store isn't told to reload, so its list still shows the record when the operation
        // starts. It learns of the removal only on reading the file for the save.
        writeRegistry({kept});

        EXPECT_FALSE(row.operate(store, copy));
        EXPECT_EQ(names(readRegistry().projects), QStringList{"kept"});
        EXPECT_FALSE(store.record(gone.id));
        EXPECT_EQ(store.errorMessage().toStdString(), "gone is no longer in the list. Another program removed it.");
    }
}

}

namespace {

// What views bind to: each published field is a property whose signal
// comes when its value changed, and only then, however often the store
// sets it to what it already is.
class PublishedStateTest : public RegistryStoreSaveTest
{
};

TEST_F(PublishedStateTest, EachPropertySignalsOnlyWhenItsValueChanged)
{
    // The test holds a port of its own, chosen by the system, and gives it to "web" as the
    // preferred one. Opening "web" then meets a taken port, which is what the "portConflict" row
    // needs.
    QTcpServer held;
    ASSERT_TRUE(held.listen(QHostAddress::LocalHost, 0));
    ProjectRecord web = bashImlet("web", "echo ready\nexec sleep 60\n");
    web.preferredPort = held.serverPort();
    const ProjectRecord other = bashImlet("other");
    writeFile(".local/share/Imlet/Feedback/notes.json",
              R"([{"id": "11111111-0000-4000-8000-000000000001", "imletID": ")" + uuidText(web.id).toLatin1()
                  + R"(", "from": "Ann", "note": "hi", "receivedAt": "2025-03-14T09:26:53Z"}])");
    const QMap<QUuid, OutsideRun> outside{{web.id, OutsideRun{4242, 4242, 3000, "node", std::nullopt}}};
    // A fixed time, so the second visit in the "presence" row can be put exactly five seconds
    // later.
    const QDateTime seen(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

    // A row without "change" only checks that an operation with nothing new to say stays silent.
    struct Row {
        const char *property;
        // Changes the value; then `again` sets it to the same value, as far
        // as the store's operations allow.
        std::function<void(RegistryStore &)> change;
        std::function<void(RegistryStore &)> again;
    };
    // Some rows repeat a value that isn't identical in every part. The second terminal question
    // has a handler where the first has none, yet it is about the same imlet and counts as the
    // same; a visit by the same person five seconds later doesn't signal either.
    const Row rows[] = {
        {"projects", [&](RegistryStore &s) { ASSERT_TRUE(s.save(makeRecord("added"))); },
         [](RegistryStore &s) { s.load(); }},
        {"selectedID", [&](RegistryStore &s) { s.setSelectedID(other.id); },
         [&](RegistryStore &s) { s.setSelectedID(other.id); }},
        {"errorMessage", [](RegistryStore &s) { s.setErrorMessage("The disk is full."); },
         [](RegistryStore &s) { s.setErrorMessage("The disk is full."); }},
        {"terminalQuestion", [&](RegistryStore &s) { s.setTerminalQuestion(TerminalQuestion{web.id, {}}); },
         [&](RegistryStore &s) { s.setTerminalQuestion(TerminalQuestion{web.id, [](const ExternalApps::App &) {}}); }},
        {"notice", [](RegistryStore &s) { s.setNotice("Relinked web"); },
         [](RegistryStore &s) { s.setNotice("Relinked web"); }},
        {"dockGuide", [&](RegistryStore &s) { ASSERT_TRUE(s.addToDock(web)); },
         [&](RegistryStore &s) { ASSERT_TRUE(s.addToDock(web)); }},
        // What the conflict says of its holder (the test program) changes as
        // the test starts processes, so the same one is set again.
        {"portConflict", [&](RegistryStore &s) { s.open(web, true); },
         [&](RegistryStore &s) { s.setPortConflict(RegistryStore::PortConflict(*s.portConflict())); }},
        {"outsideRuns", [&](RegistryStore &s) { s.setOutsideRuns(outside); },
         [&](RegistryStore &s) { s.setOutsideRuns(outside); }},
        {"phoneShares", nullptr, [&](RegistryStore &s) { s.endPhoneShare(web.id); }},
        {"presence", [&](RegistryStore &s) { s.recordVisit(web.id, "peer:ann", "Ann", "Ann's laptop", false, seen); },
         [&](RegistryStore &s) { s.recordVisit(web.id, "peer:ann", "Ann", "Ann's laptop", false, seen.addSecs(5)); }},
        {"feedbackNotes", nullptr, [](RegistryStore &s) { s.loadFeedback(); }},
        {"leftovers", [](RegistryStore &s) { s.setLeftovers({{"old", 4242, {3000}}}); },
         [](RegistryStore &s) { s.setLeftovers({{"old", 4242, {3000}}}); }},
        {"activeLaunchIDs", [&](RegistryStore &s) { s.open(other, false); },
         [&](RegistryStore &s) { s.open(other, false); }},
        // A run's own changes are the run's to tell; the map of runs stays.
        {"runs", [&](RegistryStore &s) { s.open(other, false); },
         [&](RegistryStore &s) {
             // Stopping ends the process but leaves the run in the map, so s.run() still finds it
             // afterwards. The wait gives a wrong signal time to arrive before the count is
             // compared.
             s.stop(other.id);
             ASSERT_TRUE(waitUntil([&] { return s.run(other.id) && !s.run(other.id)->isRunning(); }));
         }},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.property);
        // Each row gets a new store on a freshly written registry, so a value set by one row can't
        // make the next row's change look like a repeat.
        RegistryStore &s = storeWith({web, other});
        // Properties are looked up by name at run time, and an unknown name gives -1. The
        // assertion turns a renamed property into a clear failure.
        const int index = s.metaObject()->indexOfProperty(row.property);
        ASSERT_GE(index, 0);
        const QMetaProperty property = s.metaObject()->property(index);
        ASSERT_TRUE(property.hasNotifySignal());
        // The spy is made from the signal the property itself declares, so a property tied to the
        // wrong signal fails here too.
        QSignalSpy spy(&s, property.notifySignal());
        const QVariant before = property.read(&s);
        if (row.change) {
            row.change(s);
            EXPECT_EQ(spy.count(), 1) << "a change is signalled once";
            EXPECT_NE(property.read(&s), before) << "the property reads the new value";
        }
        // The count so far is the baseline: 1 after a change, or whatever the start left in a row
        // without one. Repeating the value must not raise it.
        const int signalled = int(spy.count());
        const QVariant value = property.read(&s);
        row.again(s);
        EXPECT_EQ(spy.count(), signalled) << "the same value again was signalled";
        EXPECT_EQ(property.read(&s), value);
        s.terminateAllRuns();
    }
}

}
