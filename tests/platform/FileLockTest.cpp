/*
 * Tests FileLock::acquire against real competing processes, since who gets a lock shows only when
 * someone else wants it. One rival is a Python child that takes, tries and drops the lock on
 * command; the other is a forked child that takes it through FileLock itself and is then killed or
 * replaced by exec. Each test that needs a rival lets one side hold the lock and looks from the
 * other, with waitUntil where the change happens in another process or thread. The last two tests
 * turn to the lock file itself: its mode, its folder and the error when it cannot be opened.
 */
#include "FileLock.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <future>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace std::chrono_literals;

// GoogleTest finds PrintTo through the namespace of the argument's type, so the two overloads for
// Qt's types stand in the global namespace; inside the unnamed one below they would not be found.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

inline void PrintTo(const QByteArray &bytes, std::ostream *out)
{
    *out << '"' << bytes.toStdString() << '"';
}

namespace {

// Another program on the same lock, taking it with Python's fcntl.flock the
// way the AI-tool skill does. It obeys one command per line on its input.
const char *const kLocker = R"(
import fcntl, os, sys
os.makedirs(os.path.dirname(sys.argv[1]), exist_ok=True)
f = open(sys.argv[1], 'a')
for line in sys.stdin:
    command = line.strip()
    if command == 'lock':
        print('waiting', flush=True)
        fcntl.flock(f, fcntl.LOCK_EX)
        print('locked', flush=True)
    elif command == 'try':
        try:
            fcntl.flock(f, fcntl.LOCK_EX | fcntl.LOCK_NB)
            print('locked', flush=True)
        except BlockingIOError:
            print('busy', flush=True)
    elif command == 'unlock':
        fcntl.flock(f, fcntl.LOCK_UN)
        print('unlocked', flush=True)
)";

// The child keeps one open file for its whole life, so a lock it takes stays held until "unlock"
// or until it ends.
class PythonLocker
{
public:
    // With -c the script's first own argument is sys.argv[1], the lock path. A failed start shows
    // later: nextLine() then gives an empty line, which matches no expected answer.
    explicit PythonLocker(const QString &lockPath)
    {
        m_process.start(QStringLiteral("python3"), {QStringLiteral("-c"), QString::fromUtf8(kLocker), lockPath});
        m_process.waitForStarted(20000);
    }
    ~PythonLocker()
    {
        // End of input finishes the script's loop. A child still blocked in flock does not read
        // its input and so never sees this; it is killed after the bound, and the second wait
        // collects it.
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(20000))
            m_process.kill();
        m_process.waitForFinished(20000);
    }
    PythonLocker(const PythonLocker &) = delete;
    PythonLocker &operator=(const PythonLocker &) = delete;

    qint64 pid() const { return m_process.processId(); }

    void send(const QByteArray &command) { m_process.write(command + '\n'); }

    // The next line it prints; empty when none comes or it has ended.
    QByteArray nextLine()
    {
        // Waits for a complete line, so half an answer is never returned. The test for a process
        // that has ended keeps a dead child from costing the whole wait.
        if (!waitUntil([&] { return m_process.canReadLine() || m_process.state() == QProcess::NotRunning; }))
            return {};
        return m_process.readLine().trimmed();
    }

    // Returns one line only. "lock" prints two, "waiting" and later "locked", so the second has to
    // be fetched with nextLine().
    QByteArray ask(const QByteArray &command)
    {
        send(command);
        return nextLine();
    }

    // The first test sees what is already buffered, the second picks up what still sits in the
    // pipe; a bound of 0 keeps it from waiting.
    bool hasPrinted() { return m_process.bytesAvailable() > 0 || m_process.waitForReadyRead(0); }

    // Whether the other program may take the lock right now; it lets go again.
    bool lockIsFree()
    {
        // "try" never blocks. Ask only while this child does not hold the lock itself: a second
        // flock on its own open file succeeds, and the "unlock" after it would drop the lock it
        // had. No answer counts as not free.
        const QByteArray answer = ask("try");
        if (answer == "locked")
            ask("unlock");
        return answer == "locked";
    }

private:
    QProcess m_process;
};

// Whether `pid` sleeps in flock behind another holder: the kernel's lock table
// lists such waiters with "->".
bool waitsInFlock(qint64 pid)
{
    QFile table(QStringLiteral("/proc/locks"));
    if (!table.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // A waiter's line reads like "1: -> FLOCK ADVISORY WRITE 4711 ...": field 1 is the arrow,
        // 2 the kind and 5 the pid. A holder's line has no arrow, so its fields sit one place
        // earlier and cannot match.
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() > 5 && fields.at(1) == "->" && fields.at(2) == "FLOCK" && fields.at(5).toLongLong() == pid)
            return true;
    }
    return false;
}

// The umask belongs to the whole process, so it is put back at the end of the scope, also when a
// failed ASSERT leaves the test early.
class ScopedUmask
{
public:
    explicit ScopedUmask(mode_t mask) : m_old(::umask(mask)) {}
    ~ScopedUmask() { ::umask(m_old); }
    ScopedUmask(const ScopedUmask &) = delete;
    ScopedUmask &operator=(const ScopedUmask &) = delete;

private:
    mode_t m_old;
};

// A child of this process that takes the lock with FileLock, says so on a
// pipe, and then either waits to be killed or becomes another program.
class ForkedHolder
{
public:
    // Wait keeps the FileLock object alive until the kill. BecomeSleep replaces the program
    // without running destructors, so the lock goes only if its descriptor closes on exec.
    enum class Then { Wait, BecomeSleep };

    // Returns once the child has reported or ended, so locked() is settled from then on. The child
    // itself never leaves this constructor and so never runs test code.
    ForkedHolder(const QString &lockPath, Then then)
    {
        int pipeFds[2];
        if (::pipe(pipeFds) != 0)
            return;
        m_pid = ::fork();
        if (m_pid == 0) {
            ::close(pipeFds[0]);
            const FileLock lock = FileLock::acquire(lockPath, 20s);
            const char state = lock.isLocked() ? 'L' : 'F';
            (void)!::write(pipeFds[1], &state, 1);
            if (then == Then::BecomeSleep)
                ::execl("/bin/sleep", "sleep", "600", static_cast<char *>(nullptr));
            // A failed exec ends up here too and goes on holding the lock, so the test that
            // expects it free fails instead of passing by accident.
            for (;;)
                ::pause();
        }
        ::close(pipeFds[1]);
        // The parent has closed its own write end by now. If the child dies before it reports,
        // read returns 0 instead of blocking, and m_locked stays false.
        char state = 0;
        if (m_pid > 0 && ::read(pipeFds[0], &state, 1) == 1)
            m_locked = state == 'L';
        ::close(pipeFds[0]);
    }
    ~ForkedHolder() { kill(); }
    ForkedHolder(const ForkedHolder &) = delete;
    ForkedHolder &operator=(const ForkedHolder &) = delete;

    bool locked() const { return m_locked; }

    // SIGKILL leaves the child no chance to clean up, so only the kernel can release the lock.
    // waitpid returns once the child has ended, and callers may then expect the lock to be gone.
    void kill()
    {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            // Makes a second call, such as the destructor's after a test's own, do nothing. The
            // old pid could by then belong to another process.
            m_pid = -1;
        }
    }

private:
    pid_t m_pid = -1;
    bool m_locked = false;
};

}

class FileLockTest : public Sandbox
{
protected:
    QString lockPath() const { return path(QStringLiteral(".local/share/Imlet/projects.lock")); }
};

TEST_F(FileLockTest, WaitsForAnotherProgramThenTimesOutNamingTheFileAndHolder)
{
    PythonLocker other(lockPath());
    ASSERT_EQ(other.ask("try"), "locked");

    // 0ms must fail with the same report as a wait that runs out. Only the lower bound of the time
    // is checked, as a busy machine may take longer.
    for (const auto timeout : {0ms, 300ms}) {
        SCOPED_TRACE(testing::Message() << "timeout " << timeout.count() << " ms");
        const auto started = std::chrono::steady_clock::now();
        const FileLock lock = FileLock::acquire(lockPath(), timeout);
        const auto waited = std::chrono::steady_clock::now() - started;

        EXPECT_FALSE(lock.isLocked());
        EXPECT_TRUE(lock.timedOut());
        EXPECT_GE(waited, timeout) << "gave up before its bound";
        EXPECT_TRUE(lock.error().contains(lockPath())) << lock.error().toStdString();
        EXPECT_TRUE(lock.error().contains(QString::number(other.pid()))) << lock.error().toStdString();
    }
}

TEST_F(FileLockTest, TakesTheLockAsSoonAsTheOtherProgramLetsGo)
{
    PythonLocker other(lockPath());
    ASSERT_EQ(other.ask("try"), "locked");
    ASSERT_FALSE(FileLock::acquire(lockPath(), 0ms).isLocked());

    // A bound far beyond the wait below: success proves that acquire noticed
    // the release instead of running out its time.
    auto waiting = std::async(std::launch::async, [&] { return FileLock::acquire(lockPath(), 120s); });
    // The thread may not have reached the lock yet when Python lets go; acquire has to succeed in
    // either order.
    ASSERT_EQ(other.ask("unlock"), "unlocked");
    // Polls the future rather than calling get(), which could block for the full 120 s. Should
    // this fail, the future's destructor still waits for the thread to finish.
    ASSERT_TRUE(waitUntil([&] { return waiting.wait_for(0ms) == std::future_status::ready; }));

    const FileLock lock = waiting.get();
    EXPECT_TRUE(lock.isLocked());
    EXPECT_FALSE(lock.timedOut());
    EXPECT_TRUE(lock.error().isEmpty());
    EXPECT_FALSE(other.lockIsFree());
}

TEST_F(FileLockTest, PythonBlocksWhileWeHoldTheLock)
{
    FileLock lock = FileLock::acquire(lockPath(), 5s);
    ASSERT_TRUE(lock.isLocked()) << lock.error().toStdString();

    PythonLocker other(lockPath());
    ASSERT_EQ(other.ask("lock"), "waiting");
    // "waiting" is printed before the call to flock, so it does not prove that Python blocks. The
    // kernel's table does, and only then does the silence checked next mean anything.
    ASSERT_TRUE(waitUntil([&] { return waitsInFlock(other.pid()); })) << "python did not block on our lock";
    EXPECT_FALSE(other.hasPrinted());

    lock.release();
    EXPECT_FALSE(lock.isLocked());
    // This is the second line of the earlier "lock" command. Python now holds the lock, so our own
    // attempt after it has to fail.
    EXPECT_EQ(other.nextLine(), "locked");
    EXPECT_FALSE(FileLock::acquire(lockPath(), 0ms).isLocked());
}

TEST_F(FileLockTest, ReleasedWhenTheObjectGoesAwayAndFollowsAMove)
{
    PythonLocker other(lockPath());
    {
        const FileLock lock = FileLock::acquire(lockPath(), 5s);
        ASSERT_TRUE(lock.isLocked()) << lock.error().toStdString();
        EXPECT_FALSE(other.lockIsFree());
    }
    EXPECT_TRUE(other.lockIsFree()) << "still held after the object went away";

    FileLock first = FileLock::acquire(lockPath(), 5s);
    ASSERT_TRUE(first.isLocked());
    FileLock moved(std::move(first));
    EXPECT_FALSE(first.isLocked());
    EXPECT_TRUE(moved.isLocked());
    first.release(); // releasing the moved-from object must not let go of the lock
    EXPECT_FALSE(other.lockIsFree()) << "the move let go of the lock";

    // Assigning over a held lock lets go of the old one and keeps the new.
    const QString otherPath = path(QStringLiteral("other.lock"));
    // A second locker on the second path lets each lock be watched by itself while `moved` passes
    // from one to the other.
    PythonLocker otherOnSecond(otherPath);
    FileLock second = FileLock::acquire(otherPath, 5s);
    ASSERT_TRUE(second.isLocked());
    moved = std::move(second);
    EXPECT_TRUE(other.lockIsFree()) << "the lock assigned over is still held";
    EXPECT_FALSE(otherOnSecond.lockIsFree());
    // A default-made FileLock holds nothing, so assigning it works as a release.
    moved = FileLock();
    EXPECT_TRUE(otherOnSecond.lockIsFree());
}

TEST_F(FileLockTest, ReleasedWhenTheHoldingProcessDies)
{
    ForkedHolder holder(lockPath(), ForkedHolder::Then::Wait);
    ASSERT_TRUE(holder.locked());
    EXPECT_TRUE(FileLock::acquire(lockPath(), 0ms).timedOut());

    holder.kill();
    const FileLock lock = FileLock::acquire(lockPath(), 5s);
    EXPECT_TRUE(lock.isLocked()) << lock.error().toStdString();
}

// The runner starts dev servers from this process. Were the lock's descriptor
// inherited, a server started by a holder that then died would keep every
// other program out for as long as it runs.
TEST_F(FileLockTest, ProgramsStartedByTheHolderDoNotInheritTheLock)
{
    ForkedHolder holder(lockPath(), ForkedHolder::Then::BecomeSleep);
    ASSERT_TRUE(holder.locked());
    // The child reports before it calls exec, so the lock may still be held for a moment; hence
    // the polling. Each successful try yields a temporary that lets go again at once.
    EXPECT_TRUE(waitUntil([&] { return FileLock::acquire(lockPath(), 0ms).isLocked(); }))
        << "the program the holder became still holds the lock";
}

TEST_F(FileLockTest, LockFileIs0600InA0700FolderWhateverTheUmask)
{
    struct Row {
        const char *name;
        mode_t umask;
        mode_t oldMode; // 0: no lock file before
    };
    // The mask takes bits away from what a program asks for: under 0277 a file made with 0600
    // comes out as 0400 and a folder made with 0700 as 0500, in which its owner cannot create a
    // file. The last row starts from a file with too wide a mode, which acquire has to narrow.
    const Row rows[] = {
        {"new under umask 0", 0, 0},
        {"new under the usual umask", 022, 0},
        {"new under a umask that forbids the owner writing", 0277, 0},
        {"left 0644 by another program", 022, 0644},
    };
    int index = 0;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Each row gets its own folder, locks/0/Imlet, locks/1/Imlet and so on, so no row finds a
        // file left by the one before.
        const QString folder = path(QStringLiteral("locks/%1/Imlet").arg(index++));
        const QString file = folder + QStringLiteral("/projects.lock");
        if (row.oldMode != 0) {
            QDir().mkpath(folder);
            QFile(file).open(QIODevice::WriteOnly);
            ::chmod(QFile::encodeName(file).constData(), row.oldMode);
        }
        {
            // The mask covers acquire alone. At the end of the block the lock goes first and then
            // the mask, so the file is checked after its release and must still exist.
            ScopedUmask mask(row.umask);
            const FileLock lock = FileLock::acquire(file, 5s);
            ASSERT_TRUE(lock.isLocked()) << lock.error().toStdString();
        }
        EXPECT_EQ(modeOf(file), mode_t(0600)) << std::oct << modeOf(file);
        // In the row with an old file the test made the folder itself, so its mode says nothing
        // about acquire.
        if (row.oldMode == 0) {
            EXPECT_EQ(modeOf(folder), mode_t(0700)) << std::oct << modeOf(folder);
        }
        EXPECT_EQ(QFileInfo(file).size(), 0) << "a lock file is never written";

        // Opens the file that the first round left behind, which a mode without the owner's write
        // bit could prevent.
        const FileLock again = FileLock::acquire(file, 5s);
        EXPECT_TRUE(again.isLocked()) << "could not take it a second time: " << again.error().toStdString();
    }
}

TEST_F(FileLockTest, FileErrorIsNotATimeout)
{
    // With a plain file in the folder's place, neither the folder nor the lock file can be made.
    // Waiting would not help, so callers must be able to tell this from a lock that is busy.
    writeFile(QStringLiteral("plain"), "a file where a folder should be");
    const QString file = path(QStringLiteral("plain/projects.lock"));
    const FileLock lock = FileLock::acquire(file, 5s);
    EXPECT_FALSE(lock.isLocked());
    EXPECT_FALSE(lock.timedOut());
    EXPECT_TRUE(lock.error().contains(path(QStringLiteral("plain")))) << lock.error().toStdString();
}
