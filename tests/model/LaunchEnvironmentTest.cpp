/*
 * Checks how the environment for launched processes is built: parsed from a login shell's
 * NUL-separated output, or derived from the application's own environment when there is no
 * capture. Both routes must end in the same managed-run edit, which edited() builds for expected
 * maps and expectManagedRunEdit() checks on results. Parsing and fallback are tested as plain
 * functions with tables. The capture tests then run fake shells and a real bash inside a Sandbox,
 * since they need a home folder and scripts on disk. The background tests check which thread the
 * capture and its callback run on, and that a destroyed receiver is never called.
 */
#include "LaunchEnvironment.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QSemaphore>
#include <QThread>
#include <QThreadPool>

#include <gtest/gtest.h>

#include <atomic>
#include <csignal>
#include <memory>

using namespace std::chrono_literals;

namespace {

// The bytes of a literal that holds NULs, without the closing one.
template <size_t N>
QByteArray raw(const char (&text)[N])
{
    // The length is passed because a QByteArray built from the pointer alone would stop at the
    // first NUL. For raw("A=1\0"), N is 5 and the result is 4 bytes, with the written NUL kept.
    return QByteArray(text, qsizetype(N - 1));
}

// Works on its own copy, and insert() replaces an existing TERM or IMLET_MANAGED. It adds the two
// set names but removes nothing, so expected maps must themselves leave out the dropped names.
EnvironmentMap edited(EnvironmentMap environment)
{
    environment.insert(QStringLiteral("TERM"), QStringLiteral("xterm-256color"));
    environment.insert(QStringLiteral("IMLET_MANAGED"), QStringLiteral("1"));
    return environment;
}

const char *const kNeverPassedOn[] = {
    "SHLVL", "_", "OLDPWD", "PWD", "CLAUDECODE", "CODEX_THREAD_ID", "GEMINI_CLI", "OPENCODE",
};

// The dropped names are checked with contains(), since value() gives an empty string both for a
// missing name and for one kept with an empty value.
void expectManagedRunEdit(const EnvironmentMap &environment)
{
    EXPECT_EQ(environment.value(QStringLiteral("TERM")), QStringLiteral("xterm-256color"));
    EXPECT_EQ(environment.value(QStringLiteral("IMLET_MANAGED")), QStringLiteral("1"));
    for (const char *name : kNeverPassedOn)
        EXPECT_FALSE(environment.contains(QString::fromLatin1(name))) << name;
}

TEST(LaunchEnvironmentTest, ReadsTheListEnvPrinted)
{
    struct Row {
        const char *name;
        QByteArray output;
        std::optional<EnvironmentMap> expected;
    };
    // A piece is split at its first equals sign, so "A=x=y=z" gives A the value "x=y=z". Anything
    // printed before the list sticks to the first name: "hi\nPATH=/b" defines a variable called
    // "hi\nPATH", which leaves no PATH, and a list without PATH counts as no capture.
    const Row rows[] = {
        {"a value keeps further equals signs", raw("PATH=/b\0A=x=y=z\0"),
         edited({{"PATH", "/b"}, {"A", "x=y=z"}})},
        {"nothing after the equals sign is an empty value", raw("PATH=/b\0E=\0"),
         edited({{"PATH", "/b"}, {"E", ""}})},
        {"a line break inside a value stays", raw("PATH=/b\0M=one\ntwo\0"),
         edited({{"PATH", "/b"}, {"M", "one\ntwo"}})},
        {"profile noise becomes the front of the first name",
         raw("Welcome!\nHOME=/h\0PATH=/b\0"),
         edited({{"Welcome!\nHOME", "/h"}, {"PATH", "/b"}})},
        {"noise in front of PATH loses the capture", raw("hi\nPATH=/b\0X=1\0"),
         std::nullopt},
        {"a piece without an equals sign is skipped", raw("PATH=/b\0junk\0"),
         edited({{"PATH", "/b"}})},
        {"a later entry replaces an earlier one", raw("PATH=/a\0PATH=/b\0"),
         edited({{"PATH", "/b"}})},
        {"empty pieces are dropped", raw("\0\0PATH=/b\0\0"), edited({{"PATH", "/b"}})},
        {"invalid UTF-8 is replaced", raw("PATH=/b\0N=a\xff\0"),
         edited({{"PATH", "/b"}, {"N", QStringLiteral("a\uFFFD")}})},
        {"no PATH, no capture", raw("A=1\0"), std::nullopt},
        {"no output, no capture", QByteArray(), std::nullopt},
        {"the managed-run edit is applied",
         raw("PATH=/b\0SHLVL=2\0PWD=/x\0CLAUDECODE=1\0TERM=dumb\0"),
         edited({{"PATH", "/b"}})},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(loginEnvironmentFromOutput(row.output), row.expected);
    }
}

TEST(LaunchEnvironmentTest, TheManagedRunEditSetsTwoAndDropsEight)
{
    // TERM and IMLET_MANAGED start with other values to show that they are overwritten, not just
    // added when missing. With the eight dropped names the input has 12 entries, of which HOME,
    // PORT and the two set names remain.
    EnvironmentMap input = {{"TERM", "dumb"}, {"HOME", "/h"}, {"PORT", "3000"}, {"IMLET_MANAGED", "0"}};
    for (const char *name : kNeverPassedOn)
        input.insert(QString::fromLatin1(name), QStringLiteral("set"));
    EXPECT_EQ(managedRunEnvironment(input), edited({{"HOME", "/h"}, {"PORT", "3000"}}));
}

TEST(LaunchEnvironmentTest, TheFallbackWidensPath)
{
    struct Row {
        const char *name;
        EnvironmentMap process;
        QString path;
    };
    // Three folders go behind the existing PATH without a check for duplicates, so /usr/local/bin
    // can appear twice. A home of "/h/" must still give "/h/.local/bin" with one slash.
    const Row rows[] = {
        {"the folders are added even when present",
         {{"HOME", "/h"}, {"PATH", "/usr/local/bin:/usr/bin"}},
         "/usr/local/bin:/usr/bin:/h/.local/bin:/usr/local/bin:/usr/local/sbin"},
        {"no PATH starts from the system folders",
         {{"HOME", "/h"}},
         "/usr/bin:/bin:/usr/sbin:/sbin:/h/.local/bin:/usr/local/bin:/usr/local/sbin"},
        {"an empty PATH counts as none, not as the working folder",
         {{"HOME", "/h"}, {"PATH", ""}},
         "/usr/bin:/bin:/usr/sbin:/sbin:/h/.local/bin:/usr/local/bin:/usr/local/sbin"},
        {"a home with a trailing slash", {{"HOME", "/h/"}, {"PATH", "/bin"}},
         "/bin:/h/.local/bin:/usr/local/bin:/usr/local/sbin"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // The rows are const, so the names to be dropped go into a copy. Without them the check
        // for dropped names would pass on input that never held them.
        EnvironmentMap process = row.process;
        process.insert(QStringLiteral("PWD"), QStringLiteral("/somewhere"));
        process.insert(QStringLiteral("CODEX_THREAD_ID"), QStringLiteral("abc"));
        const EnvironmentMap fallback = fallbackLaunchEnvironment(process);
        EXPECT_EQ(fallback.value(QStringLiteral("PATH")), row.path);
        // HOME itself is passed on as given, so "/h/" keeps its slash even though the PATH entry
        // made from it is tidied.
        EXPECT_EQ(fallback.value(QStringLiteral("HOME")), row.process.value(QStringLiteral("HOME")));
        expectManagedRunEdit(fallback);
    }
}

using LaunchEnvironmentSandboxTest = Sandbox;

TEST_F(LaunchEnvironmentSandboxTest, TheFallbackStartsFromTheApplicationsOwnEnvironment)
{
    qputenv("IMLET_TEST_MARK", "from-the-app");
    qputenv("CLAUDECODE", "1");
    const EnvironmentMap fallback = fallbackLaunchEnvironment();
    // The fallback was read while the variables were set. They are removed before the checks so
    // that later tests in this process do not inherit them.
    qunsetenv("IMLET_TEST_MARK");
    qunsetenv("CLAUDECODE");
    EXPECT_EQ(fallback.value(QStringLiteral("IMLET_TEST_MARK")), QStringLiteral("from-the-app"));
    // Just the end of PATH is compared, because its front comes from the machine running the test.
    EXPECT_TRUE(fallback.value(QStringLiteral("PATH"))
                    .endsWith(home() + QStringLiteral("/.local/bin:/usr/local/bin:/usr/local/sbin")));
    expectManagedRunEdit(fallback);
}

TEST_F(LaunchEnvironmentSandboxTest, StartEnvironmentAddsThePort)
{
    // The captured map carries its own PORT, so the rows can tell replacing it (4100) from leaving
    // it alone (9999).
    const EnvironmentMap captured = edited({{"PATH", "/captured"}, {"PORT", "9999"}});
    struct Row {
        const char *name;
        std::optional<EnvironmentMap> launch;
        std::optional<int> port;
        std::optional<QString> expectedPort;
        QString expectedPath;
    };
    // Taken from a live call because the fallback PATH depends on the process environment.
    const QString fallbackPath = fallbackLaunchEnvironment().value(QStringLiteral("PATH"));
    const Row rows[] = {
        {"a port replaces an inherited one", captured, 4100, QStringLiteral("4100"), QStringLiteral("/captured")},
        {"without a port the inherited one stays", captured, std::nullopt, QStringLiteral("9999"),
         QStringLiteral("/captured")},
        {"without a capture the fallback serves", std::nullopt, 3000, QStringLiteral("3000"), fallbackPath},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const EnvironmentMap environment = startEnvironment(row.launch, row.port);
        EXPECT_EQ(environment.value(QStringLiteral("PATH")), row.expectedPath);
        if (row.expectedPort) {
            EXPECT_EQ(environment.value(QStringLiteral("PORT")), *row.expectedPort);
        }
        expectManagedRunEdit(environment);
    }
    // Without a capture the process environment is the starting point, so a PORT set on the test
    // machine would otherwise show up in the result.
    qunsetenv("PORT");
    EXPECT_FALSE(startEnvironment(std::nullopt, std::nullopt).contains(QStringLiteral("PORT")))
        << "neither a port nor an inherited one gives none";
}

class LoginCaptureTest : public Sandbox
{
protected:
    // Writes an executable script and returns its path for use as the login shell. The path is the
    // same on each call, so a test has one fake shell at a time.
    QString shell(const QByteArray &body)
    {
        return writeFile(QStringLiteral("bin/shell"), "#!/bin/sh\n" + body, 0755);
    }
};

TEST_F(LoginCaptureTest, CapturesWhatTheLoginShellPrints)
{
    const QString arguments = path(QStringLiteral("arguments"));
    // The fake records its arguments one per line, then prints a NUL-separated list. The doubled
    // backslashes leave \0 for the shell's printf to turn into a NUL byte.
    const QString fake = shell("printf '%s\\n' \"$@\" > '" + QFile::encodeName(arguments)
                               + "'\nprintf 'PATH=/fake\\0SHLVL=3\\0A=b=c\\0'\n");
    EXPECT_EQ(captureLoginEnvironment(fake, 60s), edited({{"PATH", "/fake"}, {"A", "b=c"}}));
    // "/usr/bin/env -0" sits on one line, which shows that it reaches the shell as a single
    // argument after -c.
    EXPECT_EQ(readFile(arguments), "-l\n-i\n-c\n/usr/bin/env -0\n");
}

TEST_F(LoginCaptureTest, GivesNoneWhenTheShellFails)
{
    struct Row {
        const char *name;
        QByteArray body;
        std::chrono::milliseconds limit;
    };
    // The first two rows print a usable PATH first, so the exit code or the time limit alone must
    // reject the output. The hanging row uses exec so that the sleep replaces the shell as the
    // started process. Its limit is short because the test has to wait it out; the others get 60
    // seconds so a slow machine does not fail them.
    const Row rows[] = {
        {"a non-zero exit after printing", "printf 'PATH=/b\\0'; exit 1\n", 60s},
        {"a start-up file that hangs", "printf 'PATH=/b\\0'; exec sleep 1000\n", 500ms},
        {"no PATH in the list", "printf 'A=1\\0'\n", 60s},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(captureLoginEnvironment(shell(row.body), row.limit), std::nullopt);
    }
    EXPECT_EQ(captureLoginEnvironment(path(QStringLiteral("bin/missing")), 60s), std::nullopt)
        << "a shell that cannot start";
}

TEST_F(LoginCaptureTest, CapturesARealBashLoginWithItsProfile)
{
    const QString holderPid = path(QStringLiteral("holder.pid"));
    // The daemon keeps the capture's pipe open; the capture must not wait for it.
    writeFile(QStringLiteral(".bash_profile"),
              "export IMLET_FROM_PROFILE=yes\n"
              "export IMLET_TWO_LINES='first\nsecond'\n"
              "export CLAUDECODE=1\n"
              "sleep 1000 &\n"
              "echo $! > '" + QFile::encodeName(holderPid) + "'\n");
    const std::optional<EnvironmentMap> captured = captureLoginEnvironment(QStringLiteral("/bin/bash"), 60s);
    // Unreadable text gives 0, and kill() with 0 would signal the test's own process group, hence
    // the check for a positive number. The kill comes before ASSERT_TRUE, which returns on failure
    // and would leave the sleep running.
    const pid_t holder = pid_t(readFile(holderPid).trimmed().toInt());
    if (holder > 0)
        ::kill(holder, SIGKILL);

    ASSERT_TRUE(captured);
    EXPECT_EQ(captured->value(QStringLiteral("IMLET_FROM_PROFILE")), QStringLiteral("yes"));
    // A value with a line break survives because the entries are separated by NULs, not lines.
    EXPECT_EQ(captured->value(QStringLiteral("IMLET_TWO_LINES")), QStringLiteral("first\nsecond"));
    EXPECT_EQ(captured->value(QStringLiteral("HOME")), home());
    EXPECT_FALSE(captured->value(QStringLiteral("PATH")).isEmpty());
    expectManagedRunEdit(*captured);
}

TEST(LaunchEnvironmentBackgroundTest, DeliversTheResultOnTheReceiversThread)
{
    QObject receiver;
    QThreadPool pool;
    // Atomic because the pool thread writes it and the test thread reads it. The two variables
    // below are written by the callback, which is expected on the test thread.
    std::atomic<QThread *> captureThread {nullptr};
    QThread *doneThread = nullptr;
    // The outer optional tells whether the callback ran; the inner one is the capture's result,
    // which may itself be empty.
    std::optional<std::optional<EnvironmentMap>> delivered;
    captureLoginEnvironmentInBackground(
        &receiver,
        [&](std::optional<EnvironmentMap> result) {
            doneThread = QThread::currentThread();
            delivered = result;
        },
        [&]() -> std::optional<EnvironmentMap> {
            captureThread = QThread::currentThread();
            return EnvironmentMap {{"PATH", "/x"}};
        },
        &pool);
    ASSERT_TRUE(waitUntil([&] { return delivered.has_value(); }));
    EXPECT_EQ(*delivered, (EnvironmentMap {{"PATH", "/x"}}));
    EXPECT_EQ(doneThread, QThread::currentThread());
    EXPECT_NE(captureThread.load(), QThread::currentThread());
}

TEST(LaunchEnvironmentBackgroundTest, AGoneReceiverGetsNothing)
{
    auto receiver = std::make_unique<QObject>();
    QThreadPool pool;
    // Starts at zero, so the worker blocks in acquire() until the receiver is gone. This fixes the
    // order: destroy the receiver first, finish the capture second.
    QSemaphore release;
    std::atomic<bool> finished {false};
    bool called = false;
    captureLoginEnvironmentInBackground(
        receiver.get(), [&](std::optional<EnvironmentMap>) { called = true; },
        [&]() -> std::optional<EnvironmentMap> {
            release.acquire();
            finished = true;
            return EnvironmentMap {{"PATH", "/x"}};
        },
        &pool);
    receiver.reset();
    release.release();
    ASSERT_TRUE(pool.waitForDone(20000));
    // Shows that the capture did run to its end, so a callback that was not called means the
    // delivery was dropped.
    EXPECT_TRUE(finished);
    // The worker posted its finish before the pool let go of it, so anything
    // meant for the receiver is delivered here.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

}
