/*
 * Drives a registry store over real files in a sandbox and checks what saving and restoring leave
 * on disk and in the messages the store shows. A test first puts the registry and its copies in
 * place, then builds and starts the store, then compares whole files byte for byte. Copies are
 * mostly made through the production helper with dates in the past, so their age does not depend
 * on how fast the test runs. For the locking case a second process takes the lock file beside the
 * registry and reports each step on its output, which the test waits for before it goes on.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "SafetyCopies.h"

#include "support/SafetyCopyFiles.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

const QString kStamp = QStringLiteral("2025-03-14T09:26:53.589Z");
// Date given to copies written by hand; it is in UTC so that the time zone of the computer makes
// no difference.
const QDateTime kStart(QDate(2025, 3, 14), QTime(9, 0), Qt::UTC);

// Another program holding the registry's lock with Python's fcntl.flock, as
// the AI-tool skill does: for a while, or until its input closes.
class PythonHolder
{
public:
    // A negative `seconds` holds the lock until the script's input closes; zero or more releases
    // it after that time. The script prints "locked" after flock has returned, so seeing that line
    // proves the lock is held.
    PythonHolder(const QString &lockPath, double seconds)
    {
        // Mode 'a' creates the lock file if it is absent and leaves its content alone. The
        // explicit flush matters because Python buffers output to a pipe, and the test would
        // otherwise wait for a line stuck in the buffer.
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
        // The script ends in a read of its input, so closing the channel lets it exit, and its
        // exit releases a lock it still holds.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        // After a kill this waits for the process to be really gone; if it had already finished,
        // the call returns at once.
        m_process.waitForFinished(20000);
    }
    PythonHolder(const PythonHolder &) = delete;
    PythonHolder &operator=(const PythonHolder &) = delete;

    // Waits for a whole line, since a plain search for "locked" would also match "unlocked". A
    // script that has exited, for instance because python3 failed, ends the wait early, and the
    // second look at the output then decides the result.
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
    // Kept from call to call, because reading takes the bytes out of the process: a line that
    // arrived during an earlier wait still counts later.
    QByteArray m_output;
};

// The store's safety copies: the copy a save makes and the restore of one.
class SafetyCopiesStoreTest : public Sandbox
{
protected:
    QString folder() const { return SafetyCopies::folderFor(registryPath()); }
    // The path must name the same file as registryPath(), which the tests read back.
    void writeRegistry(const QByteArray &bytes) { writeFile(QStringLiteral(".local/share/Imlet/projects.json"), bytes); }
    QString writeCopy(const QString &name, const QByteArray &bytes, const QDateTime &modified)
    {
        const QString p = writeFile(QStringLiteral(".local/share/Imlet/Safety Copies/") + name, bytes);
        // Set after the write, which would itself move the modification time to the present.
        setModified(p, modified);
        return p;
    }

    // Ten copies, the oldest first, each of a list of its own, made well in
    // the past so that the store's next save may copy again.
    QStringList makeTenCopies()
    {
        // The copies lie 11 minutes apart, so the last is 9 * 11 = 99 minutes after the first and
        // about 81 minutes old when the test runs.
        const QDateTime first = QDateTime::currentDateTime().addSecs(-3 * 3600);
        QStringList made;
        for (int i = 0; i < 10; ++i) {
            // Each copy is taken from the registry file, so the file is rewritten before each one.
            // It is left holding "list 9", which is why the tests write a list of their own
            // afterwards.
            writeRegistry(registryOf({QStringLiteral("list %1").arg(i)}));
            made << SafetyCopies::makeCopy(registryPath(), false, first.addSecs(i * 11 * 60));
        }
        return made;
    }
    // Finds the store's own entry for a path, or nothing if the store does not list it.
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
    // Read before the save, as the copy has to hold the list as it was before the new record went
    // in.
    const QByteArray beforeSave = readFile(registryPath());

    ProjectRecord record(QUuid::createUuid(), QStringLiteral("tally"), QString(), QStringLiteral("Other"),
                         QStringLiteral("~/tally"), LaunchAction::none(), std::nullopt, std::nullopt, false, kStamp,
                         kStamp);
    ASSERT_TRUE(store.save(record));
    ASSERT_EQ(store.safetyCopyURLs().size(), 1);
    EXPECT_EQ(readFile(store.safetyCopyURLs().first()), beforeSave);

    // The changed name gives the second save something new to write, so it is the short time since
    // the first copy that holds back another.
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
    // Read now, because the restore deletes this very file: the copy of the current list makes
    // eleven, and the oldest has to go to get back to ten.
    const QByteArray oldestBytes = readFile(made.first());

    store.restore(*oldest);

    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.notice(), QStringLiteral("Restored the list from ") + SafetyCopies::dateText(oldest->date));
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

    // This list has the newest copy first, while safetyCopyURLs() has it last. The first entry is
    // therefore the copy the restore just made of the list before it.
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
        // Emptying the folder for each row makes the count below exact: one copy that failed to
        // read, or none if it is gone.
        QDir(folder()).removeRecursively();
        const QString path = writeCopy(QStringLiteral("projects-20250101-000000-000.json"),
                                       row.bytes.isEmpty() ? QByteArray("{}") : row.bytes, kStart);
        // Built by hand instead of looked up, so that a file already deleted can still be handed
        // to restore().
        const SafetyCopy copy{path, kStart, std::nullopt};
        if (row.bytes.isEmpty())
            QFile::remove(path);
        // Cleared so that an empty notice afterwards shows that this failed restore announced
        // nothing.
        store.setNotice(QString());

        store.restore(copy);

        const QString prefix = QStringLiteral("That safety copy couldn't be restored. ");
        // For a file that exists the reason is exactly what the codec says about the same bytes. A
        // missing file never reaches the codec, so there the test asks for the prefix and some
        // text after it.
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

    // A further save shows that the restore also made the store accept changes again, beyond
    // showing the list.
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
    // Removed after start(), which leaves a registry behind. With no current list to keep, the
    // restore must add no copy.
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
        // Held until the end of this block, where the destructor closes the script's input; the
        // second holder below could not get the lock otherwise.
        PythonHolder other(lockPath, -1);
        ASSERT_TRUE(other.waitFor("locked"));

        store.restore(*listedCopy(store, made.last()));

        const QString error = store.errorMessage();
        EXPECT_TRUE(error.startsWith(QStringLiteral("That safety copy couldn't be restored. "))) << error.toStdString();
        // The message has to name the process that holds the lock.
        EXPECT_TRUE(error.contains(QString::number(other.pid()))) << error.toStdString();
        EXPECT_EQ(readFile(registryPath()), current);
        EXPECT_EQ(store.safetyCopyURLs(), copiesBefore) << "the copy is made only under the lock";
        EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("current")});
    }

    // Released after 0.3 seconds, which the store has to wait out. The copy is still there to
    // restore because the failed attempt changed nothing.
    PythonHolder brief(lockPath, 0.3);
    ASSERT_TRUE(brief.waitFor("locked"));
    store.restore(*listedCopy(store, made.last()));
    EXPECT_TRUE(brief.waitFor("unlocked"));
    EXPECT_EQ(store.errorMessage(), QString());
    EXPECT_EQ(store.projectNames(), QStringList{QStringLiteral("list 9")});
}

}
