/*
 * Starts real shell scripts through ManagedRun and checks what it reports of them: exit status,
 * output, log, addresses, ports and the end of the process group. The fixture owns the runs and
 * ends what is left of them after a test. Scripts and tests keep step through marker files in the
 * sandbox: a script loops until a file appears, and the test creates it once it has seen what it
 * waited for. What comes about in its own time is polled with waitUntil. The last part repeats the
 * cases that depend on the shell under both bash and sh.
 */
#include "ManagedRun.h"

#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>

#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <memory>
#include <unistd.h>
#include <vector>

using namespace std::chrono_literals;

namespace {

// Signal 0 delivers nothing and just asks whether the group has a member. EPERM means that there
// are members this process may not signal, so the group still counts as there. errno is read after
// a failed call only, when it holds a fresh value.
bool groupExists(pid_t group)
{
    return ::kill(-group, 0) == 0 || errno == EPERM;
}

// A zombie keeps its entry in /proc, so this turns false once the process has been reaped, not
// merely ended. The tests that check reaping depend on that.
bool processExists(pid_t pid)
{
    return QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid));
}

// One process as its stat file in /proc describes it. The state is the kernel's one-letter code,
// where 'Z' is a zombie.
struct ProcStat {
    pid_t pid = -1;
    pid_t parent = -1;
    char state = '?';
};

// Processes can end between the listing of /proc and the reading of their files, so an entry that
// can't be opened or parsed is left out rather than treated as an error.
std::vector<ProcStat> processes()
{
    std::vector<ProcStat> list;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString &entry : entries) {
        bool numeric = false;
        const pid_t pid = entry.toInt(&numeric);
        if (!numeric)
            continue;
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        if (!file.open(QIODevice::ReadOnly))
            continue;
        const QByteArray stat = file.readAll();
        // The process name stands in parentheses and may itself hold spaces or a ')', so the
        // fields are counted from the last one. In "12 (a) b) S 1" the text after it splits into
        // "S" and "1": skipping two characters passes the ')' and the space.
        const qsizetype close = stat.lastIndexOf(')');
        if (close < 0)
            continue;
        const QList<QByteArray> fields = stat.mid(close + 2).split(' ');
        if (fields.size() < 2)
            continue;
        list.push_back({pid, static_cast<pid_t>(fields[1].toInt()), fields[0].isEmpty() ? '?' : fields[0][0]});
    }
    return list;
}

// The kernel ends each argument with a NUL. Without dropping the last one, the split would yield
// an extra empty argument and the comparison in findWatchdog would not match. A process that has
// gone gives an empty list.
QList<QByteArray> commandLine(pid_t pid)
{
    QFile file(QStringLiteral("/proc/%1/cmdline").arg(pid));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QByteArray data = file.readAll();
    if (data.endsWith('\0'))
        data.chop(1);
    return data.split('\0');
}

// A printf command that writes exactly these bytes.
QByteArray printfCommand(const QByteArray &bytes)
{
    // Single quotes keep the shell from touching the backslashes, which leaves them for printf. A
    // quote in the bytes is escaped like other special characters and so can't end the string
    // early.
    QByteArray command = "printf '";
    for (const char c : bytes) {
        // A plain char may be signed; 0xe2 would then turn negative and give no usable octal
        // number.
        const auto byte = static_cast<unsigned char>(c);
        // Other bytes become a backslash and three octal digits. The padding matters when a digit
        // follows: ESC and then 7 gives \0337, which printf reads as \033 and a separate 7. A
        // percent sign goes out as \045 and so starts no conversion.
        if ((byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') || (byte >= '0' && byte <= '9')
            || byte == ' ' || byte == ':' || byte == '/' || byte == '.')
            command += c;
        else
            command += '\\' + QByteArray::number(byte, 8).rightJustified(3, '0');
    }
    return command + "'";
}

int count(const QString &text, const QString &part)
{
    return static_cast<int>(text.count(part));
}

// Real scripts on a real pseudo-terminal, with the test program standing in
// for the session's systemd: a group whose last members are unreaped zombies
// never counts as gone.
class ManagedRunTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The hold looks at the member through this instead of taking a copy, so a test can still
        // clear m_reapOrphans in its body, after SetUp has run.
        m_reaper.setHold([this] { return !m_reapOrphans; });
    }

    // The order counts: callbacks come off first, then groups still alive are ended, then the runs
    // are destroyed, and the reaper settles before the sandbox is taken down.
    void TearDown() override
    {
        // Callbacks of a test point into its frame, which is gone by now.
        for (ManagedRun *run : m_started)
            run->setOnStateChange({});
        for (ManagedRun *run : m_started) {
            if (run->isRunning() && groupExists(run->processGroup()))
                run->terminateNow();
        }
        // The pointers in m_started dangle from here on and must not be used again.
        m_runs.clear();
        m_reaper.settle(5s);
        Sandbox::TearDown();
    }

    // The counter gives each script a file of its own, so a test can start several. The mode
    // decides whether the script has its run bit; 0600 leaves it out.
    QString writeScript(const QByteArray &body, mode_t mode = 0700)
    {
        return writeFile(QStringLiteral("scripts/run-%1.sh").arg(++m_scripts), "#!/bin/sh\n" + body + "\n", mode);
    }

    // The test program's own environment with two changes. Scripts find the marker files through
    // $SANDBOX, so a test that passes a different environment has to do without them or set it
    // itself.
    QMap<QString, QString> environment() const
    {
        QMap<QString, QString> map;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &key : system.keys())
            map.insert(key, system.value(key));
        map.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
        map.insert(QStringLiteral("SANDBOX"), home());
        return map;
    }

    // An empty environment or directory stands for the fixture's default, so a truly empty
    // environment can't be asked for here. A failed start is recorded as a test failure and
    // returns null, which callers must check before they go on. The fixture keeps ownership; the
    // pointer holds until release() or TearDown.
    ManagedRun *start(const QString &script, QMap<QString, QString> environment = {},
                      const QString &directory = {}, const QUrl &log = {})
    {
        // The parameter hides the method of the same name, hence this->.
        if (environment.isEmpty())
            environment = this->environment();
        ManagedRun::StartResult result = ManagedRun::start(QUuid::createUuid(), script,
                                                           directory.isEmpty() ? home() : directory, environment, log);
        EXPECT_TRUE(result.run) << (result.error ? result.error->description().toStdString() : "");
        if (!result.run)
            return nullptr;
        // Taken before the move, which leaves result.run empty.
        ManagedRun *run = result.run.get();
        m_runs.push_back(std::move(result.run));
        m_started.push_back(run);
        return run;
    }

    ManagedRun *startBody(const QByteArray &body)
    {
        return start(writeScript(body));
    }

    // The scripts test for existence with -e, so an empty file is enough.
    void go(const QString &name)
    {
        writeFile(name, "");
    }

    // False means that the limit passed with the run still going. The default leaves room for a
    // SIGKILL that follows an ignored SIGTERM.
    static bool ended(ManagedRun *run, std::chrono::milliseconds limit = 20s)
    {
        return waitUntil([run] { return !run->isRunning(); }, limit);
    }

    // The whole output is searched, so text that arrived before the call counts too, as long as it
    // still stands there.
    static bool printed(ManagedRun *run, const QString &text)
    {
        return waitUntil([run, text] { return run->output().contains(text); });
    }

    // Destroys the run while its script may still be going. The pointer has to leave m_started as
    // well, or TearDown would call into a destroyed object.
    void release(ManagedRun *run)
    {
        for (auto it = m_runs.begin(); it != m_runs.end(); ++it) {
            if (it->get() == run) {
                m_runs.erase(it);
                // The erase has made the iterator invalid, so the loop must not go round again.
                break;
            }
        }
        // Compares the pointer's value without following it, which is why this may come after the
        // run is gone.
        std::erase(m_started, run);
    }

    // Set to false by tests that check whether the run reaps its own processes; otherwise the
    // fixture's reaper could do it first and hide a failure.
    bool m_reapOrphans = true;

private:
    // Owns the runs. m_started lists the same ones, and the two must be changed together.
    std::vector<std::unique_ptr<ManagedRun>> m_runs;
    std::vector<ManagedRun *> m_started;
    OrphanReaper m_reaper;
    int m_scripts = 0;
};

// ---------------------------------------------------------------- ending

TEST_F(ManagedRunTest, ExitStatusAndClosingLine)
{
    // A death by signal is reported as 128 plus the signal's number: 128 + 9 = 137 for SIGKILL and
    // 128 + 15 = 143 for SIGTERM.
    const struct {
        const char *name;
        QByteArray body;
        int status;
        QString closing;
    } rows[] = {
        {"clean exit", "echo before; exit 0", 0, QStringLiteral("\n[Process finished.]\n")},
        {"exit code 1", "echo before; exit 1", 1, QStringLiteral("\n[Process exited with status 1.]\n")},
        {"SIGKILL gives 137", "echo before; kill -KILL $$", 137, QStringLiteral("\n[Process exited with status 137.]\n")},
        {"SIGTERM gives 143", "echo before; kill -TERM $$", 143, QStringLiteral("\n[Process exited with status 143.]\n")},
    };
    for (const auto &row : rows) {
        ManagedRun *run = startBody(row.body);
        ASSERT_TRUE(run) << row.name;
        int changes = 0;
        bool sawEnd = false;
        run->setOnStateChange([&] {
            ++changes;
            // Overwritten at each call, so it ends up true only if the latest announcement found
            // the run already over.
            sawEnd = !run->isRunning();
        });
        ASSERT_TRUE(ended(run)) << row.name;
        EXPECT_TRUE(sawEnd) << row.name;
        EXPECT_EQ(run->exitStatus(), row.status) << row.name;
        // Nobody asked for a stop here, so a status other than 0 counts as failure, a death by
        // signal included.
        EXPECT_EQ(run->failed(), row.status != 0) << row.name;
        EXPECT_FALSE(run->isStopping()) << row.name;
        EXPECT_TRUE(run->output().contains(row.closing)) << row.name;
        EXPECT_TRUE(run->fullOutput().contains(row.closing)) << row.name;
        // What the script said, without the line Imlet adds.
        EXPECT_TRUE(waitUntil([run] { return run->outputWithoutClosingLine() == QStringLiteral("before\n"); }, 5s))
            << row.name << ": " << run->outputWithoutClosingLine().toStdString();
        // The counters belong to this round of the loop; a later call would write to variables
        // that no longer exist. If an assertion leaves early, TearDown takes the callback off
        // instead.
        run->setOnStateChange({});
    }
}

TEST_F(ManagedRunTest, HowTheScriptStarts)
{
    // The scripts print their folder with pwd -P, which resolves links, so the rows compare it
    // with canonical paths.
    const QString folder = path(QStringLiteral("project"));
    QDir().mkpath(folder);
    // HOME is left out on purpose: the script prints "unset" for it only if nothing of the
    // application's own environment is added.
    QMap<QString, QString> bare;
    bare.insert(QStringLiteral("FOO"), QStringLiteral("bar baz"));
    bare.insert(QStringLiteral("PATH"), QStringLiteral("/usr/bin:/bin"));
    // The link /proc/$$/exe names the shell that really runs. The script without a run bit is read
    // by bash although its first line says /bin/sh. The first row needs a system where /bin/sh is
    // dash.
    const struct {
        const char *name;
        QByteArray body;
        mode_t mode;
        QString directory;
        QMap<QString, QString> environment;
        QString expected;
    } rows[] = {
        {"an executable script runs itself with no arguments", "echo \"args=$# shell=$(readlink /proc/$$/exe)\"",
         0700, {}, {}, QStringLiteral("args=0 shell=/usr/bin/dash\n")},
        {"a script without its run bit runs through bash", "echo \"args=$# shell=$(readlink /proc/$$/exe)\"", 0600,
         {}, {}, QStringLiteral("args=0 shell=/usr/bin/bash\n")},
        {"the project folder becomes the working folder", "pwd -P", 0700, folder, {},
         QFileInfo(folder).canonicalFilePath() + u'\n'},
        {"a missing folder keeps the application's", "pwd -P", 0700, folder + QStringLiteral("/gone"), {},
         QDir::current().canonicalPath() + u'\n'},
        {"the environment is exactly the one given", "echo \"FOO=$FOO HOME=${HOME-unset}\"", 0700, {}, bare,
         QStringLiteral("FOO=bar baz HOME=unset\n")},
    };
    for (const auto &row : rows) {
        // Rows with an empty map or folder get the fixture's defaults, so just the last one runs
        // with the bare environment.
        ManagedRun *run = start(writeScript(row.body, row.mode), row.environment, row.directory);
        ASSERT_TRUE(run) << row.name;
        ASSERT_TRUE(ended(run)) << row.name;
        // The end of a run and its last output need not be seen together, so the text gets up to
        // five seconds more.
        EXPECT_TRUE(waitUntil([&] { return run->outputWithoutClosingLine() == row.expected; }, 5s))
            << row.name << ": " << run->outputWithoutClosingLine().toStdString();
        EXPECT_EQ(run->exitStatus(), 0) << row.name;
    }
}

TEST_F(ManagedRunTest, SpawnFailureNamesTheFunction)
{
    const QString script = writeScript("echo never", 0700);
    // The text after the colon is the system's message for the error. A regular file can't be
    // entered as a folder; a file without a #! line has no format the kernel can execute; a
    // missing interpreter gives "No such file", although the script itself exists. A folder that
    // is missing altogether is no error, as the test above shows.
    const struct {
        const char *name;
        QString script;
        QString directory;
        QString description;
    } rows[] = {
        // The change of folder fails inside the spawn.
        {"a file as the folder", script, script, QStringLiteral("posix_spawn failed: Not a directory")},
        {"a run bit on what is no program", writeFile(QStringLiteral("scripts/plain.txt"), "echo never\n", 0700),
         home(), QStringLiteral("posix_spawn failed: Exec format error")},
        {"an interpreter that is not there",
         writeFile(QStringLiteral("scripts/missing.sh"), "#!/nonexistent/shell\necho never\n", 0700), home(),
         QStringLiteral("posix_spawn failed: No such file or directory")},
    };
    for (const auto &row : rows) {
        // Goes past the fixture's start(), which expects success and would record these failures
        // as its own.
        ManagedRun::StartResult result =
            ManagedRun::start(QUuid::createUuid(), row.script, row.directory, environment(), QUrl());
        ASSERT_FALSE(result.run) << row.name;
        ASSERT_TRUE(result.error) << row.name;
        EXPECT_EQ(result.error->function, QStringLiteral("posix_spawn")) << row.name;
        EXPECT_EQ(result.error->description(), row.description) << row.name;
    }
}

TEST_F(ManagedRunTest, RunLastsAsLongAsItsGroup)
{
    // The script ends at once, but the subshell it put in the background stays in its group and
    // waits for the marker.
    ManagedRun *run = startBody("(while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.05; done; echo child-done) &\necho started");
    ASSERT_TRUE(run);
    // The exit status is known as soon as the script ends, while the run goes on and the closing
    // line is held back until the last member has left.
    ASSERT_TRUE(waitUntil([run] { return run->exitStatus().has_value(); }));
    EXPECT_EQ(run->exitStatus(), 0);
    EXPECT_TRUE(run->isRunning());
    EXPECT_FALSE(run->output().contains(QStringLiteral("[Process")));

    go(QStringLiteral("go"));
    ASSERT_TRUE(ended(run));
    EXPECT_TRUE(run->processGroupGone());
    // The empty line comes from the closing line, which begins with a line break of its own.
    EXPECT_EQ(run->output(), QStringLiteral("started\nchild-done\n\n[Process finished.]\n"));
}

// ---------------------------------------------------------------- stopping

TEST_F(ManagedRunTest, StopEndsTheGroup)
{
    // Two sleeps and the shell share the group. A signal to the shell alone would leave the sleeps
    // holding the run open for 300 seconds, far beyond the limit of ended().
    ManagedRun *run = startBody("sleep 300 &\necho ready\nsleep 300");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));
    bool stoppingAnnounced = false;
    // Once true it stays true, so later announcements, made when the stop is complete, don't wipe
    // it out.
    run->setOnStateChange([&] { stoppingAnnounced = stoppingAnnounced || run->isStopping(); });

    run->stop();
    EXPECT_TRUE(run->isStopping());
    // Checked without waiting, so the announcement has to come from within stop() itself.
    EXPECT_TRUE(stoppingAnnounced);
    ASSERT_TRUE(ended(run));
    EXPECT_EQ(run->exitStatus(), 143);
    EXPECT_FALSE(run->failed()); // the user asked for it
    EXPECT_FALSE(run->isStopping());
    EXPECT_TRUE(waitUntil([run] { return run->processGroupGone(); }));
}

TEST_F(ManagedRunTest, IgnoredSigtermIsFollowedBySigkill)
{
    // The handler prints and the loop carries on, so SIGTERM can't end this script. The line it
    // prints also counts the signals that arrived.
    ManagedRun *run = startBody("trap 'echo term' TERM\necho ready\nwhile :; do sleep 0.1; done");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));

    QElapsedTimer clock;
    clock.start();
    run->stop();
    // A second request during the wait must not signal the group again; the count of "term" lines
    // below would then be 2.
    run->stop();
    ASSERT_TRUE(ended(run, 30s));
    // A group killed straight away would be gone long before 1500 ms, so the lower bound shows
    // that SIGTERM is given time to work.
    EXPECT_GE(clock.elapsed(), 1500);
    EXPECT_EQ(run->exitStatus(), 137);
    EXPECT_FALSE(run->failed());
    // Two stops, one SIGTERM.
    EXPECT_EQ(count(run->output(), QStringLiteral("term\n")), 1) << run->output().toStdString();
}

TEST_F(ManagedRunTest, TerminateNowEndsAGroupThatIgnoresSigterm)
{
    // An empty trap ignores the signal instead of handling it, and children inherit that, so the
    // sleeps are not ended by SIGTERM either.
    ManagedRun *run = startBody("trap '' TERM\necho ready\nwhile :; do sleep 0.1; done");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));

    run->terminateNow();
    // Both checks follow at once: unlike stop(), this call puts the run into no stopping state,
    // and the end is noticed later as for a group that died by itself.
    EXPECT_TRUE(run->isRunning()); // nothing published changes
    EXPECT_FALSE(run->isStopping());
    EXPECT_TRUE(waitUntil([run] { return !groupExists(run->processGroup()); }));
    EXPECT_TRUE(ended(run));
    EXPECT_EQ(run->exitStatus(), 137);
}

// ---------------------------------------------------------------- input

TEST_F(ManagedRunTest, SendReachesTheScript)
{
    ManagedRun *run = startBody("read line\necho \"got:$line\"");
    ASSERT_TRUE(run);
    // The script blocks in read until this line comes. The prefix "got:" tells its answer from an
    // echo of the typed line, and the accented letter takes more than one byte on the way.
    run->send(QStringLiteral("h\u00e9llo\n"));
    EXPECT_TRUE(printed(run, QStringLiteral("got:h\u00e9llo")));
    EXPECT_TRUE(ended(run));
}

// A reader outside the group keeps the terminal open after the run has
// ended; it reports whatever line reaches it.
TEST_F(ManagedRunTest, SendAfterTheEndWritesNothing)
{
    // A job put in the background reads /dev/null unless told otherwise.
    ManagedRun *run = startBody(
        "exec 3<&0\n"
        "setsid sh -c 'while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.05; done\n"
        "if read -r line; then echo \"read:$line\"; else echo \"read nothing\"; fi > \"$SANDBOX/result.tmp\"\n"
        "mv \"$SANDBOX/result.tmp\" \"$SANDBOX/result\"' <&3 &\n"
        "echo started");
    ASSERT_TRUE(run);
    // setsid moves the reader to a session and group of its own, so the run's group is empty when
    // the script leaves, although the reader still holds the terminal.
    ASSERT_TRUE(ended(run));
    // The reader isn't reading yet. If this line reached the terminal, it would wait there and be
    // reported as "read:late" after the marker comes.
    run->send(QStringLiteral("late\n"));
    go(QStringLiteral("go"));
    const QString result = path(QStringLiteral("result"));
    // The reader writes to another name and then renames the file, so once the result exists its
    // text is complete.
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(result); }));
    EXPECT_EQ(readFile(result), QByteArray("read nothing\n"));
}

// ---------------------------------------------------------------- log

TEST_F(ManagedRunTest, LogGetsCleanedOutputAndIsNeverRequired)
{
    QDir().mkpath(path(QStringLiteral("logs/folder")));
    // Just a file that is already there gets a log. A missing one is not created and a folder
    // stays as it is, and in both cases the run works as usual.
    const struct {
        const char *name;
        QString log;
        bool exists;
    } rows[] = {
        {"log file made empty beforehand", writeFile(QStringLiteral("logs/run.log"), ""), true},
        {"missing log file", path(QStringLiteral("logs/missing.log")), false},
        {"log path is a folder", path(QStringLiteral("logs/folder")), false},
    };
    for (const auto &row : rows) {
        // The bytes hold a colour, a reset and an erase-line sequence. The erase goes from both
        // texts, while the colour and its reset stay in the full output.
        ManagedRun *run = start(writeScript(printfCommand("\x1b[31mred\x1b[0m\x1b[2K ok\n")), {}, {},
                                QUrl::fromLocalFile(row.log));
        ASSERT_TRUE(run) << row.name;
        ASSERT_TRUE(printed(run, QStringLiteral("red ok\n"))) << row.name;
        EXPECT_TRUE(run->fullOutput().contains(QStringLiteral("\x1b[31mred\x1b[0m ok\n"))) << row.name;
        ASSERT_TRUE(ended(run)) << row.name;
        if (row.exists) {
            // The terminal turns "\n" into "\r\n". The log keeps that pair, while output() shows a
            // plain line break.
            EXPECT_TRUE(waitUntil([&] { return readFile(row.log) == QByteArray("red ok\r\n"); }, 5s))
                << row.name << ": " << readFile(row.log).toStdString();
        } else {
            EXPECT_FALSE(QFileInfo(row.log).isFile()) << row.name;
        }
    }
}

// ---------------------------------------------------------------- output through the terminal

struct Part {
    QByteArray bytes;
    QString visible; // shows in `output` once this part has been read
};

struct OutputRow {
    const char *name;
    // One entry for each read that is wanted. The list must not be empty, since the last marker's
    // number is taken from size() - 1.
    std::vector<Part> parts;
    QString output;
    QString fullOutput; // empty: same as output
};

// Each part is written only after the one before has been read, so parts
// always arrive in reads of their own.
TEST_F(ManagedRunTest, OutputThroughTheTerminal)
{
    // Some literals are cut, as in "\x1b" "7", because a hex escape takes in all hex digits that
    // follow it. A carriage return makes later text replace the line in the output, so
    // "10%\r20%\r30%\n" leaves "30%", while the full output keeps the three as lines. The arrow
    // U+279C is the bytes e2 9e 9c, cut here after the second.
    const OutputRow rows[] = {
        {"colour sequences only in the full output", {{"\x1b[31mred\x1b[0m plain\n", QStringLiteral("plain")}},
         QStringLiteral("red plain\n"), QStringLiteral("\x1b[31mred\x1b[0m plain\n")},
        {"tput sgr0 bytes leave no escape", {{"x\x1b(B\x1b[my\n", QStringLiteral("xy")}}, QStringLiteral("xy\n"),
         QStringLiteral("x\x1b[my\n")},
        {"cursor movement and modes removed everywhere",
         {{"\x1b" "7\x1b[2K\x1b[1A\x1b" "8\x1b[?25l\x1b[>4;2mok\x1b=\x1b>\n", QStringLiteral("ok")}},
         QStringLiteral("ok\n"), QStringLiteral("ok\n")},
        {"progress bar in one read", {{"10%\r20%\r30%\n", QStringLiteral("30%")}}, QStringLiteral("30%\n"),
         QStringLiteral("10%\n20%\n30%\n")},
        {"progress bar over three reads",
         {{"10%\r", QStringLiteral("10%")}, {"20%\r", QStringLiteral("20%")}, {"30%\n", QStringLiteral("30%")}},
         QStringLiteral("30%\n"), QStringLiteral("10%\n20%\n30%\n")},
        {"character split across reads", {{"a\xe2\x9e", QStringLiteral("a")}, {"\x9c done\n", QStringLiteral("done")}},
         QStringLiteral("a\u279c done\n"), {}},
        {"colour split across reads", {{"b\x1b[3", QStringLiteral("b")}, {"1mred\x1b[0m\n", QStringLiteral("red")}},
         QStringLiteral("bred\n"), QStringLiteral("b\x1b[31mred\x1b[0m\n")},
        {"address split across reads",
         {{"Local: http://localhost:51", QStringLiteral("localhost:51")}, {"73/\n", QStringLiteral("5173")}},
         QStringLiteral("Local: http://localhost:5173/\n"), {}},
    };
    for (const OutputRow &row : rows) {
        QByteArray body;
        for (size_t i = 0; i < row.parts.size(); ++i) {
            body += printfCommand(row.parts[i].bytes) + "\n";
            // The script also waits after its last part, so the texts are compared while it is
            // alive and has no closing line yet.
            body += "while [ ! -e \"$SANDBOX/go" + QByteArray::number(int(i)) + "\" ]; do sleep 0.02; done\n";
        }
        ManagedRun *run = startBody(body);
        ASSERT_TRUE(run) << row.name;
        for (size_t i = 0; i < row.parts.size(); ++i) {
            ASSERT_TRUE(printed(run, row.parts[i].visible)) << row.name << ", part " << i;
            // The last marker is held back until the comparisons below are done.
            if (i + 1 < row.parts.size())
                go(QStringLiteral("go%1").arg(i));
        }
        EXPECT_TRUE(waitUntil([&] { return run->output() == row.output; }, 5s))
            << row.name << ": " << run->output().toStdString();
        EXPECT_EQ(run->fullOutput(), row.fullOutput.isEmpty() ? row.output : row.fullOutput) << row.name;
        // U+FFFD is what a decoder puts in place of broken bytes. Its absence shows that the
        // halves of a split character were joined before decoding.
        EXPECT_FALSE(run->output().contains(QChar(0xFFFD))) << row.name;
        go(QStringLiteral("go%1").arg(row.parts.size() - 1));
        EXPECT_TRUE(ended(run)) << row.name;
        // The next row uses the same marker names. One left behind would let its script run on
        // without a pause, and parts meant for separate reads could arrive together.
        for (size_t i = 0; i < row.parts.size(); ++i)
            QFile::remove(path(QStringLiteral("go%1").arg(i)));
    }
}

TEST_F(ManagedRunTest, AddressSplitAcrossReadsLeavesNoStrayPort)
{
    ManagedRun *run = startBody(printfCommand("  Local:   http://localhost:5") + "\n"
                                "while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.02; done\n"
                                + printfCommand("173/\n  Network: http://127.0.0.1:5174/\n")
                                + "\nwhile [ ! -e \"$SANDBOX/end\" ]; do sleep 0.02; done");
    ASSERT_TRUE(run);
    // Makes sure that the first half has been read by itself. At this moment the text looks like a
    // complete address with port 5.
    ASSERT_TRUE(printed(run, QStringLiteral("localhost:5")));
    go(QStringLiteral("go"));
    ASSERT_TRUE(printed(run, QStringLiteral("Network")));
    const QMap<int, QUrl> expected = {{5173, QUrl(QStringLiteral("http://localhost:5173/"))},
                                      {5174, QUrl(QStringLiteral("http://localhost:5174/"))}};
    EXPECT_EQ(run->printedURLs(), expected);
    // 5174 is missing here because it stands on the "Network" line, not on the "Local" one.
    EXPECT_EQ(run->localLinePorts(), QSet<int>({5173}));
    EXPECT_EQ(run->latestPrintedURL(), QUrl(QStringLiteral("http://localhost:5174/")));
    go(QStringLiteral("end"));
    EXPECT_TRUE(ended(run));
}

// ---------------------------------------------------------------- ports and starting

TEST_F(ManagedRunTest, SeesTheServerItsScriptStarts)
{
    int port = 0;
    {
        // Listening on port 0 lets the system choose a free port. The probe closes at the end of
        // this block, so the script's server can take the number.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    QMap<QString, QString> env = environment();
    env.insert(QStringLiteral("PORT"), QString::number(port));
    // With exec the server replaces the shell and keeps its process id, so the listener is the
    // script's own process.
    ManagedRun *run = start(writeScript("exec python3 -m http.server \"$PORT\" --bind 127.0.0.1"), env);
    ASSERT_TRUE(run);
    const QUrl address(QStringLiteral("http://localhost:%1/").arg(port));
    // Both conditions have to hold in the same look. The address is expected with the name
    // localhost, although the server is bound to 127.0.0.1.
    EXPECT_TRUE(waitUntil([&] { return run->listeningPorts() == QList<int>({port}) && run->detectedURL() == address; },
                          30s))
        << run->output().toStdString();
    EXPECT_FALSE(run->isStarting());
    run->stop();
    EXPECT_TRUE(ended(run));
}

TEST_F(ManagedRunTest, StartingEndsAtTheReadyDeadline)
{
    // This script prints nothing and opens no port, so the deadline alone can end the starting
    // phase.
    ManagedRun *run = startBody("while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.05; done");
    ASSERT_TRUE(run);
    EXPECT_TRUE(run->isStarting());
    run->setReadyDeadline(QDateTime::currentDateTimeUtc().addMSecs(1500));
    bool announcedRunning = false;
    // Remembers whether a call ever found the run going but no longer starting. Polling
    // isStarting() would not show that the change was announced.
    run->setOnStateChange([&] { announcedRunning = announcedRunning || (run->isRunning() && !run->isStarting()); });
    EXPECT_TRUE(waitUntil([&] { return announcedRunning; }));
    // Guards against an announcement that comes too early, before the 1500 ms are over.
    EXPECT_GE(QDateTime::currentDateTimeUtc(), run->readyDeadline());
    go(QStringLiteral("go"));
    EXPECT_TRUE(ended(run));
}

// ---------------------------------------------------------------- what outlives a run

QByteArray watchdogText(pid_t app, pid_t group)
{
    const QByteArray a = QByteArray::number(app);
    const QByteArray g = QByteArray::number(group);
    // Compared word for word with a live process's command line, so a change to the watchdog's
    // command has to be made here too. It looks once a second and leaves when the group is gone.
    // When the application has gone first, it sends SIGTERM, waits three seconds and sends
    // SIGKILL.
    return "while kill -0 " + a + " 2>/dev/null; do kill -0 -" + g + " 2>/dev/null || exit 0; sleep 1; done\n"
         + "kill -TERM -" + g + " 2>/dev/null; sleep 3; kill -KILL -" + g + " 2>/dev/null";
}

// Matches the full argument list, which holds both ids, so the watchdog of another run or test is
// not taken for this one. A zombie no longer watches anything and is passed over. Gives -1 if
// there is none.
pid_t findWatchdog(pid_t app, pid_t group)
{
    const QList<QByteArray> expected = {"/bin/sh", "-c", watchdogText(app, group)};
    for (const ProcStat &p : processes()) {
        if (p.state != 'Z' && commandLine(p.pid) == expected)
            return p.pid;
    }
    return -1;
}

TEST_F(ManagedRunTest, WatchdogLeavesWithTheGroup)
{
    // The run itself must reap its watchdog.
    m_reapOrphans = false;
    ManagedRun *run = startBody("while [ ! -e \"$SANDBOX/go\" ]; do sleep 0.05; done");
    ASSERT_TRUE(run);
    pid_t watchdog = -1;
    // The assignment inside the condition keeps the id for the check after the run. The test
    // program is the application here, hence getpid().
    ASSERT_TRUE(waitUntil([&] { return (watchdog = findWatchdog(::getpid(), run->processGroup())) > 0; }));
    go(QStringLiteral("go"));
    ASSERT_TRUE(ended(run));
    // The watchdog sleeps a second between looks, so it may leave that much later than the group.
    // The entry in /proc then stays until the run has reaped it.
    EXPECT_TRUE(waitUntil([&] { return !processExists(watchdog); }));
}

// The stand-in plays the application: it starts a run whose script leaves a
// child that shrugs off SIGTERM, and is then killed outright. Only the
// watchdog is left to end the group.
TEST_F(ManagedRunTest, NothingSurvivesAKilledApplication)
{
    const QString ready = path(QStringLiteral("ready"));
    // The inner shell ignores SIGTERM and the outer one does not, so the group outlives the first
    // signal and needs the SIGKILL that follows.
    const QString script = writeScript("sh -c 'trap \"\" TERM; while :; do sleep 0.2; done' &\n"
                                       ": > \"$READY\"\n"
                                       "while :; do sleep 0.2; done");
    QProcess standIn;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("READY"), ready);
    standIn.setProcessEnvironment(env);
    standIn.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/run-standin"), {script, home()});
    ASSERT_TRUE(standIn.waitForStarted(10000));
    ASSERT_TRUE(waitUntil([&] { return standIn.canReadLine(); }));
    const QByteArray line = standIn.readLine().trimmed();
    ASSERT_TRUE(line.startsWith("group ")) << line.toStdString();
    // "group " has six characters, so "group 1234" gives 1234.
    const pid_t group = line.mid(6).toInt();
    // Text that is no number gives 0. The id is negated for kill, where 0 would mean the test's
    // own group and -1 nearly all processes on the system.
    ASSERT_GT(group, 1);
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(ready); }));
    ASSERT_TRUE(groupExists(group));
    ASSERT_GT(findWatchdog(standIn.processId(), group), 0);

    ::kill(static_cast<pid_t>(standIn.processId()), SIGKILL);
    ASSERT_TRUE(standIn.waitForFinished(10000));
    // The limit has to cover the watchdog's one-second look, its three seconds before SIGKILL and
    // the reaping of the orphans.
    EXPECT_TRUE(waitUntil([&] { return !groupExists(group); }, 30s));
}

// A run the store lets go of while its script still writes: the script must
// neither block on a full terminal nor stay behind as a zombie.
TEST_F(ManagedRunTest, ReleasedRunLeavesItsScriptFree)
{
    m_reapOrphans = false;
    // The loop fills the terminal without a pause. It looks for the marker between two writes, so
    // a write that blocks would keep it from ever seeing it.
    ManagedRun *run = startBody("while [ ! -e \"$SANDBOX/go\" ]; do echo line line line line line line; done\n"
                                ": > \"$SANDBOX/done\"");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("line")));
    // Read before the release, which destroys the run. The script leads its group, so this number
    // is its process id as well.
    const pid_t pid = run->processGroup();
    release(run);
    EXPECT_TRUE(groupExists(pid)); // releasing signals nothing
    go(QStringLiteral("go"));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path(QStringLiteral("done"))); }));
    // With the fixture's reaper on hold, the entry goes away only if the released run still sees
    // to its script being reaped.
    EXPECT_TRUE(waitUntil([&] { return !processExists(pid); }));
}

// ---------------------------------------------------------------- whatever the shell

// The start scripts Imlet writes begin with #!/bin/bash. A shell that leads
// a session takes a terminal as its controlling one when it opens it: bash
// does with its standard input at once, dash with a redirection to the
// terminal's name. Either would hang up the group when the script ends and
// turn a Ctrl-C into SIGINT. Every case runs under both.
class ManagedRunShellTest : public ManagedRunTest, public ::testing::WithParamInterface<const char *>
{
protected:
    // Takes the interpreter from the test parameter, unlike writeScript, which writes #!/bin/sh.
    // The file's name holds the shell and a number, as in bash-1.sh, so it can't clash with the
    // run-1.sh of the base class.
    ManagedRun *startScript(const QByteArray &body)
    {
        const QString name = QStringLiteral("scripts/%1-%2.sh").arg(shellName()).arg(++m_count);
        return start(writeFile(name, "#!" + QByteArray(GetParam()) + "\n" + body + "\n", 0700));
    }

    QString shellName() const { return QFileInfo(QString::fromLatin1(GetParam())).fileName(); }

    // What the script's processes wrote into $SANDBOX/signals, one signal
    // name a line.
    QByteArray receivedSignals() const { return readFile(path(QStringLiteral("signals"))); }

private:
    int m_count = 0;
};

INSTANTIATE_TEST_SUITE_P(Shells, ManagedRunShellTest, ::testing::Values("/bin/bash", "/bin/sh"),
                         [](const ::testing::TestParamInfo<const char *> &info) {
                             // Test names may hold letters, digits and underscores, so the slashes
                             // of the path have to go: /bin/bash becomes "bash".
                             return QFileInfo(QString::fromLatin1(info.param)).fileName().toStdString();
                         });

TEST_P(ManagedRunShellTest, ChildrenOutlivingTheScriptKeepTheRun)
{
    // Had the end of the script hung up the group, the sleep would die with
    // its subshell and the marker would never come.
    ManagedRun *run = startScript("(sleep 3 && : > \"$SANDBOX/slept\") &\necho started");
    ASSERT_TRUE(run);
    bool sleptWhenEnded = false;
    // Looks for the marker at the moment the end is announced. A check after ended() could find a
    // file that was written too late.
    run->setOnStateChange([&] {
        if (!run->isRunning())
            sleptWhenEnded = QFileInfo::exists(path(QStringLiteral("slept")));
    });
    // This comes about three seconds before the end of the run, while the subshell is still
    // asleep.
    ASSERT_TRUE(waitUntil([run] { return run->exitStatus().has_value(); }));
    EXPECT_EQ(run->exitStatus(), 0);
    ASSERT_TRUE(ended(run));
    EXPECT_TRUE(sleptWhenEnded);
    EXPECT_TRUE(run->processGroupGone());
    EXPECT_EQ(run->output(), QStringLiteral("started\n\n[Process finished.]\n"));
    run->setOnStateChange({});
}

TEST_P(ManagedRunShellTest, StopGivesAGracefulServerItsTime)
{
    // A server that needs a second to shut down once asked, and that would
    // die of any other signal, as an uncaught one would end it.
    writeFile(QStringLiteral("server.py"),
              "import os, signal, sys, time\n"
              "folder = os.environ['SANDBOX']\n"
              "def record(number):\n"
              "    with open(os.path.join(folder, 'signals'), 'a') as f:\n"
              "        f.write(signal.Signals(number).name + '\\n')\n"
              "def shut_down(number, frame):\n"
              "    record(number)\n"
              "    time.sleep(1)\n"
              "    open(os.path.join(folder, 'clean'), 'w').close()\n"
              "    sys.exit(0)\n"
              "def die(number, frame):\n"
              "    record(number)\n"
              "    os._exit(128 + number)\n"
              "signal.signal(signal.SIGTERM, shut_down)\n"
              "signal.signal(signal.SIGHUP, die)\n"
              "signal.signal(signal.SIGINT, die)\n"
              "print('ready', flush=True)\n"
              "while True:\n"
              "    time.sleep(0.1)\n");
    // The server writes its "clean" file a second after SIGTERM, so the file is missing if SIGKILL
    // comes within that second or another signal ends it first.
    ManagedRun *run = startScript("python3 \"$SANDBOX/server.py\"");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));

    run->stop();
    ASSERT_TRUE(ended(run, 30s));
    EXPECT_TRUE(QFileInfo::exists(path(QStringLiteral("clean"))));
    // One line exactly: no SIGHUP, no SIGINT and no second SIGTERM reached the server.
    EXPECT_EQ(receivedSignals(), QByteArray("SIGTERM\n"));
    EXPECT_FALSE(run->failed());
    EXPECT_TRUE(run->processGroupGone());
}

TEST_P(ManagedRunShellTest, IgnoredSigtermEndsInSigkill)
{
    // The background shell inherits the ignored SIGTERM, so two loops have to be killed before the
    // group is gone.
    ManagedRun *run = startScript("trap '' TERM\n"
                                  "sh -c 'while :; do sleep 0.1; done' &\n"
                                  "echo ready\n"
                                  "while :; do sleep 0.1; done");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));

    run->stop();
    ASSERT_TRUE(ended(run, 30s));
    EXPECT_EQ(run->exitStatus(), 137);
    EXPECT_FALSE(run->failed());
    EXPECT_TRUE(waitUntil([run] { return run->processGroupGone(); }));
}

TEST_P(ManagedRunShellTest, ScriptHasNoControllingTerminal)
{
    // Opening the terminal by its name without O_NOCTTY, as a redirection
    // does, is what makes a session leader take it; /dev/tty opens only for
    // a process that has one. The seventh field of stat is the terminal.
    ManagedRun *run = startScript("exec 3<>\"$(tty)\"\n"
                                  "exec 3>&-\n"
                                  "read -r pid name state parent group session terminal rest < /proc/$$/stat\n"
                                  "echo \"terminal=$terminal\"\n"
                                  "if (: < /dev/tty) 2>/dev/null; then echo 'dev-tty opens'; else echo 'no dev-tty'; fi");
    ASSERT_TRUE(run);
    ASSERT_TRUE(ended(run));
    // A terminal number of 0 in stat means that the process has no controlling terminal. Splitting
    // the line at spaces works because the script's name, such as bash-1.sh, holds none.
    EXPECT_TRUE(waitUntil([run] { return run->outputWithoutClosingLine() == QStringLiteral("terminal=0\nno dev-tty\n"); },
                          5s))
        << run->outputWithoutClosingLine().toStdString();
    EXPECT_EQ(run->exitStatus(), 0);
}

TEST_P(ManagedRunShellTest, CtrlCThroughSendRaisesNoSigint)
{
    // The trap leaves a trace if SIGINT does arrive, and keeps the shell alive to read the next
    // line.
    ManagedRun *run = startScript("trap 'echo SIGINT >> \"$SANDBOX/signals\"' INT\n"
                                  "echo ready\n"
                                  "read -r line\n"
                                  "echo \"line:$line\"");
    ASSERT_TRUE(run);
    ASSERT_TRUE(printed(run, QStringLiteral("ready")));

    // The line after it shows that the terminal has taken the Ctrl-C in.
    run->send(QStringLiteral("\x03"));
    run->send(QStringLiteral("after\n"));
    ASSERT_TRUE(ended(run));
    EXPECT_TRUE(run->output().contains(QStringLiteral("line:after\n"))) << run->output().toStdString();
    // The trap is the one thing that writes this file here, so empty content means that it did not
    // run.
    EXPECT_EQ(receivedSignals(), QByteArray());
    EXPECT_EQ(run->exitStatus(), 0);
}

TEST_P(ManagedRunShellTest, ExitStatusIsTheScripts)
{
    // The signals go to the shell itself, and its status follows the same sum: 128 + 2 = 130 for
    // SIGINT.
    const struct {
        const char *name;
        QByteArray body;
        int status;
    } rows[] = {
        {"exit 3", "exit 3", 3},
        {"killed by SIGKILL", "kill -KILL $$", 137},
        {"killed by SIGTERM", "kill -TERM $$", 143},
        {"killed by SIGINT", "kill -INT $$", 130},
    };
    for (const auto &row : rows) {
        ManagedRun *run = startScript(row.body);
        ASSERT_TRUE(run) << row.name;
        ASSERT_TRUE(ended(run)) << row.name;
        EXPECT_EQ(run->exitStatus(), row.status) << row.name;
        // SIGTERM counts as failure here because the script sent it to itself. After stop() the
        // same status 143 does not.
        EXPECT_TRUE(run->failed()) << row.name;
    }
}

TEST_P(ManagedRunShellTest, WhatTheScriptInherits)
{
    // Signals as the shell's children get them, descriptors as the shell
    // itself has them (bash and dash keep the script open high up).
    ManagedRun *run = startScript("echo \"pid=$$\"\n"
                                  "read -r pid name state parent group rest < /proc/$$/stat\n"
                                  "[ \"$group\" = \"$$\" ] && echo 'leads its group'\n"
                                  "echo \"window=$(stty size)\"\n"
                                  "terminal=$(tty)\n"
                                  "for fd in 0 1 2; do [ \"$(readlink /proc/$$/fd/$fd)\" = \"$terminal\" ] && echo \"$fd on the terminal\"; done\n"
                                  "for fd in 3 4 5 6 7 8 9; do if { true >&$fd; } 2>/dev/null; then echo \"open $fd\"; fi; done\n"
                                  "grep -E '^Sig(Blk|Ign)' /proc/self/status");
    ASSERT_TRUE(run);
    ASSERT_TRUE(ended(run));
    // stty prints rows before columns, so the window is 40 high and 120 wide. No "open" line is
    // expected, which means that descriptors 3 to 9 are closed. Zero masks mean that no signal is
    // blocked or ignored; both would pass through exec to the script and on to its children.
    const QString expected = QStringLiteral("pid=%1\nleads its group\nwindow=40 120\n"
                                            "0 on the terminal\n1 on the terminal\n2 on the terminal\n"
                                            "SigBlk:\t0000000000000000\nSigIgn:\t0000000000000000\n")
                                 .arg(run->processGroup());
    EXPECT_TRUE(waitUntil([&] { return run->outputWithoutClosingLine() == expected; }, 5s))
        << run->outputWithoutClosingLine().toStdString();
    EXPECT_EQ(run->exitStatus(), 0);
}

}
