/*
 * Drives the command bridge over a real session bus: commands leave from a second connection, as
 * signals or method calls, and the tests watch what becomes of them in the RegistryStore or in a
 * handler of their own. FakeUidLookup decides what the bridge learns about a sender and when. The
 * bridge works only while the event loop turns, so effects are awaited with waitUntil(), and a
 * test that expects nothing to happen first waits for a sign that the command was looked at. The
 * last fixture runs the real helper as a child process while the test process plays the
 * application.
 */
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "CLIBridge.h"
#include "CLICommand.h"
#include "CLIOutcome.h"
#include "ManagedRun.h"
#include "PortScanner.h"
#include "ProcessSignals.h"
#include "StopTarget.h"
#include "support/RecordingOpener.h"
#include "support/FreePort.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPointer>
#include <QProcess>
#include <QTcpServer>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <csignal>
#include <optional>
#include <unistd.h>
#include <utility>

using namespace std::chrono_literals;

// Found by argument lookup, so a failed expectation shows the outcome.
void PrintTo(const CLIOutcome &outcome, std::ostream *os)
{
    *os << (outcome.carriedOut ? "carried out" : "refused: ") << outcome.reason.toStdString();
}

namespace {

// Signal 0 delivers nothing and only tests for existence, and the negative number addresses the
// whole group. Only ESRCH means that no member is left, since EPERM would mean that a process is
// still there. A process that has died but has not been reaped still counts, so callers wait for
// this to become true.
bool groupGone(pid_t group)
{
    return ::kill(-group, 0) != 0 && errno == ESRCH;
}

// ---------------------------------------------------------------- the bus

// Plays the bus daemon's answer about a sender: the uid a test sets, given at
// once, or held until the test releases it, as a slow daemon would.
class FakeUidLookup : public SenderUidLookup
{
public:
    // An empty uid plays a bus that cannot say who the sender is.
    explicit FakeUidLookup(std::optional<uint> uid, bool holds = false)
        : m_uid(uid)
        , m_holds(holds)
    {
    }

    // The name is recorded before any answer, so a test can wait on `asked` to learn that the
    // check has begun. Unless the fake holds, the answer runs inside this call, before it returns.
    void lookUp(const QString &busName, QObject *context, Answer answer) override
    {
        asked.append(busName);
        if (m_holds)
            m_held.append({context, std::move(answer)});
        else
            answer(m_uid);
    }

    // Answers the question asked `index`-th, as the bus would answer it.
    void release(qsizetype index)
    {
        // Entries stay in the list after their release, so an index keeps matching the position in
        // `asked`. It has to belong to a question already held.
        Held &held = m_held[index];
        // The answer is taken out before it is called, so releasing the same index twice answers
        // once. If the context object has been destroyed meanwhile, the answer is dropped.
        if (held.context && held.answer)
            std::exchange(held.answer, {})(m_uid);
    }

    QStringList asked;

private:
    // The QPointer turns null when the context is destroyed, which lets release() notice that
    // nobody is left to be answered.
    struct Held {
        QPointer<QObject> context;
        Answer answer;
    };
    std::optional<uint> m_uid;
    bool m_holds;
    QList<Held> m_held;
};

// Each test has its own sending connection, and at most one store at a time. The processes started
// by hand are kept here too, so that TearDown() ends whatever a failed test left running.
class CLIBridgeTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // A connection of its own, as the helper's would be.
        m_sender = std::make_unique<QDBusConnection>(
            QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("cli-sender")));
        ASSERT_TRUE(m_sender->isConnected());
    }

    void TearDown() override
    {
        // The runs are ended while the store that manages them still exists. A test that never
        // made a store skips this.
        if (m_store) {
            m_store->terminateAllRuns();
            m_store.reset();
        }
        for (QProcess *process : m_processes) {
            // startByHand() makes each process the leader of its own session, so its pid is also
            // its group id and the negative pid reaches its children as well. Waiting afterwards
            // lets QProcess collect the dead child before it is deleted.
            if (process->state() != QProcess::NotRunning) {
                ::kill(-pid_t(process->processId()), SIGKILL);
                process->waitForFinished(5000);
            }
            delete process;
        }
        // The connection closes only when the last QDBusConnection object for it is gone, so this
        // one is dropped before the name is given up.
        m_sender.reset();
        QDBusConnection::disconnectFromBus(QStringLiteral("cli-sender"));
        Sandbox::TearDown();
    }

    // The registry is written first because the store loads it as it starts. The fixture owns the
    // store, so the reference holds until TearDown() or the next call.
    RegistryStore &storeWith(const QList<ProjectRecord> &records)
    {
        writeRegistry(records);
        m_store = startedStore(registryPath());
        return *m_store;
    }

    // The signal names no destination, so the bus passes it to whoever listens for it. A
    // successful send means only that the message was queued, not that the bridge has seen it.
    void send(const QVariantList &arguments)
    {
        QDBusMessage signal = QDBusMessage::createSignal(CLICommand::kPath, CLICommand::kInterface, CLICommand::kMember);
        signal.setArguments(arguments);
        ASSERT_TRUE(m_sender->send(signal));
    }

    void send(const QString &text) { send(QVariantList{text}); }

    // Calls the bridge's method as the helper does; the answer comes while
    // the event loop turns.
    QDBusPendingCall call(const QVariantList &arguments)
    {
        // The call goes to the unique name of this process's own connection, where the bridge
        // lives, so no well-known name has to be owned.
        QDBusMessage message = QDBusMessage::createMethodCall(QDBusConnection::sessionBus().baseService(),
                                                              CLICommand::kPath, CLICommand::kInterface,
                                                              CLICommand::kMember);
        message.setArguments(arguments);
        // Two minutes is longer than the 60 seconds answerTo() waits, so a silent bridge fails
        // there and does not show up as a timeout reply.
        return m_sender->asyncCall(message, 120000);
    }

    // The bridge runs in this same thread, so blocking on the reply would keep it from ever being
    // sent. waitUntil() lets the event loop turn instead.
    QDBusMessage answerTo(const QDBusPendingCall &pending)
    {
        EXPECT_TRUE(waitUntil([&] { return pending.isFinished(); }, 60s)) << "the bridge did not answer";
        return pending.reply();
    }

    // A sender that is gone by the time its signal is looked at, as the
    // helper was when it sent a signal and exited at once.
    void sendAndLeave(const QString &text)
    {
        // A name of its own keeps this connection apart from m_sender, which has to stay on the
        // bus.
        const QString connection = QStringLiteral("cli-leaver");
        QString unique;
        {
            QDBusConnection leaver = QDBusConnection::connectToBus(QDBusConnection::SessionBus, connection);
            ASSERT_TRUE(leaver.isConnected());
            // Kept for later, because the unique name is what the daemon is asked about once the
            // connection has closed.
            unique = leaver.baseService();
            QDBusMessage signal = QDBusMessage::createSignal(CLICommand::kPath, CLICommand::kInterface,
                                                             CLICommand::kMember);
            signal << text;
            ASSERT_TRUE(leaver.send(signal));
            // The daemon takes one connection's messages in order: once it
            // has answered this, the signal has gone out.
            leaver.call(daemonCall(QStringLiteral("GetId")), QDBus::Block);
        }
        // `leaver` went out of scope with the block above, so nothing refers to the connection any
        // more and it really closes here.
        QDBusConnection::disconnectFromBus(connection);
        // The event loop does not turn meanwhile, so the signal waits unread
        // until the daemon has seen its sender go.
        QDBusMessage owned = daemonCall(QStringLiteral("NameHasOwner"));
        owned << unique;
        QDeadlineTimer limit(20s);
        // The answer is true for as long as the sender is still on the bus. The limit keeps a
        // connection that never closes from hanging the test.
        while (QDBusConnection::sessionBus().call(owned, QDBus::Block).arguments().value(0).toBool()) {
            ASSERT_FALSE(limit.hasExpired()) << "the sender did not leave the bus";
            QThread::msleep(5);
        }
    }

    static QDBusMessage daemonCall(const QString &member)
    {
        return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"),
                                              QStringLiteral("/org/freedesktop/DBus"),
                                              QStringLiteral("org.freedesktop.DBus"), member);
    }

    // A start script as Imlet writes them.
    ProjectRecord bashImlet(const QString &name, const QByteArray &body)
    {
        ProjectRecord record = commandImlet(name, body);
        // The script that commandImlet() made is overwritten in place, so the record's launch
        // target stays right and the file keeps its mode.
        QFile script(record.launch.target);
        EXPECT_TRUE(script.open(QIODevice::WriteOnly | QIODevice::Truncate));
        script.write("#!/bin/bash\n" + body);
        return record;
    }

    // For targets that are handed to the opener and not run, so such a record never gets a managed
    // run of its own. Its project folder is the shared `projects` folder.
    ProjectRecord openedImlet(const QString &name, LaunchKind kind, const QString &target)
    {
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path("projects"),
                             LaunchAction{kind, target}, std::nullopt, std::nullopt, false, timestampNow(),
                             timestampNow());
    }

    // The store has no run for an imlet that was never started, and it keeps the run object after
    // the process has ended. Both cases count as not running.
    bool runs(const QUuid &id) const
    {
        const ManagedRun *run = m_store->run(id);
        return run && run->isRunning();
    }

    // A process of its own session, as if started by hand in a terminal.
    QProcess *startByHand(const QString &program, const QStringList &arguments, const QString &folder)
    {
        auto *process = new QProcess;
        // Listed before it starts, so that TearDown() cleans up even if a later check ends the
        // test.
        m_processes.append(process);
        process->setProgram(program);
        process->setArguments(arguments);
        process->setWorkingDirectory(folder);
        process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        // Runs in the child before the program is executed. The new session gives the process a
        // group of its own, which TearDown() relies on when it kills by group, and which keeps it
        // apart from the test's own group.
        process->setChildProcessModifier([] { ::setsid(); });
        process->start();
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    std::unique_ptr<QDBusConnection> m_sender;
    std::unique_ptr<RegistryStore> m_store;
    QList<QProcess *> m_processes;
    RecordingOpener m_opener;
};

TEST_F(CLIBridgeTest, ASignalOnTheSessionBusStartsTheImlet)
{
    const ProjectRecord record = commandImlet("web", "touch \"$HOME/started\"\nexec sleep 60\n");
    RegistryStore &store = storeWith({record});
    startCLIBridge(store);
    // The status file is there as soon as the bridge is started, before any imlet runs.
    EXPECT_TRUE(QFileInfo::exists(store.statusFilePath()));

    send(CLICommand{"start", record.id}.text());
    ASSERT_TRUE(waitUntil([&] { return runs(record.id); }));
    EXPECT_TRUE(waitUntil([&] { return QFileInfo::exists(path("started")); }));

    // The same command again finds the imlet running and starts no second run.
    ManagedRun *first = store.run(record.id);
    send(CLICommand{"start", record.id}.text());
    // Sent right behind the second start on the same connection, so once this stop has taken
    // effect the start before it has been dealt with too.
    send(CLICommand{"stop", record.id}.text());
    // Read before the event loop turns again, so the stop has not been acted on yet and the run
    // still has its group.
    const pid_t group = first->processGroup();
    ASSERT_TRUE(waitUntil([&] { return !runs(record.id); }));
    // The same object is still there, so the repeated start did not replace it with another run.
    EXPECT_EQ(store.run(record.id), first);
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
}

TEST_F(CLIBridgeTest, MalformedCommandsChangeNothing)
{
    // All the broken commands that carry a real id name `target`, and only the final good one
    // names `marker`, so any run of `target` betrays a broken command that was accepted.
    const ProjectRecord target = commandImlet("target", "exec sleep 60\n");
    const ProjectRecord marker = commandImlet("marker", "exec sleep 60\n");
    RegistryStore &store = storeWith({target, marker});
    startCLIBridge(store);
    const QString id = uuidText(target.id);

    struct Row {
        const char *what;
        QVariantList arguments;
    };
    const Row rows[] = {
        {"two spaces", {"start  " + id}},
        {"a trailing space", {"start " + id + " "}},
        {"a capitalised word", {"Start " + id}},
        {"a word in capitals", {"START " + id}},
        {"an unknown word", {"launch " + id}},
        {"the id of no imlet", {"start " + uuidText(QUuid::createUuid())}},
        {"no text argument", {42}},
        {"two arguments", {"start " + id, "again"}},
        {"no argument at all", {}},
    };
    for (const Row &row : rows)
        send(row.arguments);
    // One sender's signals arrive in order: once the last one has acted, so
    // have all before it. Its lower-case id is accepted.
    send("start " + uuidText(marker.id).toLower());
    ASSERT_TRUE(waitUntil([&] { return runs(marker.id); }));

    EXPECT_FALSE(store.run(target.id));
    EXPECT_TRUE(store.errorMessage().isEmpty()) << store.errorMessage().toStdString();
    EXPECT_TRUE(store.notice().isEmpty());
    EXPECT_TRUE(m_opener.opened.isEmpty());
}

TEST_F(CLIBridgeTest, ASenderOfAnotherUserIsNotHeard)
{
    const ProjectRecord record = commandImlet("web", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    startCLIBridge(store);
    // The bridge is a child object of the store, which is how a test can reach it.
    auto *bridge = store.findChild<CLIBridge *>();
    ASSERT_TRUE(bridge);
    ASSERT_TRUE(bridge->isListening());

    // Any uid but the user's own will do, and adding one is sure to give a different number.
    auto stranger = std::make_unique<FakeUidLookup>(::getuid() + 1);
    // The bridge takes over the lookup, so this pointer must not be used once another lookup has
    // been set.
    const FakeUidLookup *asked = stranger.get();
    bridge->setSenderUidLookup(std::move(stranger));
    send(CLICommand{"start", record.id}.text());
    // The fake answers within the question itself, so by the time the question is seen here the
    // bridge has its answer too, and the missing run below means something.
    ASSERT_TRUE(waitUntil([&] { return !asked->asked.isEmpty(); }));
    EXPECT_EQ(asked->asked.first(), m_sender->baseService()) << "the uid asked for is the sender's";
    EXPECT_FALSE(store.run(record.id));

    // The same command from the user's own uid is carried out.
    bridge->setSenderUidLookup(std::make_unique<FakeUidLookup>(::getuid()));
    send(CLICommand{"start", record.id}.text());
    EXPECT_TRUE(waitUntil([&] { return runs(record.id); }));
}

TEST_F(CLIBridgeTest, ASignalWhoseSenderHasLeftIsDropped)
{
    const ProjectRecord left = bashImlet("left", "touch \"$HOME/left-started\"\nexec sleep 60\n");
    const ProjectRecord stayed = bashImlet("stayed", "exec sleep 60\n");
    RegistryStore &store = storeWith({left, stayed});
    startCLIBridge(store);

    sendAndLeave(CLICommand{"start", left.id}.text());
    // Commands are taken in the order they came: once the later one of a
    // sender that stays has run, the earlier one has been decided.
    send(CLICommand{"start", stayed.id}.text());
    ASSERT_TRUE(waitUntil([&] { return runs(stayed.id); }));
    EXPECT_FALSE(store.run(left.id)) << "a sender that cannot be checked was heard";
    EXPECT_FALSE(QFileInfo::exists(path("left-started")));
}

// The helper's method call is answered once the command is carried out or
// refused, with the reason the window is given.
TEST_F(CLIBridgeTest, AMethodCallIsAnsweredWithWhatBecameOfTheCommand)
{
    const ProjectRecord web = bashImlet("web", "exec sleep 60\n");
    const QString notesFile = writeFile("projects/notes.md", "# notes\n");
    const ProjectRecord notes = openedImlet("notes", LaunchKind::file, notesFile);
    // Stored as a web target, but with a scheme that the store does not open.
    const ProjectRecord ftp = openedImlet("ftp", LaunchKind::url, "ftp://example.com/notes");
    ProjectRecord missing = bashImlet("missing", "exec sleep 60\n");
    // Changed after the script was written, so the record points to a file that never existed
    // while its project folder does exist.
    missing.launch.target = path("projects/missing/Gone.command");
    const int heldPort = freeLoopbackPort();
    ProjectRecord held = bashImlet("held", "exec sleep 60\n");
    held.preferredPort = heldPort;
    RegistryStore &store = storeWith({web, notes, ftp, missing, held});
    startCLIBridge(store);

    startByHand("python3", {"-m", "http.server", QString::number(heldPort), "--bind", "127.0.0.1"}, home());
    // A started process is not yet a listening one. Without this wait the port could still be free
    // when `held` is started.
    ASSERT_TRUE(waitUntil([&] { return PortScanner::holder(heldPort).has_value(); }));
    // The expected refusal below quotes this name and pid, so they are taken from the same scanner
    // and not guessed.
    const PortScanner::Holder holder = *PortScanner::holder(heldPort);
    const QString unknownId = uuidText(QUuid::createUuid());

    struct Row {
        const char *what;
        QVariantList arguments;
        std::optional<CLIOutcome> outcome; // none: a D-Bus error
        QDBusError::ErrorType error = QDBusError::NoError;
    };
    // The rows run in order against one store: `web` is started, started again and then stopped.
    // The later rows that name `web` again have to be refused, or the check after the loop would
    // find it running.
    const Row rows[] = {
        {"a start that runs", {CLICommand{"start", web.id}.text()}, CLIOutcome::done()},
        {"a start of what runs already", {CLICommand{"start", web.id}.text()}, CLIOutcome::done()},
        {"a stop", {CLICommand{"stop", web.id}.text()}, CLIOutcome::done()},
        {"a file that opens", {CLICommand{"start", notes.id}.text()}, CLIOutcome::done()},
        {"a port another program holds", {CLICommand{"start", held.id}.text()},
         CLIOutcome::refused(QStringLiteral("Port %1 is in use by %2 (PID %3), so held wasn't started. Quit that "
                                            "program or start held on another port.")
                                 .arg(heldPort)
                                 .arg(holder.name)
                                 .arg(holder.pid))},
        {"a start script that is gone", {CLICommand{"start", missing.id}.text()},
         CLIOutcome::refused("Imlet could not find " + missing.launch.target
                             + ". Check the launch target in Edit Imlet.")},
        {"an address that is no web address", {CLICommand{"start", ftp.id}.text()},
         CLIOutcome::refused("Imlet could not open ftp://example.com/notes. Check the launch target in Edit Imlet.")},
        {"the id of no imlet", {"start " + unknownId}, CLIOutcome::refused("No imlet has the id " + unknownId + ".")},
        {"an unknown word", {CLICommand{"launch", web.id}.text()},
         CLIOutcome::refused("Imlet doesn't know the command \"launch\".")},
        {"two spaces", {"start  " + uuidText(web.id)}, std::nullopt, QDBusError::InvalidArgs},
        {"no text argument", {42}, std::nullopt, QDBusError::InvalidArgs},
        {"two arguments", {CLICommand{"start", web.id}.text(), "again"}, std::nullopt, QDBusError::InvalidArgs},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // Cleared for each row, so that a message left by the row before cannot satisfy the check
        // at the end.
        store.setErrorMessage(QString());
        const QDBusMessage reply = answerTo(call(row.arguments));
        // A message the bridge cannot read as a command gets a D-Bus error. A command it
        // understands but does not carry out gets a normal reply with a reason.
        if (!row.outcome) {
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QDBusError::errorString(row.error));
            continue;
        }
        ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage) << reply.errorMessage().toStdString();
        const std::optional<CLIOutcome> outcome = CLIOutcome::fromReplyArguments(reply.arguments());
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->carriedOut, row.outcome->carriedOut);
        EXPECT_EQ(outcome->reason.toStdString(), row.outcome->reason.toStdString());
        // The window is told the same.
        if (!outcome->carriedOut && outcome->reason.startsWith("Imlet could not")) {
            // Only refusals with this opening are compared, because a held port shows up as a
            // conflict instead, which is checked after the loop.
            EXPECT_EQ(store.errorMessage(), outcome->reason);
        }
    }

    // The stop is answered before the process has ended, so its end has to be awaited.
    EXPECT_TRUE(waitUntil([&] { return !runs(web.id); })) << "the stop was answered but not carried out";
    // Exactly one entry, so the ftp address never reached the opener.
    EXPECT_EQ(m_opener.opened, QList<QUrl>{QUrl::fromLocalFile(notesFile)});
    ASSERT_TRUE(store.portConflict());
    EXPECT_EQ(store.portConflict()->project.id, held.id) << "the window shows the conflict as before";
    EXPECT_FALSE(store.run(held.id));
    EXPECT_FALSE(store.run(missing.id));
}

TEST_F(CLIBridgeTest, ACallOfAnotherUserIsDeniedAndChangesNothing)
{
    const ProjectRecord web = bashImlet("web", "exec sleep 60\n");
    const ProjectRecord notes = openedImlet("notes", LaunchKind::file, writeFile("projects/notes.md", "# notes\n"));
    RegistryStore &store = storeWith({web, notes});
    auto *bridge = startCLIBridge(store);

    struct Row {
        const char *what;
        std::optional<uint> uid;
    };
    const Row rows[] = {
        {"a sender of another user", uint(::getuid()) + 1},
        {"a sender the bus cannot name", std::nullopt},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        auto lookup = std::make_unique<FakeUidLookup>(row.uid);
        const FakeUidLookup *asked = lookup.get();
        bridge->setSenderUidLookup(std::move(lookup));
        // The two records cover both kinds of effect, a process that starts and a file that opens.
        for (const ProjectRecord &record : {web, notes}) {
            const QDBusMessage reply = answerTo(call({CLICommand{"start", record.id}.text()}));
            EXPECT_EQ(reply.type(), QDBusMessage::ErrorMessage);
            EXPECT_EQ(reply.errorName(), QDBusError::errorString(QDBusError::AccessDenied));
        }
        // Each row has a fresh fake, and two calls make two questions: the bridge asks for every
        // message and does not remember an earlier answer about the same sender.
        EXPECT_EQ(asked->asked, QStringList(2, m_sender->baseService()));
    }
    EXPECT_FALSE(store.run(web.id));
    EXPECT_TRUE(m_opener.opened.isEmpty());
    EXPECT_TRUE(store.errorMessage().isEmpty());
    EXPECT_EQ(store.projects().first().lastOpenedAt, std::nullopt) << "nothing was even recorded as opened";
}

// The bus daemon may be slow to say who a sender is; the application goes on
// meanwhile and the caller simply waits for its answer.
TEST_F(CLIBridgeTest, ALateUidAnswerHoldsUpNothingButTheCommand)
{
    // Declared before the bridge, because the handler writes to it by reference and so it has to
    // outlive the bridge.
    QStringList handled;
    auto lookup = std::make_unique<FakeUidLookup>(::getuid(), true);
    // Ownership moves to the bridge, and this pointer is kept to release the answer later. It is
    // good only while the bridge lives.
    FakeUidLookup *daemon = lookup.get();
    // This bridge has no store behind it. The handler only notes what it is given, so the test
    // sees exactly when a command is let through.
    CLIBridge bridge(QDBusConnection::sessionBus(), std::move(lookup), [&](const CLICommand &command) {
        handled << command.text();
        return CLIOutcome::done();
    });
    ASSERT_TRUE(bridge.isServing());
    const QString command = CLICommand{"start", QUuid::createUuid()}.text();

    const QDBusPendingCall pending = call({command});
    ASSERT_TRUE(waitUntil([&] { return !daemon->asked.isEmpty(); }));
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(10);
    // Five ticks at 10 ms can only arrive if the event loop keeps turning while the question is
    // open.
    EXPECT_TRUE(waitUntil([&] { return ticks >= 5; })) << "a timer stalled while the uid was asked";
    EXPECT_FALSE(pending.isFinished()) << "answered before the sender was known";
    EXPECT_TRUE(handled.isEmpty());

    daemon->release(0);
    const QDBusMessage reply = answerTo(pending);
    ASSERT_EQ(reply.type(), QDBusMessage::ReplyMessage);
    EXPECT_EQ(CLIOutcome::fromReplyArguments(reply.arguments()), CLIOutcome::done());
    EXPECT_EQ(handled, QStringList{command});
}

TEST_F(CLIBridgeTest, CommandsAreCarriedOutInTheOrderTheyArrived)
{
    QStringList handled;
    auto lookup = std::make_unique<FakeUidLookup>(::getuid(), true);
    // Kept to answer the three questions in an order of the test's choosing.
    FakeUidLookup *daemon = lookup.get();
    CLIBridge bridge(QDBusConnection::sessionBus(), std::move(lookup), [&](const CLICommand &command) {
        handled << command.text();
        return CLIOutcome::done();
    });
    const QUuid id = QUuid::createUuid();
    const QStringList sent{CLICommand{"start", id}.text(), CLICommand{"stop", id}.text(),
                           CLICommand{"restart", id}.text()};

    // A signal and a method call sent back to back can reach the bridge in
    // either order, and what counts is the order they arrived in: each is
    // sent once the one before has arrived.
    send(sent.at(0));
    // The size of `asked` shows how many messages have arrived, as the bridge asks about each
    // sender on arrival without waiting for earlier answers.
    ASSERT_TRUE(waitUntil([&] { return daemon->asked.size() == 1; }));
    const QDBusPendingCall stop = call({sent.at(1)});
    ASSERT_TRUE(waitUntil([&] { return daemon->asked.size() == 2; }));
    send(sent.at(2));
    ASSERT_TRUE(waitUntil([&] { return daemon->asked.size() == 3; }));

    // The later senders are known first; they still wait for the first.
    daemon->release(2);
    // Questions 2 and 1 now have their answers and only question 0 is open, so restart and stop
    // could run if each command waited for nothing but its own sender.
    daemon->release(1);
    // Gives a command that was let through too early the chance to run, so that the empty list
    // below proves something.
    QCoreApplication::processEvents();
    EXPECT_TRUE(handled.isEmpty()) << handled.join(", ").toStdString();
    // The first answer frees all three: start runs, then the stop and the restart that were
    // waiting behind it.
    daemon->release(0);
    ASSERT_TRUE(waitUntil([&] { return handled.size() == 3; }));
    EXPECT_EQ(handled, sent);
    // Of the three only the stop was a method call, so it alone has a reply to wait for.
    EXPECT_EQ(answerTo(stop).type(), QDBusMessage::ReplyMessage);
}

// Calls the store's command handler directly, with no bridge or bus message in between. The
// managed run and the copy started by hand exist side by side at first, and each stop takes away
// one of them.
TEST_F(CLIBridgeTest, StopEndsTheManagedRunBeforeAnyOutsideCopy)
{
    const ProjectRecord record = commandImlet("web", "exec sleep 60\n");
    RegistryStore &store = storeWith({record});
    store.open(record, false);
    ManagedRun *run = store.run(record.id);
    ASSERT_TRUE(run);

    QProcess *copy = startByHand("sleep", {"60"}, record.projectPath);
    // The copy leads its own session, so this one number is both its pid and its group id.
    const pid_t copyPid = pid_t(copy->processId());
    // Nobody listens on the port, so once the copy has gone its stop is done.
    store.setOutsideRuns({{record.id, OutsideRun{copyPid, copyPid, freeLoopbackPort(), "sleep", std::nullopt}}});

    // The outcome comes back at once, while the process may still be ending, which is why the next
    // line waits.
    EXPECT_EQ(store.handleCLICommand("stop", record.id), CLIOutcome::done());
    ASSERT_TRUE(waitUntil([&] { return !run->isRunning(); }));
    // The copy is still recorded as well as alive, so the next stop can find it.
    EXPECT_TRUE(ProcessSignals::processExists(copyPid)) << "the copy outside is left alone";
    EXPECT_TRUE(store.outsideRuns().contains(record.id));

    // With no managed run left, the copy outside is the one to stop, and
    // nothing is started after it.
    store.handleCLICommand("stop", record.id);
    // QProcess notices the end of its child while the event loop turns, so the state is polled and
    // not read once.
    ASSERT_TRUE(waitUntil([&] { return copy->state() == QProcess::NotRunning; }));
    // The process ends first and its entry goes later, so this is a second wait. The notice is
    // read only after both.
    ASSERT_TRUE(waitUntil([&] { return !store.outsideRuns().contains(record.id); }));
    EXPECT_EQ(store.notice(), "Stopped web");
    EXPECT_FALSE(runs(record.id));

    // Neither a run nor a copy: nothing to do.
    store.handleCLICommand("stop", record.id);
    EXPECT_FALSE(runs(record.id));
    EXPECT_TRUE(store.errorMessage().isEmpty());

    // A restart of a stopped imlet opens it.
    EXPECT_EQ(store.handleCLICommand("restart", record.id), CLIOutcome::done());
    // No wait is needed, because the run has started by the time the handler returns.
    EXPECT_TRUE(runs(record.id));
}

// ---------------------------------------------------------------- with the helper

// The real helper against the real store: the test process plays the app,
// owning the application's bus name as the running app does.
class HelperRoundTripTest : public CLIBridgeTest
{
protected:
    // The helper looks for the application by its bus name, so the test process has to own that
    // name before any helper runs.
    void SetUp() override
    {
        CLIBridgeTest::SetUp();
        m_helper = QStringLiteral(IMLET_BUILD_BIN_DIR "/../libexec/imlet/imlet");
        // A skip here leaves out the test body, but TearDown() still runs. It then gives up a name
        // that was never taken, which does no harm.
        if (!QFileInfo(m_helper).isExecutable())
            GTEST_SKIP() << "the helper is not built";
        // Fails if something else on the session bus already owns the name, as the helper would
        // then talk to that process and not to this one.
        ASSERT_TRUE(QDBusConnection::sessionBus().registerService(CLICommand::kBusName));
    }

    void TearDown() override
    {
        // The session bus connection outlives the test, so the name has to be given up by hand,
        // and before the store that answers for it goes away.
        QDBusConnection::sessionBus().unregisterService(CLICommand::kBusName);
        CLIBridgeTest::TearDown();
    }

    // The exit code starts at -1, so a result that was never filled in cannot pass for success.
    struct Result {
        int exitCode = -1;
        QByteArray out;
        QByteArray err;
    };

    // Runs the helper while the event loop goes on, so the app side answers.
    Result helper(const QStringList &arguments)
    {
        QProcess process;
        process.setProgram(m_helper);
        process.setArguments(arguments);
        process.start();
        EXPECT_TRUE(process.waitForStarted());
        EXPECT_TRUE(waitUntil([&] { return process.state() == QProcess::NotRunning; }, 60s));
        return {process.exitCode(), process.readAllStandardOutput(), process.readAllStandardError()};
    }

    // A file that is missing or does not parse gives an empty array, so the size checks in the
    // test fail and nothing crashes.
    QJsonArray statusRuns() const
    {
        return QJsonDocument::fromJson(readFile(m_store->statusFilePath())).object().value("runs").toArray();
    }

    QString m_helper;
};

TEST_F(HelperRoundTripTest, TheHelperStartsStopsAndReportsWhatTheAppRuns)
{
    const int port = freeLoopbackPort();
    ProjectRecord record = commandImlet("Tally", "exec python3 -m http.server \"$PORT\" --bind 127.0.0.1\n");
    // The script reads $PORT, and the free port chosen above is the one it is expected to get.
    record.preferredPort = port;
    RegistryStore &store = storeWith({record});
    startCLIBridge(store);

    // The imlet is called `Tally`, so the helper has to find it without regard to case.
    const Result started = helper({"start", "tally"});
    ASSERT_EQ(started.exitCode, 0) << started.err.toStdString();
    ManagedRun *run = store.run(record.id);
    ASSERT_TRUE(run);
    // Read without waiting: when the helper returns from a start, the status file already has to
    // show the run with its port and address.
    QJsonArray runs = statusRuns();
    ASSERT_EQ(runs.size(), 1);
    const QJsonObject entry = runs.first().toObject();
    EXPECT_EQ(entry.value("state").toString(), "running");
    EXPECT_EQ(entry.value("ports").toArray(), QJsonArray{port});
    EXPECT_TRUE(entry.value("url").toString().contains(QString::number(port)));

    const Result status = helper({"status", "--json"});
    ASSERT_EQ(status.exitCode, 0) << status.err.toStdString();
    const QJsonDocument reported = QJsonDocument::fromJson(status.out);
    ASSERT_TRUE(reported.isObject()) << status.out.toStdString();
    const QJsonArray listed = reported.object().value("runs").toArray();
    ASSERT_EQ(listed.size(), 1) << status.out.toStdString();
    const QJsonObject shown = listed.first().toObject();
    // The helper's own report has to agree with the status file field by field. The test runs
    // through the keys, so a failure names the one that differs.
    for (const char *key : {"id", "name", "state", "processGroup", "ports", "url"})
        EXPECT_EQ(shown.value(key), entry.value(key)) << key << ": " << status.out.toStdString();

    // Taken before the stop, while the run is known to be alive.
    const pid_t group = run->processGroup();
    // Addressed by id this time, so both ways of naming an imlet are covered.
    const Result stopped = helper({"stop", uuidText(record.id)});
    ASSERT_EQ(stopped.exitCode, 0) << stopped.err.toStdString();
    EXPECT_TRUE(waitUntil([&] { return groupGone(group); }));
    runs = statusRuns();
    // A stopped run keeps its entry and only its state changes, so the list still has one element.
    ASSERT_EQ(runs.size(), 1);
    EXPECT_EQ(runs.first().toObject().value("state").toString(), "stopped");
}

}
