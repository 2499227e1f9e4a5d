// The helper as people and agents run it: a real process against a registry
// and a status file in the sandbox, and a stand-in application on the
// private session bus that answers the helper's commands and shows their
// effect in the status file, as the application does.
#include "CLICommand.h"
#include "CLIOutcome.h"
#include "ImletStatusFile.h"
#include "RegistryCodec.h"
#include "UuidText.h"
#include "AtomicFile.h"

#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <optional>

using namespace std::chrono_literals;

// GoogleTest finds PrintTo through the namespace of the printed type, so this stands beside
// QString in the global namespace and not in the unnamed one below. Without it a failed comparison
// would not show readable text.
static void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Compact form keeps an object on one line in a failure message.
static void PrintTo(const QJsonObject &object, std::ostream *out)
{
    *out << QJsonDocument(object).toJson(QJsonDocument::Compact).toStdString();
}

namespace {

// The ids are in capitals because the helper's JSON output is compared with these strings
// character by character. parseUuid takes them as well, and one test hands the helper a lower-case
// form to show that case doesn't matter on the way in.
const QString kTallyId = QStringLiteral("3B2F6C1E-8D4A-4C1B-9E7F-2A5D8C3B1F60");
const QString kDocsId = QStringLiteral("0F4E2D6A-1B3C-4A5E-8F7D-9C2B1A3E5D70");
const QString kWorkerId = QStringLiteral("6A1D3C5E-7B9F-4E2A-8C4D-1F3B5A7C9E20");
const QString kStrangeId = QStringLiteral("D4C3B2A1-0F9E-4D8C-8B7A-695847362514");
const QString kOtherTallyId = QStringLiteral("11111111-2222-4333-8444-555555555555");
// The start time of entries that don't name their own. A restart shown with this same time and the
// same process group still looks like the old run.
const QString kStarted = QStringLiteral("2025-03-14T09:26:53Z");

ProjectRecord record(const QString &id, const QString &name, LaunchKind kind)
{
    ProjectRecord r;
    // The id is dereferenced unchecked, so it must be a well-formed UUID.
    r.id = *parseUuid(id);
    r.name = name;
    r.source = QStringLiteral("Codex");
    r.launch = {kind, QStringLiteral("/somewhere"), {}};
    r.createdAt = QStringLiteral("2025-03-14T09:26:53.589Z");
    r.updatedAt = r.createdAt;
    return r;
}

// Builds one run as it stands in the status file's JSON. The name and the log path are fixed to
// tally's, so a caller that wants an entry for another imlet has to replace them in the object it
// gets back.
QJsonObject entry(const QString &id, const QString &state, qint64 group, const QList<int> &ports = {},
                  const std::optional<QString> &url = std::nullopt, const std::optional<int> &exitStatus = {},
                  const QString &startedAt = kStarted)
{
    QJsonArray portList;
    for (int port : ports)
        portList.append(port);
    QJsonObject object{
        {QStringLiteral("id"), id},
        {QStringLiteral("name"), QStringLiteral("tally")},
        {QStringLiteral("state"), state},
        {QStringLiteral("processGroup"), group},
        {QStringLiteral("ports"), portList},
        {QStringLiteral("startedAt"), startedAt},
        {QStringLiteral("log"), QStringLiteral("/logs/tally.log")},
    };
    // An unset address or exit status leaves its key out instead of writing null. Tests that
    // compare whole objects depend on that, since a missing key and a null value are not equal.
    if (url)
        object.insert(QStringLiteral("url"), *url);
    if (exitStatus)
        object.insert(QStringLiteral("exitStatus"), *exitStatus);
    return object;
}

QJsonObject tallyEntry(const QString &state, qint64 group, const QList<int> &ports = {},
                       const std::optional<QString> &url = std::nullopt, const std::optional<int> &exitStatus = {},
                       const QString &startedAt = kStarted)
{
    return entry(kTallyId, state, group, ports, url, exitStatus, startedAt);
}

// Takes the pid as an argument so that a test can also write a file that names a process other
// than the application. The ASSERT leaves just this function when the write fails; the calling
// test carries on.
void writeStatusFile(const QString &path, qint64 pid, const QJsonArray &runs)
{
    const QJsonObject document{
        {QStringLiteral("appPID"), pid},
        {QStringLiteral("updatedAt"), kStarted},
        {QStringLiteral("runs"), runs},
    };
    ASSERT_TRUE(AtomicFile::write(path, QJsonDocument(document).toJson()));
}

}

// Plays the application on the session bus: owns its well-known name,
// answers the command call (with `outcome`, or not at all) once `onCommand`
// has set its effect going, and keeps its status file.
class FakeApp : public QDBusVirtualObject
{
public:
    explicit FakeApp(QString statusPath)
        : m_statusPath(std::move(statusPath))
    {
    }
    // Gives the bus name back, so that the next FakeApp, often the one of the next table row, can
    // take it.
    ~FakeApp() override { leave(); }

    // Takes commands from now on.
    bool join()
    {
        // The object is registered before the name is claimed. A helper that sees an owner for the
        // name can then already reach the object behind it.
        QDBusConnection bus = QDBusConnection::sessionBus();
        if (!bus.isConnected() || !bus.registerVirtualObject(CLICommand::kPath, this))
            return false;
        // Set before the name is claimed, so that leave() still removes the object when claiming
        // the name fails.
        m_joined = true;
        return bus.registerService(CLICommand::kBusName);
    }

    void leave()
    {
        // Lets the destructor run after an earlier leave(), and for an app that did not join at
        // all, without touching the bus.
        if (!m_joined)
            return;
        QDBusConnection bus = QDBusConnection::sessionBus();
        bus.unregisterObject(CLICommand::kPath);
        bus.unregisterService(CLICommand::kBusName);
        m_joined = false;
    }

    bool joined() const { return m_joined; }

    // Writes the test process's own pid. FakeApp lives in that process, so this is also the pid
    // that owns the bus name, and the helper takes the application as running only when the two
    // agree.
    void writeStatus(const QJsonArray &runs)
    {
        writeStatusFile(m_statusPath, QCoreApplication::applicationPid(), runs);
    }

    // The file as the application itself writes it.
    void writeAppStatus(QList<ImletStatusFile::Run> runs)
    {
        // Goes through the real encoder instead of hand-built JSON, so a test that uses this
        // covers the writer and the helper's reader together. The runs come in by value, which
        // lets them be sorted here without changing the caller's list.
        ImletStatusFile status;
        status.appPID = QCoreApplication::applicationPid();
        status.updatedAt = QDateTime::currentDateTimeUtc();
        ImletStatusFile::sortByName(runs);
        status.runs = runs;
        // Encoding can yield nothing, in which case the file on disk stays as it was and the test
        // is marked as failed.
        const std::optional<QByteArray> bytes = status.encode();
        ASSERT_TRUE(bytes);
        ASSERT_TRUE(AtomicFile::write(m_statusPath, *bytes, 0600));
    }

    bool handleMessage(const QDBusMessage &message, const QDBusConnection &connection) override
    {
        // Any other message is reported as not handled and left to Qt.
        if (message.interface() != CLICommand::kInterface || message.member() != CLICommand::kMember)
            return false;
        // value(0) gives an empty variant when a call has no argument, so such a call is noted as
        // an empty string and does not read past the end of the list.
        const QString text = message.arguments().value(0).toString();
        received.append(text);
        // Runs before the answer goes out. Effects that a test sets on a timer, even one of 0ms,
        // come after it, because timers fire once control is back in the event loop.
        if (onCommand)
            onCommand(text);
        // Without an outcome the message still counts as handled. Qt then sends no error in its
        // place, and the helper has to run into its own time limit.
        if (outcome)
            QDBusConnection(connection).send(message.createReply(outcome->replyArguments()));
        return true;
    }

    QString introspect(const QString &) const override { return {}; }

    // Grows with each command and is not cleared here. A test that keeps one FakeApp over several
    // rows must clear it between them.
    QStringList received;
    std::function<void(const QString &)> onCommand;
    // Empty means that commands are taken but not answered.
    std::optional<CLIOutcome> outcome = CLIOutcome::done();

private:
    QString m_statusPath;
    // True from the registration of the object until leave(), whether or not the name could be
    // claimed.
    bool m_joined = false;
};

// Runs the helper as a child process while the test process itself plays the application. Both
// sides meet on the session bus and in the sandbox's status file, so the test's event loop has to
// keep turning for as long as the helper runs.
class HelperProgramTest : public Sandbox
{
protected:
    // An exit code of -1 stands for a helper that did not start, crashed or was killed. A normal
    // exit on Linux gives 0 to 255, so the two can't be confused.
    struct Ran {
        int exitCode = -1;
        QString out;
        QString err;
    };

    void SetUp() override
    {
        // The base class goes first here and last in TearDown, so the sandbox is there for all
        // that this fixture does in between.
        Sandbox::SetUp();
        ASSERT_TRUE(QDBusConnection::sessionBus().isConnected()) << "run the tests inside dbus-run-session";
        m_statusPath = path(QStringLiteral(".local/share/Imlet/Status.json"));
        // No test may launch the real application; this stand-in only notes
        // what it was given, in brackets, and ends at once.
        m_appPath = writeFile(QStringLiteral("fake-app"), "#!/bin/bash\necho \"[$*]\" >> \"$HOME/launched\"\n", 0755);
        // This one stays, as a launched application does, until the test ends.
        m_stayingAppPath = writeFile(QStringLiteral("fake-app-that-stays"),
                                     "#!/bin/bash\necho \"[$*]\" >> \"$HOME/launched\"\n"
                                     "echo $$ >> \"$HOME/stayed\"\nexec sleep 60\n",
                                     0755);
        // The registry most tests use: one imlet that is a command and leaves a run to watch, and
        // one that is a web address and leaves none. Tests that need others write the file again.
        writeRegistry({record(kTallyId, QStringLiteral("tally"), LaunchKind::command),
                       record(kDocsId, QStringLiteral("docs"), LaunchKind::url)});
    }

    // Replaces the whole registry; nothing is added to the records already in it.
    void writeRegistry(const QList<ProjectRecord> &records)
    {
        ProjectRegistry registry;
        registry.projects = records;
        ASSERT_TRUE(AtomicFile::write(registryPath(), RegistryCodec::encode(registry)));
    }

    // Starts the helper, waits for it and collects its output. The limit of 30 seconds lies above
    // the helper's default wait of 15, and far below the 600 that some rows pass: those rows fail
    // here if the helper waits its time out when it should have returned early.
    Ran runHelper(const QStringList &arguments, std::chrono::milliseconds limit = 30s)
    {
        QProcess process;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // Read at the moment of the run, so a test chooses the application to be launched by
        // setting m_appPath first.
        environment.insert(QStringLiteral("IMLET_APP_EXECUTABLE"), m_appPath);
        process.setProcessEnvironment(environment);
        process.start(QStringLiteral(IMLET_HELPER_EXECUTABLE), arguments);
        Ran ran;
        // Comes back with the exit code still at -1, so the caller's own checks fail as well.
        if (!process.waitForStarted()) {
            ADD_FAILURE() << "the helper did not start";
            return ran;
        }
        // The event loop keeps running meanwhile, so the stand-in can answer.
        if (!waitUntil([&] { return process.state() == QProcess::NotRunning; }, limit)) {
            // A helper that overran is killed and waited for before its output is read. It then
            // counts as crashed, which gives -1 below, and whatever it had printed still shows in
            // the caller's messages.
            ADD_FAILURE() << "the helper did not finish";
            process.kill();
            process.waitForFinished();
        }
        ran.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
        ran.out = QString::fromUtf8(process.readAllStandardOutput());
        ran.err = QString::fromUtf8(process.readAllStandardError());
        return ran;
    }

    void TearDown() override
    {
        // The staying script notes its shell's pid and then turns into sleep through exec, which
        // keeps the pid. Killing the noted number therefore ends the sleep itself. This has to
        // come before the sandbox's own TearDown, because the list of pids lies in the sandbox.
        for (const QByteArray &line : readFile(path(QStringLiteral("stayed"))).split('\n')) {
            // The text ends in a line break, so split() gives an empty last piece. It would
            // convert to 0, and kill(0, ...) signals the caller's whole process group, the test
            // included.
            if (!line.isEmpty())
                ::kill(pid_t(line.toInt()), SIGKILL);
        }
        Sandbox::TearDown();
    }

    // One line for each launch with its arguments in brackets. A launch without arguments reads
    // "[]", which sets it apart from no launch at all, where the text is empty.
    QString launched() const { return QString::fromUtf8(readFile(path(QStringLiteral("launched")))); }

    // Makes `app` join the bus as soon as the helper has launched the
    // stand-in, as the application would once it has started.
    void joinWhenLaunched(FakeApp &app, std::chrono::milliseconds after = 0ms)
    {
        // Polls for the first line in the launch log and then brings the app up. Replacing the
        // pointer destroys a timer left from an earlier call. The connection is tied to the app,
        // so the timer no longer calls into it once the app is gone.
        m_joiner = std::make_unique<QTimer>();
        QObject::connect(m_joiner.get(), &QTimer::timeout, &app, [this, &app, after] {
            if (app.joined() || launched().isEmpty())
                return;
            // Stops the polling before the delayed join is set up. joined() stays false during the
            // delay, so with a delay of 300ms a timer still ticking every 10ms would set up about
            // thirty joins.
            m_joiner->stop();
            // The application writes its first status file once it takes commands.
            QTimer::singleShot(after, &app, [&app] {
                // Joins first and writes second. Until that write, a status file left by an
                // earlier application stays on disk, which is what the test with the stale file
                // needs.
                ASSERT_TRUE(app.join());
                app.writeStatus({});
            });
        });
        m_joiner->start(10);
    }

    QString m_statusPath;
    QString m_appPath;
    QString m_stayingAppPath;
    // Held by the fixture so that polling goes on after joinWhenLaunched has returned, while
    // runHelper turns the event loop.
    std::unique_ptr<QTimer> m_joiner;
};

TEST_F(HelperProgramTest, UsageHelpAndVersion)
{
    struct Row {
        const char *name;
        QStringList arguments;
        int exitCode;
        const char *outStart;
        const char *errStart;
    };
    // Wrong usage ends with 2, whereas the other tests see 1 for a command that could not be
    // carried out. Errors go to the error stream and requested help to the output, and the other
    // stream must stay empty. The version is given up to "0." so that a new release doesn't break
    // the row.
    const Row rows[] = {
        {"no arguments print the usage", {}, 2, "", "Usage: imlet <command>"},
        {"an unknown command is one line that points at the help", {"frob"}, 2, "",
         "imlet: unknown command \"frob\". \"imlet --help\" shows how it is used.\n"},
        {"a command without its imlet is one line too", {"start"}, 2, "",
         "imlet: start needs the name or id of an imlet. \"imlet --help\" shows how it is used.\n"},
        {"help", {"--help"}, 0, "Usage: imlet <command>", ""},
        {"version", {"--version"}, 0, "imlet 0.", ""},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Ran ran = runHelper(row.arguments);
        EXPECT_EQ(ran.exitCode, row.exitCode);
        // A stream that should stay empty is compared whole.
        const auto begins = [](const QString &text, const char *start) {
            // A start that ends its line is the whole text.
            const QString expected = QString::fromUtf8(start);
            // An expected text thus has three forms: with a line break at its end it is the whole
            // output, without one it is a beginning, and empty it means that nothing was printed.
            if (expected.endsWith(u'\n'))
                return text == expected;
            return *start ? text.startsWith(expected) : text.isEmpty();
        };
        EXPECT_TRUE(begins(ran.out, row.outStart)) << ran.out.toStdString();
        EXPECT_TRUE(begins(ran.err, row.errStart)) << ran.err.toStdString();
    }
}

TEST_F(HelperProgramTest, AnImletThatCannotBeFoundFailsWithOneLine)
{
    // Two names that differ in case alone. "TALLY" is equal to neither as written but matches
    // both, which shows that names are compared without regard to case and that the helper doesn't
    // pick one of several.
    writeRegistry({record(kTallyId, QStringLiteral("Tally"), LaunchKind::command),
                   record(kOtherTallyId, QStringLiteral("tally"), LaunchKind::command),
                   record(kDocsId, QStringLiteral("docs"), LaunchKind::url)});
    struct Row {
        const char *name;
        QStringList arguments;
        QString err;
    };
    const Row rows[] = {
        {"unknown name", {"start", "nosuch"},
         QStringLiteral("imlet: no imlet is named \"nosuch\" or has that id. \"imlet list\" shows them all.\n")},
        {"ambiguous name lists every match", {"stop", "TALLY"},
         QStringLiteral("imlet: \"TALLY\" names 2 imlets: Tally (%1), tally (%2). Give the id instead.\n")
             .arg(kTallyId, kOtherTallyId)},
        {"open of an unknown id", {"open", "00000000-0000-4000-8000-000000000000"},
         QStringLiteral("imlet: no imlet is named \"00000000-0000-4000-8000-000000000000\" or has that id. "
                        "\"imlet list\" shows them all.\n")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        const Ran ran = runHelper(row.arguments);
        EXPECT_EQ(ran.exitCode, 1);
        EXPECT_EQ(ran.err, row.err);
        // Nothing may go to the output, so a script that reads it does not take an error for a
        // result.
        EXPECT_TRUE(ran.out.isEmpty());
    }
    // One check is enough for all rows, because nothing empties the launch log between them.
    EXPECT_TRUE(launched().isEmpty());
}

TEST_F(HelperProgramTest, AnUnreadableRegistryFailsWithOneLine)
{
    struct Row {
        const char *name;
        // Puts the registry into the state the row is about. It runs right before the row's
        // commands, since both rows use the same path and the second undoes the first.
        std::function<void()> make;
        QString start;
    };
    const QString file = path(QStringLiteral(".local/share/Imlet/projects.json"));
    const Row rows[] = {
        {"a record it cannot read",
         [&] { writeFile(QStringLiteral(".local/share/Imlet/projects.json"), R"({"version": 1, "projects": [{"id": "x"}]})"); },
         QStringLiteral("imlet: the registry %1 could not be read: ").arg(registryPath())},
        {"a folder in its place",
         [&] {
             // The file has to go first, as no folder can be made where a file of that name
             // stands.
             QFile::remove(file);
             QDir().mkpath(file);
         },
         QStringLiteral("imlet: %1 is not a regular file").arg(file)},
    };
    for (const Row &row : rows) {
        row.make();
        // One command that just reads and one that would act: both need the registry, and both
        // must fail in the same way.
        for (const QStringList &arguments : {QStringList{"list"}, QStringList{"start", "tally"}}) {
            SCOPED_TRACE(std::string(row.name) + ": " + arguments.join(' ').toStdString());
            const Ran ran = runHelper(arguments);
            EXPECT_EQ(ran.exitCode, 1);
            EXPECT_TRUE(ran.err.startsWith(row.start)) << ran.err.toStdString();
            // Guards against a message wrapped twice, where an error that already says so is put
            // behind "could not be read" again. The next check allows exactly one line break, so
            // the reason can't spill over several lines.
            EXPECT_LE(ran.err.count(QStringLiteral("could not be read")), 1) << ran.err.toStdString();
            EXPECT_EQ(ran.err.count(QLatin1Char('\n')), 1);
            EXPECT_TRUE(ran.out.isEmpty());
        }
    }
}

TEST_F(HelperProgramTest, CommandsReachTheAppAndWaitForTheirEffect)
{
    // One change of the status file after the command has arrived. The delays all count from that
    // arrival and not from the step before.
    struct Step {
        std::chrono::milliseconds after;
        QJsonArray runs;
        bool quit = false; // the app quits: its status file goes away
    };
    struct Row {
        const char *name;
        QStringList arguments;
        QJsonArray before;
        QList<Step> answer;
        const char *sent;
        int exitCode;
        QString out;
        QString err;
        // The app's answer; none: it never answers.
        std::optional<CLIOutcome> outcome = CLIOutcome::done();
    };
    const QString tallyLower = kTallyId.toLower();
    const QString portHeld = QStringLiteral("Port 8765 is in use by python3 (PID 412), so tally wasn't started. "
                                            "Quit that program or start tally on another port.");
    // Where a run was there before, the answer shows whether the helper told it from the new one.
    // The restart begins with group 100, sees it stopping, and is done with group 200, which
    // started at 09:30:00. The failing start begins with an old failure with status 1 and must
    // report the 3 of group 4242. The refused address holds a raw escape character, which has to
    // come out as \x1B.
    const Row rows[] = {
        {"start waits through starting until running",
         {"start", "TALLY"},
         {},
         {{0ms, {tallyEntry("starting", 4242)}},
          {300ms, {tallyEntry("running", 4242, {3000}, QStringLiteral("http://localhost:3000/"))}}},
         "start",
         0,
         QStringLiteral("tally: running, http://localhost:3000/, port 3000, process group 4242\n"),
         {}},
        {"stop by id in lower case waits until the run has ended",
         {"stop", tallyLower},
         {tallyEntry("running", 4242, {3000})},
         {{0ms, {tallyEntry("stopping", 4242, {3000})}}, {300ms, {tallyEntry("stopped", 4242, {}, {}, 0)}}},
         "stop",
         0,
         QStringLiteral("tally: stopped (exit status 0)\n"),
         {}},
        {"restart waits for the new run, not the old one",
         {"restart", "tally"},
         {tallyEntry("running", 100, {3000})},
         {{0ms, {tallyEntry("stopping", 100, {3000})}},
          {300ms, {tallyEntry("running", 200, {3001}, {}, {}, QStringLiteral("2025-03-14T09:30:00Z"))}}},
         "restart",
         0,
         QStringLiteral("tally: running, port 3001, process group 200\n"),
         {}},
        {"a start that fails reports it",
         {"start", "tally"},
         {tallyEntry("failed", 90, {}, {}, 1)},
         {{0ms, {tallyEntry("starting", 4242)}}, {200ms, {tallyEntry("failed", 4242, {}, {}, 3)}}},
         "start",
         1,
         {},
         QStringLiteral("imlet: tally: failed (exit status 3); its log is /logs/tally.log\n")},
        {"the app quits while the helper waits",
         {"start", "tally"},
         {},
         {{200ms, {}, true}},
         "start",
         1,
         {},
         QStringLiteral("imlet: Imlet quit before tally could start.\n")},
        {"without waiting it returns once the app has answered",
         {"start", "--no-wait", "tally"},
         {},
         {},
         "start",
         0,
         QStringLiteral("Asked Imlet to start tally.\n"),
         {}},
        // A long wait, so a helper that missed the refusal shows up as one
        // that did not finish.
        {"a refusal is said at once, in the app's words",
         {"start", "tally", "--timeout", "600"},
         {},
         {},
         "start",
         1,
         {},
         "imlet: " + portHeld + "\n",
         CLIOutcome::refused(portHeld)},
        {"a refusal without waiting fails too",
         {"start", "--no-wait", "tally", "--timeout", "600"},
         {},
         {},
         "start",
         1,
         {},
         QStringLiteral("imlet: Imlet could not find /somewhere. Check the launch target in Edit Imlet.\n"),
         CLIOutcome::refused(
             QStringLiteral("Imlet could not find /somewhere. Check the launch target in Edit Imlet."))},
        {"a refused web address fails",
         {"start", "docs", "--timeout", "600"},
         {},
         {},
         "start",
         1,
         {},
         QStringLiteral("imlet: Imlet could not open ftp://x\\x1B[2J. Check the launch target in Edit Imlet.\n"),
         CLIOutcome::refused(
             QStringLiteral("Imlet could not open ftp://x\x1b[2J. Check the launch target in Edit Imlet."))},
        {"an app that does not answer",
         {"start", "--no-wait", "tally", "--timeout", "1"},
         {},
         {},
         "start",
         1,
         {},
         QStringLiteral("imlet: Imlet didn't answer within 1 second.\n"),
         std::nullopt},
        {"a web address leaves no run to wait for",
         {"start", "docs"},
         {},
         {},
         "start",
         0,
         QStringLiteral("Asked Imlet to start docs.\n"),
         {}},
        {"the wait is bounded",
         {"start", "tally", "--timeout", "1"},
         {tallyEntry("stopped", 90, {}, {}, 0)},
         {},
         "start",
         1,
         {},
         QStringLiteral("imlet: tally didn't start within 1 second; Imlet shows it as stopped.\n")},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // A new app for each row starts with nothing received, and its end gives the bus name back
        // for the next.
        FakeApp app(m_statusPath);
        ASSERT_TRUE(app.join());
        // Written before the helper starts, so this is the state it finds and measures the effect
        // against.
        app.writeStatus(row.before);
        app.outcome = row.outcome;
        app.onCommand = [&](const QString &) {
            for (const Step &step : row.answer) {
                // The step is captured by reference, which holds because the rows outlive the app.
                // The app is the timer's context, so steps still due when a row ends are dropped
                // with it and can't write into the next row's file.
                QTimer::singleShot(step.after, &app, [&app, &step, this] {
                    // The app keeps its bus name in this case; the missing file alone tells the
                    // helper that it has quit.
                    if (step.quit)
                        QFile::remove(m_statusPath);
                    else
                        app.writeStatus(step.runs);
                });
            }
        };

        const Ran ran = runHelper(row.arguments);
        EXPECT_EQ(ran.exitCode, row.exitCode);
        EXPECT_EQ(ran.out, row.out);
        EXPECT_EQ(ran.err, row.err);
        const QString id = row.arguments.contains(QStringLiteral("docs")) ? kDocsId : kTallyId;
        // The expected text is built from the id, so "TALLY", "tally" and the id in lower case
        // must all reach the app in the same form.
        const QString command = CLICommand{QLatin1String(row.sent), *parseUuid(id)}.text();
        // Keeps the event loop turning in case the helper has ended before its message was handled
        // here.
        EXPECT_TRUE(waitUntil([&] { return !app.received.isEmpty(); }));
        // Compares the whole list, so a command sent twice fails as well.
        EXPECT_EQ(app.received, QStringList{command});
        // With the app on the bus there is nothing to launch, whatever the outcome of the command.
        EXPECT_TRUE(launched().isEmpty());
    }
}

TEST_F(HelperProgramTest, AStaleStatusFileDoesNotCountAsARunningApp)
{
    // Waiting for the end also reaps the process, so its pid no longer belongs to it when the file
    // is written.
    QProcess ended;
    ended.start(QStringLiteral("/bin/true"));
    ASSERT_TRUE(ended.waitForStarted());
    const qint64 endedPid = ended.processId();
    ASSERT_TRUE(ended.waitForFinished());
    // A process that stays alive through all the rows but has nothing to do with the bus name.
    QProcess other;
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());

    enum class Status { none, endedPid, ownPid, otherPid };
    struct Row {
        const char *name;
        Status status;
        bool ownsBusName;
        bool running;
    };
    // The app counts as running when the file's pid is alive and is also the owner of the bus
    // name. The first four rows each break one part of this, and the last one fulfils all of it.
    const Row rows[] = {
        {"no status file", Status::none, true, false},
        {"the pid of an ended process", Status::endedPid, true, false},
        {"a live pid that does not own the bus name", Status::ownPid, false, false},
        {"a pid other than the bus name's owner", Status::otherPid, true, false},
        {"the app runs", Status::ownPid, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // Both files are cleared, or a row would see the status or the launch of the one before.
        QFile::remove(m_statusPath);
        QFile::remove(path(QStringLiteral("launched")));
        // The file claims a running tally in every row that has one. A "stopped" in the helper's
        // list therefore means that the file was set aside, not that it said so.
        const QJsonArray runs{tallyEntry("running", 4242, {3000})};
        switch (row.status) {
        case Status::none: break;
        case Status::endedPid: writeStatusFile(m_statusPath, endedPid, runs); break;
        case Status::ownPid: writeStatusFile(m_statusPath, QCoreApplication::applicationPid(), runs); break;
        case Status::otherPid: writeStatusFile(m_statusPath, other.processId(), runs); break;
        }
        FakeApp app(m_statusPath);
        if (row.ownsBusName) {
            ASSERT_TRUE(app.join());
        }

        const Ran listed = runHelper({QStringLiteral("list"), QStringLiteral("--json")});
        ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
        const QJsonObject document = QJsonDocument::fromJson(listed.out.toUtf8()).object();
        EXPECT_EQ(document.value(QStringLiteral("appRunning")).toBool(), row.running);
        // The first entry is tally because the list follows the order of the registry.
        const QJsonObject tally = document.value(QStringLiteral("imlets")).toArray().at(0).toObject();
        EXPECT_EQ(tally.value(QStringLiteral("state")).toString(),
                  row.running ? QStringLiteral("running") : QStringLiteral("stopped"));

        // What the helper believes decides how a start travels: to the app
        // it takes as running, or to a launch of its own, whose stand-in
        // here ends at once.
        const Ran started = runHelper({QStringLiteral("start"), QStringLiteral("tally"), QStringLiteral("--no-wait")});
        if (row.running) {
            EXPECT_EQ(started.exitCode, 0) << started.err.toStdString();
            EXPECT_EQ(started.out, QStringLiteral("Asked Imlet to start tally.\n"));
            EXPECT_EQ(app.received, (QStringList{CLICommand{"start", *parseUuid(kTallyId)}.text()}));
            EXPECT_TRUE(launched().isEmpty());
        } else {
            EXPECT_EQ(started.exitCode, 1);
            EXPECT_EQ(started.err.toStdString(), "imlet: Imlet quit before tally could start.\n");
            // Exactly one launch, without arguments: the helper doesn't try again after the
            // launched application has ended.
            EXPECT_EQ(launched(), QStringLiteral("[]\n"));
            // Holds also for the rows where the bus name has an owner. The helper does not send
            // the command to an owner that the status file doesn't confirm.
            EXPECT_TRUE(app.received.isEmpty());
        }
    }
    // Ends the sleep now, so that its QProcess isn't destroyed while the process still runs.
    other.kill();
    other.waitForFinished();
}

TEST_F(HelperProgramTest, ListAndStatusAgreeWithTheStatusFile)
{
    // The expected list further down follows this order. The last name holds an escape sequence
    // that would clear a terminal, and JSON and table treat it differently.
    writeRegistry({record(kTallyId, QStringLiteral("tally"), LaunchKind::command),
                   record(kDocsId, QStringLiteral("docs"), LaunchKind::url),
                   record(kWorkerId, QStringLiteral("worker"), LaunchKind::command),
                   record(kStrangeId, QStringLiteral("odd\x1b[2Jname"), LaunchKind::folder)});
    const QJsonObject tallyRun = tallyEntry("running", 4242, {3000, 3001}, QStringLiteral("http://localhost:3000/"));
    // Two entries for the same worker, one ended and one outside. entry() names them after tally,
    // so the name is replaced in both.
    QJsonObject workerEnded = entry(kWorkerId, QStringLiteral("stopped"), 555, {}, {}, 0);
    workerEnded.insert(QStringLiteral("name"), QStringLiteral("worker"));
    QJsonObject workerOutside = entry(kWorkerId, QStringLiteral("outside"), 600, {5000},
                                      QStringLiteral("http://localhost:5000/"), {},
                                      QStringLiteral("0001-01-01T00:00:00Z"));
    workerOutside.insert(QStringLiteral("name"), QStringLiteral("worker"));
    // The outside copy has an empty log path, and the helper must pass it on as an empty string.
    workerOutside.insert(QStringLiteral("log"), QString());
    FakeApp app(m_statusPath);
    ASSERT_TRUE(app.join());
    app.writeStatus({tallyRun, workerEnded, workerOutside});

    const Ran listed = runHelper({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0);
    const QJsonObject list = QJsonDocument::fromJson(listed.out.toUtf8()).object();
    EXPECT_EQ(list.value(QStringLiteral("appRunning")), QJsonValue(true));
    const QJsonArray imlets = list.value(QStringLiteral("imlets")).toArray();
    // The name with the escape character is expected unchanged here, since JSON has its own way to
    // carry it. An imlet without an entry in the status file, such as docs, counts as stopped.
    const QJsonObject expected[] = {
        {{"id", kTallyId}, {"name", "tally"}, {"kind", "command"}, {"state", "running"}},
        {{"id", kDocsId}, {"name", "docs"}, {"kind", "url"}, {"state", "stopped"}},
        // Its ended run and its outside copy are both listed; the copy runs.
        {{"id", kWorkerId}, {"name", "worker"}, {"kind", "command"}, {"state", "outside"}},
        {{"id", kStrangeId}, {"name", "odd\x1b[2Jname"}, {"kind", "folder"}, {"state", "stopped"}},
    };
    // Stops on a wrong count, so that the loop below compares entries that exist.
    ASSERT_EQ(imlets.size(), 4);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(imlets.at(i).toObject(), expected[i]);

    const Ran status = runHelper({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(status.exitCode, 0);
    const QJsonObject now = QJsonDocument::fromJson(status.out.toUtf8()).object();
    EXPECT_EQ(now.value(QStringLiteral("appRunning")), QJsonValue(true));
    // The worker's ended run is left out, as status shows what is running now. The other entries
    // must come through with the same keys and values as in the file.
    EXPECT_EQ(now.value(QStringLiteral("runs")).toArray(), (QJsonArray{tallyRun, workerOutside}));

    const Ran table = runHelper({QStringLiteral("list")});
    // The table goes to a terminal, so the raw escape character may not appear in it and is
    // spelled out instead.
    EXPECT_FALSE(table.out.contains(QChar(0x1b)));
    EXPECT_TRUE(table.out.contains(QStringLiteral("odd\\x1B[2Jname")));
    const Ran statusTable = runHelper({QStringLiteral("status")});
    // Columns are as wide as their longest cell and two spaces: "worker" has 6 letters, so STATE
    // begins after 8 characters. The last column gets no trailing spaces.
    EXPECT_EQ(statusTable.out, QStringLiteral("NAME    STATE    PORTS      ADDRESS                 GROUP\n"
                                              "tally   running  3000,3001  http://localhost:3000/  4242\n"
                                              "worker  outside  5000       http://localhost:5000/  600\n"));
}

TEST_F(HelperProgramTest, WithoutTheAppStartAndOpenLaunchIt)
{
    // What becomes of the launch. The first three differ in how far it gets, and just the last one
    // puts a FakeApp on the bus.
    enum class App {
        missing,    // there is no application to launch
        endsAtOnce, // it ends before it takes any command
        silent,     // it stays but never takes commands
        comesUp,    // it joins the bus and answers
    };
    struct Row {
        const char *name;
        QStringList arguments;
        App app;
        int exitCode;
        QString out;
        QString err;
        // The launch log as it should read afterwards; empty means that the helper must not launch
        // anything.
        QString launched;
        // What reaches the app once it is up, and its answer.
        QString received = {};
        CLIOutcome outcome = CLIOutcome::done();
    };
    // A restart without a running app expects this same text: there is no old run to end, so the
    // helper sends a plain start.
    const QString tallyStart = CLICommand{"start", *parseUuid(kTallyId)}.text();
    const QString missingScript =
        QStringLiteral("Imlet could not find /somewhere. Check the launch target in Edit Imlet.");
    // open hands its link to the application as an argument and sends nothing over the bus. It
    // therefore succeeds even if the launched process ends at once, whereas start fails in that
    // case. stop launches nothing, since without the application there is no run of its own to
    // end. The %1 in the last message is filled in with the missing path when the row is checked.
    const Row rows[] = {
        {"start launches the app, then asks it", {"start", "tally", "--no-wait"}, App::comesUp, 0,
         QStringLiteral("Launched Imlet to start tally.\n"), {}, QStringLiteral("[]\n"), tallyStart},
        {"restart without the app is a start", {"restart", "TALLY", "--no-wait"}, App::comesUp, 0,
         QStringLiteral("Launched Imlet to start tally.\n"), {}, QStringLiteral("[]\n"), tallyStart},
        {"the launched app's refusal is said", {"start", "tally", "--timeout", "600"}, App::comesUp, 1, {},
         "imlet: " + missingScript + "\n", QStringLiteral("[]\n"), tallyStart, CLIOutcome::refused(missingScript)},
        // A long wait, so a helper that misses the end waits it out and fails
        // to finish.
        {"a launched app that ends before it answers", {"start", "tally", "--timeout", "600"}, App::endsAtOnce, 1, {},
         QStringLiteral("imlet: Imlet quit before tally could start.\n"), QStringLiteral("[]\n")},
        {"a launched app that never takes commands", {"start", "tally", "--no-wait", "--timeout", "1"}, App::silent,
         1, {}, QStringLiteral("imlet: Imlet didn't report on tally within 1 second.\n"), QStringLiteral("[]\n")},
        {"open launches the app with the open link", {"open", "docs"}, App::endsAtOnce, 0,
         QStringLiteral("Asked Imlet to show docs.\n"), {}, QStringLiteral("[imlet://open/%1]\n").arg(kDocsId)},
        {"stop needs the running app", {"stop", "tally"}, App::endsAtOnce, 1, {},
         QStringLiteral("imlet: Imlet isn't running, so it can't stop tally.\n"), {}},
        {"a missing application", {"open", "tally"}, App::missing, 1, {},
         QStringLiteral("imlet: Imlet's application %1 is missing, so it can't be launched.\n"), {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        QFile::remove(path(QStringLiteral("launched")));
        QFile::remove(m_statusPath);
        // The rows change the fixture's path, so it is kept here and put back at the end of the
        // row. Otherwise a row that wants the short-lived application would get the one used
        // before it.
        const QString realApp = m_appPath;
        if (row.app == App::missing)
            m_appPath = path(QStringLiteral("no-such-app"));
        else if (row.app == App::silent || row.app == App::comesUp)
            m_appPath = m_stayingAppPath;
        FakeApp app(m_statusPath);
        // The outcome is set before the helper starts, because the app may be asked as soon as it
        // has joined.
        app.outcome = row.outcome;
        if (row.app == App::comesUp)
            joinWhenLaunched(app);

        const Ran ran = runHelper(row.arguments);
        EXPECT_EQ(ran.exitCode, row.exitCode);
        EXPECT_EQ(ran.out, row.out);
        EXPECT_EQ(ran.err, row.app == App::missing ? row.err.arg(m_appPath) : row.err);
        if (!row.launched.isEmpty()) {
            // open returns without waiting for the application, so the script may write its line a
            // moment after the helper has ended.
            EXPECT_TRUE(waitUntil([&] { return launched() == row.launched; })) << launched().toStdString();
        } else {
            EXPECT_TRUE(launched().isEmpty());
        }
        // For the app that doesn't join, the list has to be empty.
        EXPECT_EQ(app.received, row.received.isEmpty() ? QStringList() : QStringList{row.received});
        // Ends the polling while the app it refers to still exists.
        m_joiner.reset();
        m_appPath = realApp;
    }
}

TEST_F(HelperProgramTest, StartWaitsForTheLaunchedAppNotForAStaleStatusFile)
{
    // The last launch crashed and left its file, naming tally as running,
    // and its pid has since gone to another process.
    QProcess other;
    // Gives the stale file the pid of a live process, so that a check for a living pid alone would
    // not expose it.
    other.start(QStringLiteral("/bin/sleep"), {QStringLiteral("60")});
    ASSERT_TRUE(other.waitForStarted());
    // The old run has group 1 and the new one 777, so the line the helper prints shows which file
    // it went by.
    writeStatusFile(m_statusPath, other.processId(), {tallyEntry("running", 1, {3000})});

    // The launched app takes a moment to come up; then the run it starts
    // shows in its own file.
    m_appPath = m_stayingAppPath;
    FakeApp app(m_statusPath);
    // The new run appears 300ms after the command. Until then the file holds the empty list
    // written on joining, and the helper must keep waiting through it.
    app.onCommand = [&](const QString &) {
        QTimer::singleShot(300ms, &app, [&app] {
            app.writeStatus({tallyEntry("running", 777, {3000}, QStringLiteral("http://localhost:3000/"))});
        });
    };
    // The stale file stays on disk for at least 300ms after the launch. A helper that judged by it
    // would report tally as running at once, with group 1.
    joinWhenLaunched(app, 300ms);

    const Ran ran = runHelper({QStringLiteral("start"), QStringLiteral("tally")});
    EXPECT_EQ(ran.exitCode, 0) << ran.err.toStdString();
    EXPECT_EQ(ran.out, QStringLiteral("tally: running, http://localhost:3000/, port 3000, process group 777\n"));
    // One launch for the whole wait, although the application takes a while to appear on the bus.
    EXPECT_EQ(launched(), QStringLiteral("[]\n"));
    EXPECT_EQ(app.received, (QStringList{CLICommand{"start", *parseUuid(kTallyId)}.text()}));
    other.kill();
    other.waitForFinished();
}

namespace {

// Builds a run as the application's own type, for writeAppStatus; entry() does the same in plain
// JSON. The id is dereferenced unchecked and so must be well formed.
ImletStatusFile::Run appRun(const QString &id, const QString &name, const QString &state, qint64 group,
                            const QList<qint64> &ports = {}, const std::optional<QString> &url = std::nullopt,
                            const std::optional<qint64> &exitStatus = std::nullopt)
{
    ImletStatusFile::Run run;
    run.id = *parseUuid(id);
    run.name = name;
    run.state = state;
    run.processGroup = group;
    run.ports = ports;
    run.url = url;
    // The group is added as seconds, so different groups also have different start times. Group
    // 4242 is 1:10:42 later than 09:26:53, which gives the 10:37:35 expected below.
    run.startedAt = QDateTime(QDate(2025, 3, 14), QTime(9, 26, 53), Qt::UTC).addSecs(group);
    run.exitStatus = exitStatus;
    // Quotes and spaces in the path have to survive the encoding, the helper's reading and its
    // messages.
    run.log = QStringLiteral("/home/someone/.local/state/Imlet/Logs/%1 \"1\".log").arg(name);
    return run;
}

}

// The same helper against the bytes the application's own writer makes:
// slashes escaped, dates in whole seconds, an outside copy begun in the
// distant past.
TEST_F(HelperProgramTest, TheHelperReadsWhatTheAppWrites)
{
    // A name with a slash and quotes, both of which matter in JSON. One of the rows below also
    // passes it to the helper as a single argument.
    writeRegistry({record(kTallyId, QStringLiteral("tally"), LaunchKind::command),
                   record(kWorkerId, QStringLiteral("worker/2 \"beta\""), LaunchKind::command)});
    // Holds plain slashes and an encoded one. The address must come back exactly as it is, with
    // %2F neither decoded nor encoded a second time.
    const QString token = QStringLiteral("http://localhost:3000/?token=a/b%2F");
    const ImletStatusFile::Run tallyRunning = appRun(kTallyId, QStringLiteral("tally"), QStringLiteral("running"), 4242,
                                                     {3000}, token);
    ImletStatusFile::Run workerOutside = appRun(kWorkerId, QStringLiteral("worker/2 \"beta\""),
                                                QStringLiteral("outside"), 600, {5000},
                                                QStringLiteral("http://localhost:5000/"));
    // Replaces the time derived from the group with the first day of year 1. It tests that a date
    // so far back is written with four digits for the year and read again.
    workerOutside.startedAt = QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC);
    workerOutside.log.clear();
    const ImletStatusFile::Run workerEnded = appRun(kWorkerId, QStringLiteral("worker/2 \"beta\""),
                                                    QStringLiteral("failed"), 555, {}, {}, 137);

    FakeApp app(m_statusPath);
    ASSERT_TRUE(app.join());
    app.writeAppStatus({tallyRunning, workerEnded, workerOutside});

    const Ran status = runHelper({QStringLiteral("status"), QStringLiteral("--json")});
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    const QJsonArray runs = QJsonDocument::fromJson(status.out.toUtf8()).object().value(QStringLiteral("runs")).toArray();
    // Objects are compared by key, so the order of keys doesn't matter, but the order of the runs
    // does. The worker's failed run is missing because status leaves ended runs out, and the unset
    // exit statuses leave no key behind.
    const QJsonArray expected{
        QJsonObject{{"id", kTallyId}, {"name", "tally"}, {"state", "running"}, {"processGroup", 4242},
                    {"ports", QJsonArray{3000}}, {"url", token}, {"startedAt", "2025-03-14T10:37:35Z"},
                    {"log", "/home/someone/.local/state/Imlet/Logs/tally \"1\".log"}},
        QJsonObject{{"id", kWorkerId}, {"name", "worker/2 \"beta\""}, {"state", "outside"}, {"processGroup", 600},
                    {"ports", QJsonArray{5000}}, {"url", "http://localhost:5000/"},
                    {"startedAt", "0001-01-01T00:00:00Z"}, {"log", ""}},
    };
    EXPECT_EQ(runs, expected);
    const Ran listed = runHelper({QStringLiteral("list"), QStringLiteral("--json")});
    ASSERT_EQ(listed.exitCode, 0) << listed.err.toStdString();
    const QJsonArray imlets =
        QJsonDocument::fromJson(listed.out.toUtf8()).object().value(QStringLiteral("imlets")).toArray();
    const QJsonArray listedImlets{
        QJsonObject{{"id", kTallyId}, {"name", "tally"}, {"kind", "command"}, {"state", "running"}},
        // Its failed run and its outside copy are both in the file; the copy runs.
        QJsonObject{{"id", kWorkerId}, {"name", "worker/2 \"beta\""}, {"kind", "command"}, {"state", "outside"}},
    };
    EXPECT_EQ(imlets, listedImlets);

    struct Step {
        // Counted from the arrival of the command, like the delays of the other table.
        std::chrono::milliseconds after;
        QList<ImletStatusFile::Run> runs;
    };
    struct Row {
        const char *name;
        QStringList arguments;
        QList<ImletStatusFile::Run> before;
        QList<Step> answer;
        int exitCode;
        QString out;
        QString err;
    };
    // The stop begins with an ended and an outside entry for the worker and is done when the
    // outside one is gone, 300ms later. It then prints the ended run with its status 137 but exits
    // with 0, because the stop itself worked. In the last row the file shows a failure right after
    // the command, and the helper still succeeds, as --no-wait asks for the app's answer and no
    // more.
    const Row rows[] = {
        {"a restart waits for the new run",
         {"restart", "tally"},
         {tallyRunning},
         {{0ms, {appRun(kTallyId, "tally", "stopping", 4242, {3000})}},
          {300ms, {appRun(kTallyId, "tally", "running", 4343, {3001}, QStringLiteral("http://localhost:3001/"))}}},
         0,
         QStringLiteral("tally: running, http://localhost:3001/, port 3001, process group 4343\n"),
         {}},
        {"a failed start names the log the app keeps",
         {"start", "tally"},
         {appRun(kTallyId, "tally", "failed", 90, {}, {}, 1)},
         {{0ms, {appRun(kTallyId, "tally", "starting", 4242)}},
          {300ms, {appRun(kTallyId, "tally", "failed", 4242, {}, {}, 3)}}},
         1,
         {},
         QStringLiteral("imlet: tally: failed (exit status 3); its log is "
                        "/home/someone/.local/state/Imlet/Logs/tally \"1\".log\n")},
        {"a stop waits until the copy outside has gone too",
         {"stop", "worker/2 \"beta\""},
         {workerEnded, workerOutside},
         {{300ms, {workerEnded}}},
         0,
         QStringLiteral("worker/2 \"beta\": failed (exit status 137)\n"),
         {}},
        {"without waiting the file is not read again",
         {"start", "--no-wait", "tally"},
         {},
         {{0ms, {appRun(kTallyId, "tally", "failed", 4242, {}, {}, 3)}}},
         0,
         QStringLiteral("Asked Imlet to start tally.\n"),
         {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        // One app serves all rows here, so the commands of the row before have to be cleared by
        // hand.
        app.received.clear();
        app.writeAppStatus(row.before);
        // Counts the steps not yet written. The timers hold it by reference and the app outlives
        // the row, so the row may not end before the count is 0.
        qsizetype due = row.answer.size();
        app.onCommand = [&](const QString &) {
            for (const Step &step : row.answer) {
                QTimer::singleShot(step.after, &app, [&app, &step, &due] {
                    app.writeAppStatus(step.runs);
                    // Lowered after the write, so a count of 0 means that the last file is already
                    // in place.
                    --due;
                });
            }
        };
        const Ran ran = runHelper(row.arguments);
        EXPECT_EQ(ran.exitCode, row.exitCode);
        EXPECT_EQ(ran.out, row.out);
        EXPECT_EQ(ran.err, row.err);
        // The steps are set going by the command's arrival, so it is awaited before them.
        EXPECT_TRUE(waitUntil([&] { return !app.received.isEmpty(); }));
        // An answer still due would land in the next row's file.
        EXPECT_TRUE(waitUntil([&] { return due == 0; }));
    }
}

