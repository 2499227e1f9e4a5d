/*
 * Runs real imlet-app processes and the command-line helper against each other on the session bus,
 * and checks them from outside: by exit codes, output and the files left in the sandbox. The start
 * scripts append their shell's pid to starts.txt, which gives the tests both a count of starts and
 * the process groups to probe or kill. Status.json and Running.json show what the application
 * itself records about its runs. The tests write the registry before launching, then wait until
 * the bus name is owned before sending a further command. Whatever an early failed assertion
 * leaves running is killed in TearDown.
 */
#include "CLICommand.h"
#include "DesktopOpener.h"
#include "PortScanner.h"
#include "RegistryCodec.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "support/OrphanReaper.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusReply>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QSettings>
#include <QTcpServer>
#include <QTest>

#include <gtest/gtest.h>

#include <csignal>

using namespace std::chrono_literals;

namespace {

// The application as a user runs it: real imlet-app processes on this
// test's own session bus.
class ApplicationTest : public Sandbox
{
protected:
    void SetUp() override
    {
        // The base sandbox comes first, since the paths and files below are made inside it.
        Sandbox::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests inside dbus-run-session";
        QDir().mkpath(path("site"));
        // The script writes its own pid and then becomes sleep through exec, so the recorded
        // number stays the pid of the live process. The tests use that number as a process group
        // id as well, which holds as long as the application starts each script as the leader of
        // its own group.
        const QString script = writeFile("site/Start site.command",
                                         "#!/bin/bash\necho $$ >> \"$HOME/starts.txt\"\nexec sleep 60\n", 0700);
        record = ProjectRecord(QUuid::createUuid(), "site", "", "Codex", path("site"),
                               LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                               timestampNow(), timestampNow());
        // The registry is on disk before any test launches the application. Tests that need other
        // imlets write theirs over it before their own first launch.
        ProjectRegistry registry;
        registry.projects = {record};
        writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));
    }

    // Ends the processes from the outside in: first the applications this test started, then an
    // application that still owns the bus name, then the scripts' groups. With the applications
    // gone first, nothing is left to start another script while the groups are being killed.
    void TearDown() override
    {
        for (auto &app : apps) {
            if (app->state() != QProcess::NotRunning) {
                app->kill();
                // Waiting reaps the child, so no QProcess is destroyed while its process still
                // runs.
                app->waitForFinished();
            }
        }
        // An app the helper launched is no child of ours; whatever still owns
        // the name now is one.
        const QDBusReply<uint> launched = QDBusConnection::sessionBus().interface()->servicePid(CLICommand::kBusName);
        // The reply is invalid when nobody owns the name. The lower bound matters because kill()
        // takes 0 as the caller's own process group, which would end the test run itself, and 1 is
        // init.
        if (launched.isValid() && launched.value() > 1)
            ::kill(pid_t(launched.value()), SIGKILL);
        // The groups are read from starts.txt in the sandbox, so this has to happen before the
        // base class tears the sandbox down. Groups that have already ended merely make kill()
        // fail, which is ignored.
        for (pid_t group : groups())
            ::kill(-group, SIGKILL);
        Sandbox::TearDown();
    }

    // Launches without a visible desktop: the offscreen platform lets the application create its
    // windows on a machine that has no display.
    QProcess *launch(const QStringList &arguments)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        return launch(arguments, env);
    }

    // The returned pointer is owned by `apps` and stays valid for the whole test. Later launches
    // may move the unique_ptrs when the vector grows, but not the QProcess objects they point to.
    QProcess *launch(const QStringList &arguments, const QProcessEnvironment &env)
    {
        auto app = std::make_unique<QProcess>();
        app->setProcessEnvironment(env);
        app->start(QStringLiteral(IMLET_BUILD_BIN_DIR "/imlet-app"), arguments);
        // An EXPECT, because gtest's ASSERT macros return without a value and so only compile in
        // functions returning void.
        EXPECT_TRUE(app->waitForStarted());
        apps.push_back(std::move(app));
        return apps.back().get();
    }

    // Asks the bus who owns the name rather than looking at a process, so it also sees an
    // application that the helper launched. A process that has started but not yet claimed the
    // name does not count.
    static bool instanceRuns()
    {
        return QDBusConnection::sessionBus().interface()->isServiceRegistered(CLICommand::kBusName);
    }

    // One entry per script start, oldest first. Runs that have ended stay listed, so the size
    // counts starts and last() is the newest one.
    QList<pid_t> groups() const
    {
        QList<pid_t> result;
        for (const QByteArray &line : readFile(path("starts.txt")).split('\n')) {
            // The newline after the last pid leaves an empty piece: "4101\n4102\n" splits into
            // "4101", "4102" and "", which must count as two starts, not three.
            if (!line.isEmpty())
                result << pid_t(line.toInt());
        }
        return result;
    }

    // Signal 0 delivers nothing and only checks whether the group exists. ESRCH is required
    // because kill() also fails with EPERM for a group that exists but may not be signalled, and
    // that one is not gone.
    static bool groupGone(pid_t group) { return ::kill(-group, 0) != 0 && errno == ESRCH; }

    struct Ran {
        // Stays -1 for a helper that crashed or had to be killed, which no normal exit can
        // produce.
        int exitCode = -1;
        QString out;
        QString err;
    };

    // The helper as a person or a script runs it: it talks to whichever Imlet
    // runs on this session bus.
    Ran helper(const QStringList &arguments, const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment())
    {
        QProcess process;
        process.setProcessEnvironment(env);
        process.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/../libexec/imlet/imlet"), arguments);
        EXPECT_TRUE(process.waitForStarted());
        // The limit is 120 seconds. A helper that hangs is reported here and killed, so the test
        // goes on to its own assertions instead of blocking.
        if (!process.waitForFinished(120000)) {
            ADD_FAILURE() << "the helper did not finish";
            process.kill();
            process.waitForFinished();
        }
        // QProcess gives a meaningful exit code only after a normal exit, so the status is checked
        // first. A helper killed above counts as crashed and yields -1.
        return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
                QString::fromUtf8(process.readAllStandardOutput()), QString::fromUtf8(process.readAllStandardError())};
    }

    QString statusPath() const { return path(".local/share/Imlet/Status.json"); }

    // Takes the place of the registry from SetUp: the "site" record is unknown to the application
    // unless it is passed in again. Call it before launch().
    void writeRegistry(const QList<ProjectRecord> &records)
    {
        ProjectRegistry registry;
        registry.projects = records;
        writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));
    }

    // An imlet in the sandbox's "site" folder that opens `target` as `kind`.
    ProjectRecord imlet(const QString &name, LaunchKind kind, const QString &target)
    {
        return ProjectRecord(QUuid::createUuid(), name, "", "Codex", path("site"), LaunchAction{kind, target},
                             std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    }

    // The states Status.json lists for an imlet.
    QStringList statesOf(const QUuid &id) const
    {
        // A list rather than a single state, so comparing it with QStringList{"running"} also
        // proves that the imlet is listed exactly once. While the file is missing or does not
        // parse, the JSON calls fall through to an empty array and the list is empty, which lets
        // callers poll it.
        QStringList states;
        const QJsonArray runs = QJsonDocument::fromJson(readFile(statusPath())).object()["runs"].toArray();
        for (const QJsonValue &run : runs) {
            if (run["id"].toString() == uuidText(id))
                states << run["state"].toString();
        }
        return states;
    }

    // The imlet "site" that SetUp registers; its id goes into the links.
    ProjectRecord record;
    // Held by pointer because QProcess can be neither copied nor moved.
    std::vector<std::unique_ptr<QProcess>> apps;
    OrphanReaper reaper;
};

// The application is single-instance: a later launch passes its link over the bus and exits with
// 0, while the first process carries it out. The single line in starts.txt shows that the script
// ran once.
TEST_F(ApplicationTest, ASecondLaunchHandsItsLinkToTheFirst)
{
    QProcess *first = launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));

    const QString link = QStringLiteral("imlet://start/") + uuidText(record.id);
    QProcess *second = launch({link});
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));

    // The imlet runs already: the same link starts no second run.
    QProcess *third = launch({link});
    ASSERT_TRUE(third->waitForFinished(20000));
    EXPECT_EQ(third->exitCode(), 0);
    // That nothing happens cannot be polled for, so the test gives a wrong second start time to
    // show up in starts.txt.
    QTest::qWait(1500);
    EXPECT_EQ(groups().size(), 1);
    EXPECT_EQ(first->state(), QProcess::Running);

    // Quitting the application ends what it started.
    const pid_t group = groups().first();
    // terminate() sends SIGTERM, which the application has to turn into an orderly quit that also
    // ends its runs.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(20000));
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

// A link clicked in a terminal session, or handed over by a launcher while
// the desktop is gone, reaches the running Imlet without any display.
TEST_F(ApplicationTest, HandingALinkOverNeedsNoDisplay)
{
    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));

    QProcessEnvironment bare = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"})
        bare.remove(name);
    // With DISPLAY removed, the xcb platform cannot connect, and a process that set up its GUI
    // first would abort. Exit code 0 therefore shows that the link is handed over before a display
    // is needed.
    bare.insert("QT_QPA_PLATFORM", "xcb");
    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(record.id)}, bare);
    ASSERT_TRUE(second->waitForFinished(20000));
    EXPECT_EQ(second->exitCode(), 0) << second->readAllStandardError().toStdString();
    EXPECT_TRUE(waitUntil([&] { return groups().size() == 1; }));
}

// A stopped process keeps its bus connection and with it the name, so the second launch finds an
// owner that never replies. It has to give up by itself, with exit code 1 and a single line on
// stderr.
TEST_F(ApplicationTest, ASecondLaunchGivesUpOnAFrozenFirstWithOneLine)
{
    QProcess *first = launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ::kill(pid_t(first->processId()), SIGSTOP);

    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    // The result is kept and the first process resumed before anything is asserted, because a
    // failing ASSERT returns at once and would leave it stopped.
    const bool ended = second->waitForFinished(20000);
    ::kill(pid_t(first->processId()), SIGCONT);
    ASSERT_TRUE(ended) << "the second launch waited on the frozen first";
    EXPECT_EQ(second->exitCode(), 1);
    // Trimming removes the final newline, which would otherwise add an empty second entry and fail
    // the count.
    const QList<QByteArray> lines = second->readAllStandardError().trimmed().split('\n');
    ASSERT_EQ(lines.size(), 1) << lines.join('\n').toStdString();
    EXPECT_TRUE(lines.first().startsWith("imlet-app: the running Imlet did not take the link: it did not answer"))
        << lines.first().toStdString();
    EXPECT_TRUE(groups().isEmpty());
}

// With no owner on the bus, the launched process becomes the application itself: it starts the
// imlet from its own arguments and keeps running instead of exiting.
TEST_F(ApplicationTest, ALinkStartsTheApplicationWhenNoneRuns)
{
    QProcess *app = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));
    EXPECT_EQ(app->state(), QProcess::Running);
}

}

namespace {

// The command-line helper against the real application, as a person types it.
TEST_F(ApplicationTest, TheHelperStartsAndStopsAnImletOfTheRunningApp)
{
    const int port = freeLoopbackPort();
    // The server listens on whatever PORT the application puts in the script's environment, so a
    // run that reaches "running" on the preferred port shows that the port was passed through.
    const QString script = writeFile("site/Start web.command",
                                     "#!/bin/sh\necho $$ >> \"$HOME/starts.txt\"\n"
                                     "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n",
                                     0700);
    ProjectRecord web(QUuid::createUuid(), "web", "", "Codex", path("site"), LaunchAction{LaunchKind::command, script},
                      std::nullopt, std::nullopt, false, timestampNow(), timestampNow());
    web.preferredPort = port;
    ProjectRegistry registry;
    registry.projects = {web};
    writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));

    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(path(".local/share/Imlet/Status.json")); }));

    // Hides the fixture's helper() within this test. It joins stdout and stderr, so the status
    // call below parses as JSON only if nothing is written to stderr.
    auto helper = [](const QStringList &arguments) {
        QProcess process;
        process.start(QStringLiteral(IMLET_BUILD_BIN_DIR "/../libexec/imlet/imlet"), arguments);
        process.waitForFinished(60000);
        return std::make_pair(process.exitCode(), QString::fromUtf8(process.readAllStandardOutput() + process.readAllStandardError()));
    };

    // The name is typed in capitals on purpose: the lookup has to find "web" regardless of case.
    const auto [started, startOutput] = helper({"start", "WEB"});
    ASSERT_EQ(started, 0) << startOutput.toStdString();
    // Read once without polling: a start without --no-wait returns only when the run is up, so
    // Status.json must already say so.
    const QJsonObject status = QJsonDocument::fromJson(readFile(path(".local/share/Imlet/Status.json"))).object();
    const QJsonArray runs = status["runs"].toArray();
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs[0]["state"].toString(), "running");
    EXPECT_EQ(runs[0]["ports"].toArray(), QJsonArray{port});
    EXPECT_TRUE(runs[0]["url"].toString().contains(QString::number(port))) << runs[0]["url"].toString().toStdString();

    const auto [listed, statusJson] = helper({"status", "--json"});
    ASSERT_EQ(listed, 0);
    const QJsonArray reported = QJsonDocument::fromJson(statusJson.toUtf8()).object()["runs"].toArray();
    ASSERT_EQ(reported.size(), 1) << statusJson.toStdString();
    // The helper's own report and the file must name the same run, not just one run each.
    EXPECT_EQ(reported[0]["processGroup"], runs[0]["processGroup"]);

    const pid_t group = pid_t(runs[0]["processGroup"].toInt());
    const auto [stopped, stopOutput] = helper({"stop", "web"});
    EXPECT_EQ(stopped, 0) << stopOutput.toStdString();
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));

    // The two failures are told apart by exit code: 1 for a command that could not be carried out,
    // 2 for a call without any command.
    EXPECT_EQ(helper({"start", "nosuch"}).first, 1);
    EXPECT_EQ(helper({}).first, 2);
}

}

namespace {

// A script that starts and stops an imlet over and over, without waiting:
// the helper leaves the bus the moment it is done, and every command must
// still be carried out.
TEST_F(ApplicationTest, EveryStartAndStopWithoutWaitingIsCarriedOut)
{
    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(statusPath()); }));

    for (int round = 1; round <= 50; ++round) {
        SCOPED_TRACE(round);
        const Ran started = helper({"start", "site", "--no-wait"});
        ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
        // The count must match exactly. In round 3 a lost start leaves two lines in starts.txt,
        // and both time out here. Either state is accepted, since without waiting the run may not
        // have got past "starting" yet.
        ASSERT_TRUE(waitUntil([&] {
            const QStringList states = statesOf(record.id);
            return groups().size() == round && (states == QStringList{"starting"} || states == QStringList{"running"});
        })) << "start " << round << " was lost; Status.json lists " << statesOf(record.id).join(',').toStdString();

        const Ran stopped = helper({"stop", "site", "--no-wait"});
        ASSERT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
        // The wait above has just seen this round's line, so the list is not empty and its last
        // entry is the run to be stopped.
        const pid_t group = groups().last();
        // Both the processes and the reported state must have settled before the next round, or
        // the next start could meet a run that is still ending.
        ASSERT_TRUE(waitUntil([&] { return groupGone(group) && statesOf(record.id) == QStringList{"stopped"}; }))
            << "stop " << round << " was lost; Status.json lists " << statesOf(record.id).join(',').toStdString();
    }
}

}

namespace {

// Every start of a file imlet reaches the desktop's opener, which records
// instead of opening here; the helper hears back only once it has.
TEST_F(ApplicationTest, EveryStartOfAFileImletOpensIt)
{
    const QString notes = writeFile("site/notes.md", "# notes\n");
    writeRegistry({imlet("notes", LaunchKind::file, notes)});
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    // Makes the opener write to this log instead of opening anything; it has to be in the
    // environment of the application, which does the opening, not of the helper.
    env.insert(DesktopOpener::kTestLogVariable, path("opened.log"));
    launch({}, env);
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(statusPath()); }));

    const QByteArray line = "open " + QUrl::fromLocalFile(notes).toEncoded() + "\n";
    for (int round = 1; round <= 50; ++round) {
        SCOPED_TRACE(round);
        // Odd rounds pass --no-wait and even ones do not, so both ways are covered in turn within
        // the same application process.
        const bool waits = round % 2 == 0;
        const Ran ran = helper(waits ? QStringList{"start", "notes"} : QStringList{"start", "notes", "--no-wait"});
        ASSERT_EQ(ran.exitCode, 0) << ran.err.toStdString();
        EXPECT_EQ(ran.out, "Asked Imlet to start notes.\n");
        // Compared without polling, as the file must be opened by the time the helper exits.
        // Comparing the whole log catches lost and doubled opens alike: after round 3 it must hold
        // exactly three copies of the line.
        ASSERT_EQ(readFile(path("opened.log")), line.repeated(round)) << "start " << round << " was not opened";
    }
}

// A refusal reaches the helper in the app's own words, with or without
// waiting. The wait is long, so a helper that missed the answer would show
// as one that never finished.
TEST_F(ApplicationTest, TheHelperSaysWhyTheAppRefusedAStart)
{
    const int port = freeLoopbackPort();
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    holder.start("python3", {"-m", "http.server", QString::number(port), "--bind", "127.0.0.1"});
    ASSERT_TRUE(holder.waitForStarted());
    // The server needs a moment before it listens. Starting the application earlier could let it
    // find the port free, and no refusal would come.
    ASSERT_TRUE(waitUntil([&] { return PortScanner::holder(port).has_value(); }));
    const PortScanner::Holder held = *PortScanner::holder(port);

    // Reuses the script from SetUp, which writes to starts.txt, so a refused start that ran anyway
    // would show in groups() at the end.
    ProjectRecord web = imlet("web", LaunchKind::command, record.launch.target);
    web.preferredPort = port;
    // Only the path is built; no file is written there.
    const QString gone = path("site/Gone.command");
    writeRegistry({web, imlet("gone", LaunchKind::command, gone)});
    launch({});
    ASSERT_TRUE(waitUntil([] { return instanceRuns(); }));
    ASSERT_TRUE(waitUntil([&] { return QFileInfo::exists(statusPath()); }));

    struct Row {
        const char *what;
        QString name;
        QString err;
    };
    const Row rows[] = {
        {"a port another program holds", "web",
         QStringLiteral("imlet: Port %1 is in use by %2 (PID %3), so web wasn't started. Quit that program or start "
                        "web on another port.\n")
             .arg(port)
             .arg(held.name)
             .arg(held.pid)},
        {"a start script that is gone", "gone",
         "imlet: Imlet could not find " + gone + ". Check the launch target in Edit Imlet.\n"},
    };
    for (const Row &row : rows) {
        for (const bool waits : {true, false}) {
            SCOPED_TRACE(std::string(row.what) + (waits ? ", waiting" : ", without waiting"));
            // 600 seconds is well beyond the 120 that helper() allows, so a helper still waiting
            // for a missed answer is killed and reported with -1 instead of passing off its own
            // timeout as the refusal.
            QStringList arguments{"start", row.name, "--timeout", "600"};
            if (!waits)
                arguments << "--no-wait";
            const Ran ran = helper(arguments);
            EXPECT_EQ(ran.exitCode, 1);
            EXPECT_EQ(ran.err, row.err);
            EXPECT_TRUE(ran.out.isEmpty()) << ran.out.toStdString();
        }
    }
    EXPECT_TRUE(groups().isEmpty()) << "a refused start ran its script";
    holder.kill();
    holder.waitForFinished();
}

// With no Imlet running, the helper launches one, hands it the start once it
// takes commands, and waits for the run as usual.
TEST_F(ApplicationTest, TheHelperLaunchesImletToStartAnImlet)
{
    // The test means nothing if an application is already on the bus, since the helper would then
    // use that one.
    ASSERT_FALSE(instanceRuns());
    const Ran ran = helper({"start", "site", "--timeout", "120"});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_TRUE(ran.out.startsWith("site: running")) << ran.out.toStdString();
    EXPECT_EQ(groups().size(), 1);
    EXPECT_EQ(statesOf(record.id), QStringList{"running"});

    // The launched app outlives the helper; this test ends it as a user would.
    const QDBusReply<uint> app = QDBusConnection::sessionBus().interface()->servicePid(CLICommand::kBusName);
    // Checked before the pid is used: an invalid reply would give 0, and kill() would signal the
    // test's own process group.
    ASSERT_TRUE(app.isValid());
    ::kill(pid_t(app.value()), SIGTERM);
    EXPECT_TRUE(waitUntil([] { return !instanceRuns(); }));
    for (const pid_t group : groups())
        EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

// Quitting ends every run, so the record of live runs the quit leaves is
// empty and the next launch offers nothing as left over.
TEST_F(ApplicationTest, AQuitLeavesNoRunRecordedForTheNextLaunch)
{
    // An ignored signal stays ignored across exec, so the sleep does not react to SIGTERM either.
    // The quit has to go beyond a polite request to end this run.
    const QString script = writeFile("site/Start deaf.command",
                                     "#!/bin/bash\ntrap '' TERM\necho $$ >> \"$HOME/starts.txt\"\nexec sleep 60\n",
                                     0700);
    const ProjectRecord deaf(QUuid::createUuid(), "deaf", "", "Codex", path("site"),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    ProjectRegistry registry;
    registry.projects = {record, deaf};
    writeFile(".local/share/Imlet/projects.json", RegistryCodec::encode(registry));
    const QString running = path(".local/share/Imlet/Running.json");

    // This link launches the application and starts "site"; the next launch only hands over its
    // link and exits. Waiting for each start in turn keeps the two launches from racing for the
    // bus name.
    QProcess *app = launch({QStringLiteral("imlet://start/") + uuidText(record.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));
    QProcess *second = launch({QStringLiteral("imlet://start/") + uuidText(deaf.id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] { return second->state() == QProcess::NotRunning; }));
    // Both runs must be on record before the quit; otherwise the missing file at the end would
    // prove nothing.
    ASSERT_TRUE(waitUntil([&] { return QJsonDocument::fromJson(readFile(running)).array().size() == 2; }));

    app->terminate();
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    for (const pid_t group : groups())
        EXPECT_TRUE(waitUntil([&] { return groupGone(group); })) << "group " << group;
    EXPECT_FALSE(QFileInfo::exists(running)) << readFile(running).toStdString();
}

}

namespace {

// The end of the session (SIGTERM) stops every run the way Stop does,
// without a question, and Imlet exits only once they have ended: the
// script's own ending has run, its group is gone and so is Status.json by
// the time the process is.
TEST_F(ApplicationTest, TheSessionsEndStopsTheRunsBeforeImletExits)
{
    // Bash runs a trap only after the foreground command has ended, but `wait` returns at once on
    // a signal, so the sleep goes to the background. The trap is set before the pid is written:
    // once groups() lists the run, the script is ready for SIGTERM. The extra second makes an
    // application that exits too early leave slow.ended unwritten.
    const QString script = writeFile("site/Start slow.command",
                                     "#!/bin/bash\n"
                                     "trap 'sleep 1; echo done > \"$HOME/slow.ended\"; exit 0' TERM\n"
                                     "echo $$ >> \"$HOME/starts.txt\"\n"
                                     "sleep 60 & wait\n",
                                     0700);
    const ProjectRecord slow = imlet("slow", LaunchKind::command, script);
    writeRegistry({slow});
    const QUuid id = slow.id;

    QProcess *app = launch({QStringLiteral("imlet://start/") + uuidText(id)});
    ASSERT_TRUE(waitUntil([&] { return groups().size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return statesOf(id) == QStringList{"running"}; }));

    app->terminate();
    ASSERT_TRUE(app->waitForFinished(30000));
    EXPECT_EQ(app->exitStatus(), QProcess::NormalExit);
    // These checks do not poll: all of it must be true at the moment the process has exited.
    EXPECT_EQ(readFile(path("slow.ended")), "done\n");
    EXPECT_TRUE(groupGone(groups().first()));
    EXPECT_FALSE(QFileInfo::exists(statusPath()));
}

}

namespace {

// A login launch goes straight to the background: no window, and the tray
// icon shown even though the user turned it off, since it is the only way
// back. Launching Imlet again brings it to the front, where the icon follows
// the user's wish again.
TEST_F(ApplicationTest, ALoginLaunchLivesInTheTrayUntilLaunchedAgain)
{
    writeFile(".config/Imlet/Imlet.conf", "[General]\nshowMenuBarIcon=false\n");
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("IMLET_TEST_TRAY_LOG", path("tray.log"));
    // The log grows with each change, so the last "shown" or "hidden" line is the current state.
    // It is empty until the first one is written, which matches neither.
    const auto trayState = [this] {
        QByteArray state;
        for (const QByteArray &line : readFile(path("tray.log")).split('\n')) {
            if (line == "shown" || line == "hidden")
                state = line;
        }
        return state;
    };
    // Opened anew for each poll, so that it picks up what the application's process has written by
    // then. A missing key gives an empty string, so "not stored yet" is distinct from "false".
    const auto stored = [this] {
        QSettings settings(path(".config/Imlet/Imlet.conf"), QSettings::IniFormat);
        return settings.value("runningInBackground").toString();
    };

    launch({"--autostart"}, env);
    ASSERT_TRUE(waitUntil([&] { return trayState() == "shown"; }));
    EXPECT_TRUE(waitUntil([&] { return stored() == "true"; }));

    // Without --autostart this counts as the user opening Imlet. The process only passes that on
    // and exits; the changes checked below come from the first one.
    QProcess *second = launch({}, env);
    ASSERT_TRUE(waitUntil([&] { return second->state() == QProcess::NotRunning; }));
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_TRUE(waitUntil([&] { return stored() == "false"; }));
    EXPECT_TRUE(waitUntil([&] { return trayState() == "hidden"; }));
}

}
