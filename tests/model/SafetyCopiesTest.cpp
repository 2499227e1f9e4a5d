#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "SafetyCopies.h"
#include "SafetyCopiesModel.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <fcntl.h>
#include <sys/stat.h>

static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");
const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

QByteArray registryOf(const QStringList &names)
{
    ProjectRegistry registry;
    for (const QString &name : names) {
        registry.projects.append(ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Other"),
                                               QStringLiteral("~/") + name, LaunchAction::none(), std::nullopt,
                                               std::nullopt, false, kStamp, kStamp));
    }
    return RegistryCodec::encode(registry);
}

QString copyNameFor(const QDateTime &when)
{
    return QStringLiteral("projects-") + QLocale::c().toString(when.toLocalTime(), QStringLiteral("yyyyMMdd-HHmmss-zzz"))
        + QStringLiteral(".json");
}

void setModified(const QString &path, const QDateTime &when)
{
    const qint64 ms = when.toMSecsSinceEpoch();
    struct timespec times[2];
    times[0].tv_sec = ms / 1000;
    times[0].tv_nsec = (ms % 1000) * 1000000;
    times[1] = times[0];
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0), 0);
}

class SafetyCopiesTest : public Sandbox
{
protected:
    QString folder() const { return SafetyCopies::folderFor(registryPath()); }
    void writeRegistry(const QByteArray &bytes) { writeFile(QStringLiteral(".local/share/Imlet/projects.json"), bytes); }
    QStringList copies() const { return SafetyCopies::copyPaths(folder()); }
    QString writeCopy(const QString &name, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString p = writeFile(QStringLiteral(".local/share/Imlet/Safety Copies/") + name, bytes);
        setModified(p, modified);
        return p;
    }
};

TEST_F(SafetyCopiesTest, NoRegistryNoCopyEvenWhenForced)
{
    for (const bool force : {false, true}) {
        SCOPED_TRACE(force ? "forced" : "not forced");
        EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), force, kStart).isEmpty());
        EXPECT_TRUE(copies().isEmpty());
    }
}

TEST_F(SafetyCopiesTest, CopyIsAPrivateByteCopyDatedByItsName)
{
    const QByteArray bytes = registryOf({QStringLiteral("tally"), QStringLiteral("notes")});
    writeRegistry(bytes);
    const QDateTime when = kStart.addMSecs(589);

    const QString made = SafetyCopies::makeCopy(registryPath(), false, when);

    ASSERT_FALSE(made.isEmpty());
    EXPECT_EQ(QFileInfo(made).fileName(), copyNameFor(when));
    EXPECT_EQ(readFile(made), bytes);
    EXPECT_EQ(modeOf(made), mode_t(0600));
    EXPECT_EQ(modeOf(folder()), mode_t(0700));
    const QList<SafetyCopy> listed = SafetyCopies::list(folder());
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed.first().date, when);
    EXPECT_EQ(listed.first().count, 2);
}

// Each row starts from one copy made at kStart.
struct SpacingRow {
    const char *name;
    qint64 secondsLater;
    bool force;
    bool makesCopy;
};

TEST_F(SafetyCopiesTest, UnforcedCopiesAreTenMinutesApart)
{
    const SpacingRow rows[] = {
        {"five minutes later", 300, false, false},
        {"one second short of ten minutes", 599, false, false},
        {"exactly ten minutes", 600, false, true},
        {"eleven minutes later", 660, false, true},
        {"forced one minute later", 60, true, true},
        {"forced in the same minute", 1, true, true},
    };
    writeRegistry(registryOf({QStringLiteral("tally")}));
    for (const SpacingRow &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder()).removeRecursively();
        ASSERT_FALSE(SafetyCopies::makeCopy(registryPath(), false, kStart).isEmpty());

        const QString made = SafetyCopies::makeCopy(registryPath(), row.force, kStart.addSecs(row.secondsLater));

        EXPECT_EQ(!made.isEmpty(), row.makesCopy);
        EXPECT_EQ(copies().size(), row.makesCopy ? 2 : 1);
    }
}

TEST_F(SafetyCopiesTest, TwoSavesFiveMinutesApartThenOneElevenMinutesLater)
{
    const QByteArray first = registryOf({QStringLiteral("first")});
    const QByteArray second = registryOf({QStringLiteral("second")});
    writeRegistry(first);
    const QString firstCopy = SafetyCopies::makeCopy(registryPath(), false, kStart);
    writeRegistry(second);
    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(5 * 60)).isEmpty());
    const QString secondCopy = SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(16 * 60));

    EXPECT_EQ(copies(), (QStringList{firstCopy, secondCopy}));
    EXPECT_EQ(readFile(firstCopy), first);
    EXPECT_EQ(readFile(secondCopy), second);
}

TEST_F(SafetyCopiesTest, TheEleventhCopyRemovesTheOldest)
{
    QStringList made;
    for (int i = 0; i < 11; ++i) {
        writeRegistry(registryOf({QStringLiteral("list %1").arg(i)}));
        made << SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(i * 11 * 60));
        ASSERT_FALSE(made.last().isEmpty()) << i;
    }

    EXPECT_EQ(copies(), made.mid(1));
    EXPECT_EQ(QDir(folder()).entryList(QDir::Files).size(), 10);
    EXPECT_FALSE(QFileInfo::exists(made.first()));
}

// After a move to a time zone three hours behind, the names of the new copies
// sort before those of the older ones. Every older copy here carries such a
// later name, so the copy just made has the first name of all.
TEST_F(SafetyCopiesTest, CopiesAreOrderedByWhenTheyWereMadeNotByName)
{
    writeRegistry(registryOf({QStringLiteral("now")}));
    QStringList older;
    for (int i = 0; i < 10; ++i) {
        const QDateTime made = kStart.addSecs(-(10 - i) * 11 * 60);
        older << writeCopy(copyNameFor(made.addSecs(3 * 3600)), registryOf({QStringLiteral("old %1").arg(i)}), made);
    }

    const QString fresh = SafetyCopies::makeCopy(registryPath(), false, kStart);

    ASSERT_FALSE(fresh.isEmpty());
    ASSERT_LT(QFileInfo(fresh).fileName(), QFileInfo(older.first()).fileName());
    EXPECT_TRUE(QFileInfo::exists(fresh)) << "trimming removed the copy just made";
    EXPECT_FALSE(QFileInfo::exists(older.first())) << "the oldest copy should have gone";
    EXPECT_EQ(copies(), older.mid(1) + QStringList{fresh});
    const QList<SafetyCopy> listed = SafetyCopies::list(folder());
    ASSERT_EQ(listed.size(), 10);
    EXPECT_EQ(listed.first().url, fresh);
    EXPECT_EQ(listed.first().date, kStart);

    // The newest copy by time, not the last name, decides whether the next
    // save may copy again.
    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), false, kStart.addSecs(60)).isEmpty());
}

TEST_F(SafetyCopiesTest, ACopyOfTheSameMillisecondIsNotOverwritten)
{
    const QByteArray before = registryOf({QStringLiteral("before")});
    writeRegistry(before);
    const QString first = SafetyCopies::makeCopy(registryPath(), true, kStart);
    writeRegistry(registryOf({QStringLiteral("after"), QStringLiteral("more")}));

    EXPECT_TRUE(SafetyCopies::makeCopy(registryPath(), true, kStart).isEmpty());
    EXPECT_EQ(readFile(first), before);
    EXPECT_EQ(copies(), QStringList{first});
}

TEST_F(SafetyCopiesTest, ListsOnlyCopyNamesWithTheirCounts)
{
    const QByteArray notRegistry = R"({"projects": "none", "version": 1})";
    struct Row {
        const char *name;
        QByteArray bytes;
        std::optional<int> count;
    };
    const Row rows[] = {
        {"projects-20250314-090000-000.json", registryOf({QStringLiteral("tally")}), 1},
        {"projects-20250314-091100-000.json", registryOf({}), 0},
        {"projects-notes.json", registryOf({QStringLiteral("a"), QStringLiteral("b")}), 2},
        {"projects-20250314-092200-000.json", "not json at all", std::nullopt},
        {"projects-20250314-093300-000.json", notRegistry, std::nullopt},
    };
    for (int i = 0; i < int(std::size(rows)); ++i)
        writeCopy(QString::fromLatin1(rows[i].name), rows[i].bytes, kStart.addSecs(i * 60));
    for (const char *ignored : {".DS_Store", "notes.json", "projects-1.txt", "old-projects-1.json", "projects.json"})
        writeCopy(QString::fromLatin1(ignored), registryOf({}), kStart.addSecs(3600));

    const QList<SafetyCopy> listed = SafetyCopies::list(folder());

    ASSERT_EQ(listed.size(), int(std::size(rows)));
    for (int i = 0; i < int(std::size(rows)); ++i) {
        const Row &row = rows[std::size(rows) - 1 - i];
        SCOPED_TRACE(row.name);
        EXPECT_EQ(QFileInfo(listed[i].url).fileName(), QString::fromLatin1(row.name));
        EXPECT_EQ(listed[i].count, row.count);
    }
    EXPECT_EQ(SafetyCopiesModel::countText(1), QStringLiteral("1 imlet"));
    EXPECT_EQ(SafetyCopiesModel::countText(0), QStringLiteral("0 imlets"));
    EXPECT_EQ(SafetyCopiesModel::countText(2), QStringLiteral("2 imlets"));
    EXPECT_EQ(SafetyCopiesModel::countText(std::nullopt), QStringLiteral("unreadable"));
}

// ---- through the store ----

// Another program holding the registry's lock with Python's fcntl.flock, as
// the AI-tool skill does: for a while, or until its input closes.
class PythonHolder
{
public:
    PythonHolder(const QString &lockPath, double seconds)
    {
        static const char *const script = R"(
import fcntl, sys, time
f = open(sys.argv[1], 'a')
fcntl.flock(f, fcntl.LOCK_EX)
print('locked', flush=True)
if float(sys.argv[2]) >= 0:
    time.sleep(float(sys.argv[2]))
    fcntl.flock(f, fcntl.LOCK_UN)
    print('unlocked', flush=True)
sys.stdin.read()
)";
        m_process.start(QStringLiteral("python3"),
                        {QStringLiteral("-c"), QString::fromUtf8(script), lockPath, QString::number(seconds)});
    }
    ~PythonHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished(20000);
    }
    PythonHolder(const PythonHolder &) = delete;
    PythonHolder &operator=(const PythonHolder &) = delete;

    bool waitFor(const QByteArray &line)
    {
        return waitUntil([&] {
            m_output += m_process.readAllStandardOutput();
            return m_output.split('\n').contains(line) || m_process.state() == QProcess::NotRunning;
        }) && m_output.split('\n').contains(line);
    }
    qint64 pid() const { return m_process.processId(); }

private:
    QProcess m_process;
    QByteArray m_output;
};

class SafetyCopiesStoreTest : public SafetyCopiesTest
{
protected:
    // Ten copies, the oldest first, each of a list of its own, made well in
    // the past so that the store's next save may copy again.
    QStringList makeTenCopies()
    {
        const QDateTime first = QDateTime::currentDateTime().addSecs(-3 * 3600);
        QStringList made;
        for (int i = 0; i < 10; ++i) {
            writeRegistry(registryOf({QStringLiteral("list %1").arg(i)}));
            made << SafetyCopies::makeCopy(registryPath(), false, first.addSecs(i * 11 * 60));
        }
        return made;
    }
    static std::optional<SafetyCopy> listedCopy(const RegistryStore &store, const QString &path)
    {
        for (const SafetyCopy &c : store.safetyCopies()) {
            if (c.url == path)
                return c;
        }
        return std::nullopt;
    }
};

TEST_F(SafetyCopiesStoreTest, TheFirstLaunchCopiesNothingAndSavesCopyAtMostEveryTenMinutes)
{
    RegistryStore store(registryPath());
    store.start();
    ASSERT_TRUE(QFileInfo::exists(registryPath()));
    EXPECT_TRUE(store.safetyCopyURLs().isEmpty()) << "the empty registry of a first launch needs no copy";
    const QByteArray beforeSave = readFile(registryPath());

    ProjectRecord record(QUuid::createUuid(), QStringLiteral("tally"), QString(), QStringLiteral("Other"),
                         QStringLiteral("~/tally"), LaunchAction::none(), std::nullopt, std::nullopt, false, kStamp,
                         kStamp);
    ASSERT_TRUE(store.save(record));
    ASSERT_EQ(store.safetyCopyURLs().size(), 1);
    EXPECT_EQ(readFile(store.safetyCopyURLs().first()), beforeSave);

    record.name = QStringLiteral("tally two");
    ASSERT_TRUE(store.save(record));
    EXPECT_EQ(store.safetyCopyURLs().size(), 1);
}

TEST_F(SafetyCopiesStoreTest, RestoringTheOldestOfTenReplacesTheListAndPushesItOut)
{
    const QStringList made = makeTenCopies();
    writeRegistry(registryOf({QStringLiteral("current")}));
    const QByteArray current = readFile(registryPath());
    RegistryStore store(registryPath());
    store.start();
    const auto oldest = listedCopy(store, made.first());
    ASSERT_TRUE(oldest);
    const QByteArray oldestBytes = readFile(made.first());

    store.restore(*oldest);

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.notice(), QStringLiteral("Restored the list from ") + SafetyCopiesModel::dateText(oldest->date));
    EXPECT_EQ(readFile(registryPath()), oldestBytes);
    EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("list 0")});
    const QStringList after = store.safetyCopyURLs();
    EXPECT_EQ(after.size(), 10);
    EXPECT_FALSE(after.contains(made.first()));
    EXPECT_EQ(readFile(after.last()), current) << "the list before the restore is the newest copy";
}

TEST_F(SafetyCopiesStoreTest, ARestoreCanBeUndone)
{
    const QStringList made = makeTenCopies();
    writeRegistry(registryOf({QStringLiteral("tally"), QStringLiteral("notes")}));
    RegistryStore store(registryPath());
    store.start();
    const QStringList before = store.projectNames();

    store.restore(*listedCopy(store, made.at(4)));
    ASSERT_EQ(store.projectNames(), QStringList{QStringLiteral("list 4")});

    const QList<SafetyCopy> listed = store.safetyCopies();
    ASSERT_FALSE(listed.isEmpty());
    store.restore(listed.first());

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.projectNames(), before);
}

TEST_F(SafetyCopiesStoreTest, ACopyThatDoesNotReadChangesNothing)
{
    struct Row {
        const char *name;
        QByteArray bytes; // empty: the file is gone by the time of the restore
    };
    const Row rows[] = {
        {"valid JSON but not a registry", R"({"projects": [{"name": 3}], "version": 1})"},
        {"a record without its keys", R"({"projects": [{}], "version": 1})"},
        {"not JSON at all", "{ projects"},
        {"gone since it was listed", {}},
    };
    writeRegistry(registryOf({QStringLiteral("current")}));
    RegistryStore store(registryPath());
    store.start();
    const QByteArray current = readFile(registryPath());

    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QDir(folder()).removeRecursively();
        const QString path = writeCopy(QStringLiteral("projects-20250101-000000-000.json"),
                                       row.bytes.isEmpty() ? QByteArray("{}") : row.bytes, kStart);
        const SafetyCopy copy{path, kStart, std::nullopt};
        if (row.bytes.isEmpty())
            QFile::remove(path);
        store.setNotice(QString());

        store.restore(copy);

        const QString prefix = QStringLiteral("That safety copy couldn't be restored. ");
        if (!row.bytes.isEmpty())
            EXPECT_EQ(store.errorMessage(), prefix + RegistryCodec::decode(row.bytes).error);
        else
            EXPECT_TRUE(store.errorMessage().startsWith(prefix)) << store.errorMessage().toStdString();
        EXPECT_GT(store.errorMessage().size(), prefix.size());
        EXPECT_EQ(readFile(registryPath()), current);
        EXPECT_EQ(store.safetyCopyURLs().size(), row.bytes.isEmpty() ? 0 : 1) << "no copy may be made";
        EXPECT_EQ(store.notice(), QString());
        EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("current")});
    }
}

TEST_F(SafetyCopiesStoreTest, RestoringWhileTheRegistryIsUnreadableShowsTheRestoredList)
{
    const QStringList made = makeTenCopies();
    writeRegistry("{ this is not the registry");
    RegistryStore store(registryPath());
    store.start();
    ASSERT_TRUE(store.isRegistryUnreadable());

    store.restore(*listedCopy(store, made.last()));

    EXPECT_FALSE(store.isRegistryUnreadable());
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("list 9")});
    EXPECT_EQ(readFile(store.safetyCopyURLs().last()), QByteArray("{ this is not the registry"))
        << "even a broken list is kept before it is replaced";

    ProjectRecord record(QUuid::createUuid(), QStringLiteral("after"), QString(), QStringLiteral("Other"),
                         QStringLiteral("~/after"), LaunchAction::none(), std::nullopt, std::nullopt, false, kStamp,
                         kStamp);
    EXPECT_TRUE(store.save(record)) << store.errorMessage().toStdString();
}

TEST_F(SafetyCopiesStoreTest, RestoringWithoutARegistryMakesNoCopy)
{
    const QString copyPath = writeCopy(QStringLiteral("projects-20250314-090000-000.json"),
                                       registryOf({QStringLiteral("saved")}), kStart);
    RegistryStore store(registryPath());
    store.start();
    ASSERT_TRUE(QFile::remove(registryPath()));

    store.restore(*listedCopy(store, copyPath));

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.safetyCopyURLs(), QStringList{copyPath});
    EXPECT_EQ(readFile(registryPath()), readFile(copyPath));
    EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("saved")});
}

TEST_F(SafetyCopiesStoreTest, ARestoreWaitsForAShortLockAndGivesUpOnALongOne)
{
    const QStringList made = makeTenCopies();
    writeRegistry(registryOf({QStringLiteral("current")}));
    const QByteArray current = readFile(registryPath());
    RegistryStore store(registryPath());
    store.start();
    const QString lockPath = QFileInfo(registryPath()).absolutePath() + QStringLiteral("/projects.lock");
    const QStringList copiesBefore = store.safetyCopyURLs();

    {
        PythonHolder other(lockPath, -1);
        ASSERT_TRUE(other.waitFor("locked"));

        store.restore(*listedCopy(store, made.last()));

        const QString error = store.errorMessage();
        EXPECT_TRUE(error.startsWith(QStringLiteral("That safety copy couldn't be restored. "))) << error.toStdString();
        EXPECT_TRUE(error.contains(QString::number(other.pid()))) << error.toStdString();
        EXPECT_EQ(readFile(registryPath()), current);
        EXPECT_EQ(store.safetyCopyURLs(), copiesBefore) << "the copy is made only under the lock";
        EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("current")});
    }

    PythonHolder brief(lockPath, 0.3);
    ASSERT_TRUE(brief.waitFor("locked"));
    store.restore(*listedCopy(store, made.last()));
    EXPECT_TRUE(brief.waitFor("unlocked"));
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("list 9")});
}

}
