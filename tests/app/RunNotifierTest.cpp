/*
 * Runs the notifier against a fake notification server and checks what is posted, what a click
 * does and what replaces what. A failing script started through the store, or a direct notify
 * call, leads to a call that the server records; a click sent by the server comes back as signals
 * of the store, the notifier or the command bus, which spies watch. This is asynchronous, so tests
 * wait for counts to grow. To show that something did not happen, they send one more thing that is
 * sure to arrive and look at what came before it.
 */
#include "CommandBus.h"
#include "RegistryCodec.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "UuidText.h"
#include "PhoneDevice.h"
#include "Defaults.h"
#include "NotificationService.h"
#include "ManagedRun.h"
#include "RunNotifier.h"
#include "support/FakeNotificationServer.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDBusArgument>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusVirtualObject>
#include <QDir>
#include <QGuiApplication>
#include <QMutex>
#include <QMutexLocker>
#include <QSignalSpy>
#include <QWindow>

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace {

// The summaries take the kind of device from these strings: after a name it stands in brackets, as
// in "Ada (iPhone)", and without a name it stands alone, as in "An iPhone".
const QString iPhoneAgent = QStringLiteral(
    "Mozilla/5.0 (iPhone; CPU iPhone OS 17_4_1 like Mac OS X) AppleWebKit/605.1.15 Version/17.4 Mobile Safari/604.1");
const QString iPadAgent =
    QStringLiteral("Mozilla/5.0 (iPad; CPU OS 17_4 like Mac OS X) AppleWebKit/605.1.15 Version/17.4 Safari/604.1");

// Two questions with the same id and the same imlet stand for one phone asking again, so the
// second replaces the first.
PhoneDevice phone(const QString &id, const std::optional<QString> &name, const QString &userAgent)
{
    PhoneDevice device;
    device.id = id;
    device.name = name;
    device.userAgent = userAgent;
    device.returnPath = QStringLiteral("/");
    return device;
}


class RunNotifierTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The server has to be on the bus before a notifier posts, or the first call would find
        // nobody there; one test takes it away on purpose.
        server = std::make_unique<FakeNotificationServer>();
        ASSERT_TRUE(server->registered());
    }

    std::unique_ptr<RegistryStore> storeWith(const QList<ProjectRecord> &records)
    {
        // The tests declare the store before the notifier attached to it, so the notifier is
        // destroyed first.
        writeRegistry(records);
        return startedStore(registryPath());
    }

    // Runs the imlet through the store until its run has failed.
    ManagedRun *failedRun(RegistryStore &store, const ProjectRecord &record)
    {
        store.open(record, false);
        // The store may have no run for the record yet, so that is checked before asking whether
        // it failed. A timeout gives null, which the callers assert against before they use the
        // run.
        if (!waitUntil([&] { return store.run(record.id) && store.run(record.id)->failed(); }))
            return nullptr;
        return store.run(record.id);
    }

    // A phone question is always posted; once it has arrived, everything
    // posted before it has arrived too, or never will.
    void postMarker(RunNotifier &notifier, const ProjectRecord &record)
    {
        const qsizetype before = server->calls().size();
        // A new id for each marker keeps it from replacing an earlier one, and the missing name
        // gives it the opening words that summariesSince filters out.
        notifier.notifyPhoneAsk(record, phone(QStringLiteral("marker-%1").arg(++markers), std::nullopt, iPhoneAgent));
        // The count must have grown as well, or the marker of the row before would satisfy the
        // second condition.
        ASSERT_TRUE(waitUntil([&] {
            const QList<FakeNotificationServer::Call> calls = server->calls();
            return calls.size() > before && calls.last().summary.startsWith("An iPhone wants to open");
        }));
    }

    // `start` is the number of calls taken before posting. A question from another nameless phone
    // of this kind would be left out too, so the tests that use this post none.
    QStringList summariesSince(qsizetype start) const
    {
        QStringList summaries;
        const QList<FakeNotificationServer::Call> calls = server->calls();
        for (qsizetype i = start; i < calls.size(); ++i) {
            if (!calls[i].summary.startsWith("An iPhone wants to open"))
                summaries << calls[i].summary;
        }
        return summaries;
    }

    std::unique_ptr<FakeNotificationServer> server;
    int markers = 0;
};

// A line with an error word is preferred to a later one without: "shutting down" comes last in the
// first script, but the EADDRINUSE line is reported. With no such line the last one is taken, and
// with no output at all the exit status is put in words.
TEST_F(RunNotifierTest, AFailedRunIsReportedWithWhatItLastSaid)
{
    struct Row {
        const char *what;
        QString name;
        QByteArray script;
        QString reason;
    };
    const Row rows[] = {
        {"the last error line", "server", "echo 'Error: listen EADDRINUSE :::3000'\necho 'shutting down'\nexit 1\n",
         "Error: listen EADDRINUSE :::3000"},
        {"the last line without an error word, not Imlet's closing line", "chatty", "echo 'bye for now'\nexit 2\n",
         "bye for now"},
        {"a silent exit by its status", "silent", "exit 3\n", "It exited with status 3."},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const ProjectRecord record = commandImlet(row.name, row.script);
        auto store = storeWith({record});
        RunNotifier notifier;
        notifier.attach(store.get());
        // Each row has its own store and notifier but the server keeps the calls of the rows
        // before, so the wait counts from here.
        const qsizetype before = server->calls().size();

        store->open(record, true);
        ASSERT_TRUE(server->waitForCalls(before + 1));
        const FakeNotificationServer::Call call = server->last();
        // The types of the arguments on the bus are part of the protocol, so they are checked
        // apart from the values.
        EXPECT_EQ(call.signature, "susssasa{sv}i");
        EXPECT_EQ(call.appName, "Imlet");
        EXPECT_EQ(call.replacesId, 0u);
        EXPECT_EQ(call.summary, record.name + " stopped");
        EXPECT_EQ(call.body, row.reason);
        // Keys and labels alternate: "restart" comes back with the click, "Restart" is what the
        // button says.
        EXPECT_EQ(call.actions, QStringList({"default", "Open", "output", "Show Output", "restart", "Restart"}));
        EXPECT_EQ(call.hints.value("desktop-entry").toString(), "imlet");
        // The type is checked as well as the value, because a number of another size would compare
        // equal after a conversion but go over the bus as a different type.
        EXPECT_EQ(call.hints.value("urgency").metaType(), QMetaType::fromType<uchar>());
        EXPECT_EQ(call.hints.value("urgency").value<uchar>(), 1);
        // Minus one leaves it to the server how long the notification stays.
        EXPECT_EQ(call.timeout, -1);
    }
}

// The script adds a line to a file at each start, so two lines show that the click ran it once
// more and not twice.
TEST_F(RunNotifierTest, RestartStartsTheImletAgainAndItsNextFailureReplacesTheFirst)
{
    const ProjectRecord record = commandImlet("flaky", "echo started >> \"$HOME/starts\"\necho 'Error: boom'\nexit 1\n");
    auto store = storeWith({record});
    RunNotifier notifier;
    notifier.attach(store.get());
    QSignalSpy activation(store.get(), &RegistryStore::activationRequested);

    store->open(record, true);
    ASSERT_TRUE(server->waitForCalls(1));
    const uint first = server->last().id;

    server->click(first, "restart");
    ASSERT_TRUE(server->waitForCalls(2));
    EXPECT_EQ(readFile(path("starts")), "started\nstarted\n");
    // The id of the first notification goes along as the one to replace, and the server hands the
    // same id back, so the user sees one notification and not two.
    EXPECT_EQ(server->last().replacesId, first);
    EXPECT_EQ(server->last().id, first);
    EXPECT_EQ(activation.size(), 0) << "a restart does not bring the window forward";
}

TEST_F(RunNotifierTest, AClickOrShowOutputOpensTheImletOnItsOutput)
{
    for (const QString action : {"default", "output"}) {
        SCOPED_TRACE(action.toStdString());
        const ProjectRecord record = commandImlet("broken-" + action, "exit 1\n");
        auto store = storeWith({record});
        RunNotifier notifier;
        notifier.attach(store.get());
        QSignalSpy activation(store.get(), &RegistryStore::activationRequested);
        QSignalSpy project(store.get(), &RegistryStore::showProjectRequested);
        // The command bus is shared by the whole process, so a new spy in each round makes the
        // count start at zero.
        QSignalSpy output(&CommandBus::shared(), &CommandBus::showOutput);
        const qsizetype before = server->calls().size();
        store->open(record, true);
        ASSERT_TRUE(server->waitForCalls(before + 1));

        server->click(server->last().id, action);
        // The switch to the output comes last, after a delay, so once it is here the signals
        // checked below have been counted.
        ASSERT_TRUE(waitUntil([&] { return output.size() == 1; }));
        EXPECT_EQ(store->selectedID(), record.id);
        EXPECT_EQ(Defaults::shared().stringValue("lastSelectedID"), uuidText(record.id)) << "the choice is remembered";
        EXPECT_EQ(activation.size(), 1);
        ASSERT_EQ(project.size(), 1);
        EXPECT_EQ(project.at(0).at(0).value<QUuid>(), record.id);
        EXPECT_EQ(CommandBus::idObject(output.at(0).at(0)), record.id);
    }
}

TEST_F(RunNotifierTest, ClicksOnAPeersStartAndAnInviteShowThePageAndTheConnection)
{
    const ProjectRecord started = commandImlet("shared", "sleep 60\n");
    const ProjectRecord broken = commandImlet("broken", "exit 1\n");
    auto store = storeWith({started, broken});
    RunNotifier notifier;
    notifier.attach(store.get());
    QSignalSpy notifierActivation(&notifier, &RunNotifier::activationRequested);
    QSignalSpy project(store.get(), &RegistryStore::showProjectRequested);
    QSignalSpy output(&CommandBus::shared(), &CommandBus::showOutput);
    QSignalSpy connection(&CommandBus::shared(), &CommandBus::showConnection);

    notifier.notifyRemoteStart(started, "Ada");
    ASSERT_TRUE(server->waitForCalls(1));
    EXPECT_EQ(server->last().summary, "Ada started shared");
    EXPECT_EQ(server->last().body, "It's running on this computer.");
    const uint startedID = server->last().id;
    notifier.notifyInviteAccepted("conn-7", "Grace");
    ASSERT_TRUE(server->waitForCalls(2));
    EXPECT_EQ(server->last().summary, "Grace accepted your invite");
    EXPECT_EQ(server->last().body, "You're now connected.");
    EXPECT_EQ(server->last().actions, QStringList({"default", "Open"}));
    const uint inviteID = server->last().id;
    store->open(broken, true);
    ASSERT_TRUE(server->waitForCalls(3));
    const uint brokenID = server->last().id;

    server->click(inviteID, "default");
    ASSERT_TRUE(waitUntil([&] { return connection.size() == 1; }));
    EXPECT_EQ(CommandBus::textObject(connection.at(0).at(0)), "conn-7");
    // An invite has no record in the store, so the notifier itself asks for the window; for a
    // click on a failure the store does.
    EXPECT_EQ(notifierActivation.size(), 1);

    // The failure's output switch comes 0.2 seconds after its click; had the
    // peer's start asked for one, it would have come first.
    server->click(startedID, "default");
    server->click(brokenID, "default");
    ASSERT_TRUE(waitUntil([&] { return output.size() == 1; }));
    // Both clicks show their page, in the order they were made, but only the failure goes on to
    // its output.
    ASSERT_EQ(project.size(), 2);
    EXPECT_EQ(project.at(0).at(0).value<QUuid>(), started.id);
    EXPECT_EQ(project.at(1).at(0).value<QUuid>(), broken.id);
    EXPECT_EQ(CommandBus::idObject(output.at(0).at(0)), broken.id);
}

// Answers to a question nobody waits for, to a removed imlet and with a foreign id are sent first,
// and a valid click last. Clicks arrive in order, so when the last one has taken effect the others
// have been handled, and the single counts mean they did nothing.
TEST_F(RunNotifierTest, AnswersThatMeanNothingNowChangeNothing)
{
    const ProjectRecord asked = commandImlet("asked", "sleep 60\n");
    const ProjectRecord removed = commandImlet("removed", "exit 1\n");
    const ProjectRecord marker = commandImlet("marker", "exit 1\n");
    auto store = storeWith({asked, removed, marker});
    RunNotifier notifier;
    notifier.attach(store.get());
    QSignalSpy activation(store.get(), &RegistryStore::activationRequested);
    QSignalSpy project(store.get(), &RegistryStore::showProjectRequested);

    notifier.notifyPhoneAsk(asked, phone("phone-a", QStringLiteral("Ada's phone"), iPhoneAgent));
    ASSERT_TRUE(server->waitForCalls(1));
    const uint phoneID = server->last().id;
    store->open(removed, true);
    ASSERT_TRUE(server->waitForCalls(2));
    const uint removedID = server->last().id;
    // The notification outlives its record, so a click can still name an imlet the store no longer
    // has.
    store->remove(*store->record(removed.id));
    ASSERT_FALSE(store->record(removed.id));
    store->open(marker, true);
    ASSERT_TRUE(server->waitForCalls(3));
    const uint markerID = server->last().id;

    // The imlet has no phone share (any more), so there is nobody to let in
    // or turn away; the answer does not bring Imlet forward either.
    server->click(phoneID, "allow");
    server->click(phoneID, "deny");
    server->click(removedID, "default");
    server->click(removedID, "restart");
    server->click(9999, "default"); // another application's notification
    server->click(markerID, "default");
    ASSERT_TRUE(waitUntil([&] { return project.size() == 1; }));
    EXPECT_EQ(project.at(0).at(0).value<QUuid>(), marker.id);
    EXPECT_EQ(activation.size(), 1);
    EXPECT_FALSE(store->run(removed.id));
    EXPECT_FALSE(store->isRunning(asked.id));
}

// The run fails once and is then reported by hand for each row, as the notifier is not attached to
// the store. Only a stored false switches failures off; text and the number 0 are not Booleans and
// count as on. The other notifications ignore the setting.
TEST_F(RunNotifierTest, TheSettingSwitchesOnlyFailuresOff)
{
    const ProjectRecord record = commandImlet("broken", "echo 'fatal: no luck'\nexit 1\n");
    auto store = storeWith({record});
    ManagedRun *run = failedRun(*store, record);
    ASSERT_TRUE(run);
    RunNotifier notifier;

    struct Row {
        const char *what;
        std::optional<QVariant> setting;
        bool posts;
    };
    const Row rows[] = {
        {"missing", std::nullopt, true},
        {"on", QVariant(true), true},
        {"off", QVariant(false), false},
        {"text that is no Boolean", QVariant(QStringLiteral("maybe")), true},
        {"a number", QVariant(0), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.setting)
            Defaults::shared().setValue(QString(RunNotifier::notifyOnFailureKey), *row.setting);
        else
            Defaults::shared().remove(QString(RunNotifier::notifyOnFailureKey));
        const qsizetype before = server->calls().size();
        notifier.notifyFailure(record, *run);
        notifier.notifyRemoteStart(record, "Ada");
        notifier.notifyInviteAccepted("conn-1", "Grace");
        postMarker(notifier, record);
        QStringList expected;
        if (row.posts)
            expected << "broken stopped";
        expected << "Ada started broken" << "Grace accepted your invite";
        EXPECT_EQ(summariesSince(before), expected);
    }
}

// The rows with the settings window show that the kinds follow different rules. With Imlet in
// front, a failure is held back only if the main window is open, even under another one, while a
// peer's start and an accepted invite are held back with either window in focus.
TEST_F(RunNotifierTest, WhatIsPostedWhileImletIsInFront)
{
    const ProjectRecord record = commandImlet("broken", "exit 1\n");
    auto store = storeWith({record});
    ManagedRun *run = failedRun(*store, record);
    ASSERT_TRUE(run);
    RunNotifier notifier;

    struct Row {
        const char *what;
        QStringList windows; // shown in this order; the last one has the focus
        QStringList posted;  // besides the phone's question, which is always posted
    };
    const Row rows[] = {
        {"in the background", {}, {"broken stopped", "Ada started broken", "Grace accepted your invite"}},
        {"the main window in front", {"mainWindow"}, {}},
        {"only the settings window", {"settingsWindow"}, {"broken stopped"}},
        {"the settings window over the main window", {"mainWindow", "settingsWindow"}, {}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        std::vector<std::unique_ptr<QWindow>> windows;
        for (const QString &name : row.windows) {
            windows.push_back(std::make_unique<QWindow>());
            // These are bare windows that differ in nothing else, so the name is what tells the
            // main window from the settings window.
            windows.back()->setObjectName(name);
            windows.back()->resize(200, 100);
            windows.back()->show();
            windows.back()->requestActivate();
        }
        QWindow *focus = windows.empty() ? nullptr : windows.back().get();
        // Focus and application state change in later events, so both are awaited before posting.
        // With no window, both have to say that the application is not in front.
        ASSERT_TRUE(waitUntil([&] {
            return QGuiApplication::focusWindow() == focus
                && (QGuiApplication::applicationState() == Qt::ApplicationActive) == (focus != nullptr);
        }));

        const qsizetype before = server->calls().size();
        notifier.notifyFailure(record, *run);
        notifier.notifyRemoteStart(record, "Ada");
        notifier.notifyInviteAccepted("conn-1", "Grace");
        postMarker(notifier, record);
        EXPECT_EQ(summariesSince(before), row.posted);
        windows.clear();
    }
}

TEST_F(RunNotifierTest, ReplacementFollowsTheRequestID)
{
    const ProjectRecord record = commandImlet("shared", "sleep 60\n");
    auto store = storeWith({record});
    RunNotifier notifier;
    notifier.attach(store.get());
    const PhoneDevice ada = phone("phone-a", QStringLiteral("Ada"), iPhoneAgent);
    const PhoneDevice pad = phone("phone-b", std::nullopt, iPadAgent);

    notifier.notifyPhoneAsk(record, ada);
    notifier.notifyPhoneAsk(record, pad);
    // Asked again before the server has even answered the first time.
    notifier.notifyPhoneAsk(record, ada);
    // The third question is asked before the id of the first is known, so it can carry that id
    // only if the notifier holds it back until the server has answered.
    ASSERT_TRUE(server->waitForCalls(3));
    QList<FakeNotificationServer::Call> calls = server->calls();
    EXPECT_EQ(calls[0].summary, "Ada (iPhone) wants to open shared");
    EXPECT_EQ(calls[0].body, "It has your Open on iPhone link. Allow it only if you know who it is.");
    EXPECT_EQ(calls[0].actions, QStringList({"default", "Open", "allow", "Allow", "deny", "Deny"}));
    EXPECT_EQ(calls[0].hints.value("urgency").value<uchar>(), 2) << "a question stays until it is answered";
    EXPECT_EQ(calls[1].summary, "An iPad wants to open shared");
    EXPECT_EQ(calls[1].replacesId, 0u) << "two phones, two notifications";
    EXPECT_NE(calls[1].id, calls[0].id);
    EXPECT_EQ(calls[2].replacesId, calls[0].id) << "the same phone again replaces its question";

    // Once it was closed, the next question stands on its own. The click
    // after the close shows when the notifier has heard of it.
    QSignalSpy project(store.get(), &RegistryStore::showProjectRequested);
    server->dismiss(calls[0].id);
    server->click(calls[1].id, "default");
    ASSERT_TRUE(waitUntil([&] { return project.size() == 1; }));
    notifier.notifyPhoneAsk(record, ada);
    ASSERT_TRUE(server->waitForCalls(4));
    // Zero means a new notification: the id of a closed one must be forgotten, or the question
    // would refer to something that is no longer there.
    EXPECT_EQ(server->last().replacesId, 0u);
    EXPECT_EQ(server->last().summary, "Ada (iPhone) wants to open shared");
}

// The same notifier posts both times, so it has to follow a server whose capabilities change
// between two posts. For "body-markup" the angle brackets, ampersands and quotes are escaped; a
// plain server would show the escapes as they are, so it gets the text untouched.
TEST_F(RunNotifierTest, TheBodyStaysPlainTextForAServerThatReadsMarkup)
{
    const ProjectRecord record = commandImlet("markup", "echo 'Error: <b>port</b> & <img src=\"x\">'\nexit 1\n");
    auto store = storeWith({record});
    ManagedRun *run = failedRun(*store, record);
    ASSERT_TRUE(run);
    RunNotifier notifier;

    struct Row {
        const char *what;
        QStringList capabilities;
        QString body;
    };
    const Row rows[] = {
        {"plain server", {"actions", "body"}, "Error: <b>port</b> & <img src=\"x\">"},
        {"markup server", {"actions", "body", "body-markup"},
         "Error: &lt;b&gt;port&lt;/b&gt; &amp; &lt;img src=&quot;x&quot;&gt;"},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        server->setCapabilities(row.capabilities);
        const qsizetype before = server->calls().size();
        notifier.notifyFailure(record, *run);
        ASSERT_TRUE(server->waitForCalls(before + 1));
        EXPECT_EQ(server->last().body, row.body);
        EXPECT_EQ(server->last().summary, "markup stopped");
    }
}

TEST_F(RunNotifierTest, WithoutANotificationServerNothingIsPostedUntilOneAppears)
{
    // Taken away before the notifier is made, so the first request already finds no server.
    server.reset();
    const ProjectRecord record = commandImlet("lonely", "echo 'Error: alone'\nexit 1\n");
    auto store = storeWith({record});
    DBusNotificationService service;
    // The service is declared before the notifier that is given a pointer to it, so it is
    // destroyed after it.
    RunNotifier notifier(&service);
    notifier.attach(store.get());
    ManagedRun *run = failedRun(*store, record);
    ASSERT_TRUE(run);
    notifier.notifyPhoneAsk(record, phone("phone-a", std::nullopt, iPhoneAgent));

    // Queued behind the notifier's requests, so it is answered once they
    // have come to nothing.
    std::optional<std::optional<uint>> answer;
    service.notify("probe", 0, {}, "probe", {}, {}, {}, -1, [&](std::optional<uint> id) { answer = id; });
    ASSERT_TRUE(waitUntil([&] { return answer.has_value(); }));
    // The outer optional says that the callback ran and the inner one holds the id. The outer must
    // be filled and the inner empty: an answer came, with no id.
    EXPECT_FALSE(*answer);

    server = std::make_unique<FakeNotificationServer>();
    ASSERT_TRUE(server->registered());
    // The same notifier and service go on after the earlier failures, so a missing server must not
    // switch them off for good.
    notifier.notifyFailure(record, *run);
    ASSERT_TRUE(server->waitForCalls(1));
    EXPECT_EQ(server->last().summary, "lonely stopped");
    EXPECT_EQ(server->last().replacesId, 0u);
    EXPECT_EQ(server->calls().size(), 1) << "nothing from before the server came is delivered late";
}

} // namespace
