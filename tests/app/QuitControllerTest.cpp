/*
 * Follows a request to quit to its outcome: leaving at once, asking, hiding in the background, or
 * stopping the runs first. launch starts a store with real shell scripts and makes the controller;
 * a test then sets the stored behavior, calls the controller and reads the counters that the hooks
 * and the fake alert fill. Stopping runs takes time, so those tests wait for the quit counter. The
 * process groups noted by launch let the quit hook see what is still alive and the teardown kill
 * what is left.
 */
#include "QuitController.h"

#include "Defaults.h"
#include "ManagedRun.h"
#include "ProcessSignals.h"
#include "RegistryStore.h"
#include "Timestamp.h"
#include "support/OrphanReaper.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QFileInfo>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Stands in for the message box: keeps the question and answers when told.
class FakeQuitAlert : public QuitAlert
{
public:
    void ask(const QuitAlertText &text, Answer answer) override
    {
        asked << text;
        pending = std::move(answer);
    }
    // The waiting answer is dropped and not called, so a dismissed question cannot be answered
    // later with choose.
    void dismiss() override
    {
        ++dismissed;
        pending = nullptr;
    }
    void choose(Choice choice, bool remember = false)
    {
        ASSERT_TRUE(pending) << "no question is up";
        // The answer is taken out before it runs, so a question asked from inside it can store a
        // new answer that is not wiped afterwards.
        std::exchange(pending, nullptr)(choice, remember);
    }

    QList<QuitAlertText> asked;
    Answer pending;
    int dismissed = 0;
};

// A store with real runs of scripts as Imlet writes them, and a controller
// whose way out of the event loop and whose hiding of windows are counted.
class QuitControllerTest : public Sandbox
{
protected:
    void SetUp() override
    {
        Sandbox::SetUp();
        // The hooks capture the fixture, not values, so a later change of trayAvailable reaches a
        // controller that already exists.
        hooks.hideWindows = [this] { ++hides; };
        hooks.quit = [this] {
            ++quits;
            // The groups are counted at the moment of the quit, because a run that ends shortly
            // after it would look stopped in time to a check made later.
            groupsLeftAtQuit = 0;
            for (pid_t group : groups)
                groupsLeftAtQuit += ProcessSignals::groupExists(group) ? 1 : 0;
        };
        hooks.trayAvailable = [this] { return trayAvailable; };
    }

    void TearDown() override
    {
        // A negative number signals the whole process group, so the sleep a script started dies
        // with its shell. A group that has already ended only makes the call fail, which is
        // ignored.
        for (pid_t group : groups)
            ::kill(-group, SIGKILL);
        // The controller was built on a reference to the store, so it goes first.
        controller.reset();
        store.reset();
        Sandbox::TearDown();
    }

    ProjectRecord imlet(const QString &name)
    {
        const QString folder = QStringLiteral("projects/") + name;
        QDir().mkpath(path(folder));
        // The shell sleeps in a child and waits for it, because bash puts off a trap until a
        // foreground command ends but breaks off a wait at once. On TERM the script for "site"
        // leaves site.ended in the home folder, which tells an orderly stop from a kill, since
        // SIGKILL runs no trap. The name goes into the script as it is, so it has to be free of
        // quotes and other shell characters.
        const QString script = writeFile(folder + QStringLiteral("/Start ") + name + QStringLiteral(".command"),
                                         "#!/bin/bash\n"
                                         "trap 'echo stopped >> \"$HOME/" + name.toUtf8() + ".ended\"; exit 0' TERM\n"
                                         "sleep 60 & wait\n",
                                         0700);
        return ProjectRecord(QUuid::createUuid(), name, QString(), QStringLiteral("Codex"), path(folder),
                             LaunchAction{LaunchKind::command, script}, std::nullopt, std::nullopt, false,
                             timestampNow(), timestampNow());
    }

    // Starts a store over `records`, runs the first `running` of them and
    // makes the controller.
    void launch(const QList<ProjectRecord> &records, int running)
    {
        writeRegistry(records);
        store = startedStore(registryPath());
        // `running` must not exceed the number of records. A run that fails to start ends launch
        // here, before the controller is made, so `controller` stays null.
        for (int i = 0; i < running; ++i) {
            store->open(records[i], false);
            ASSERT_TRUE(store->isRunning(records[i].id)) << store->errorMessage().toStdString();
            groups << store->run(records[i].id)->processGroup();
        }
        controller = std::make_unique<QuitController>(*store, alert, hooks);
    }

    static void setBehavior(const char *value)
    {
        Defaults::shared().setValue(QString(QuitBehaviors::defaultsKey), QString::fromLatin1(value));
    }
    static bool inBackground() { return QuitController::inBackground(); }

    bool allGroupsGone() const
    {
        return std::none_of(groups.begin(), groups.end(), ProcessSignals::groupExists);
    }

    OrphanReaper reaper;
    FakeQuitAlert alert;
    QuitController::Hooks hooks;
    std::unique_ptr<RegistryStore> store;
    std::unique_ptr<QuitController> controller;
    QList<pid_t> groups;
    bool trayAvailable = true;
    int hides = 0;
    int quits = 0;
    // Stays at -1 until the quit hook runs, which keeps "no quit yet" apart from "none left".
    int groupsLeftAtQuit = -1;
};

class QuitBehaviorsTest : public Sandbox
{
};

// An unusable choice is treated as missing and the older switch is read instead: "later" with the
// switch on gives stop, while "Stop" with no switch gives ask. The match is exact, capitals
// included.
TEST_F(QuitBehaviorsTest, CurrentReadsTheChoiceThenTheOlderSwitch)
{
    struct Row {
        const char *what;
        std::optional<QVariant> choice;
        std::optional<QVariant> legacy;
        QuitBehavior expected;
    };
    const Row rows[] = {
        {"nothing stored", {}, {}, QuitBehavior::ask},
        {"each choice as stored", QString("background"), {}, QuitBehavior::background},
        {"the choice wins over the switch", QString("ask"), true, QuitBehavior::ask},
        {"only the older switch, on", {}, true, QuitBehavior::stop},
        {"only the older switch, off", {}, false, QuitBehavior::ask},
        {"a choice of another spelling falls back", QString("Stop"), {}, QuitBehavior::ask},
        {"an unknown choice falls back to the switch", QString("later"), true, QuitBehavior::stop},
        {"a switch that is no bool counts as off", {}, QString("yes"), QuitBehavior::ask},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        Defaults &defaults = Defaults::shared();
        // Both keys are removed first, as the rows share one Defaults and a value from the row
        // before would decide this one.
        defaults.remove(QString(QuitBehaviors::defaultsKey));
        defaults.remove(QString(QuitBehaviors::legacyKey));
        if (row.choice)
            defaults.setValue(QString(QuitBehaviors::defaultsKey), *row.choice);
        if (row.legacy)
            defaults.setValue(QString(QuitBehaviors::legacyKey), *row.legacy);
        EXPECT_EQ(QuitBehaviors::current(), row.expected);
    }
}

// Names are used only when each one is known and there are at most two. A and B give "A and B are
// running", but A with a missing name gives "2 imlets are running". The choice of "it" or "them"
// follows the count, whether the names are known or not.
TEST(QuitAlertText, SaysWhatRunsInWords)
{
    using Names = QList<std::optional<QString>>;
    struct Row {
        const char *what;
        Names names;
        bool background;
        QString message;
        QString informative;
    };
    const QString keepIt = "Keep it running in the background? You'll find Imlet in the system tray.";
    const QString keepThem = "Keep them running in the background? You'll find Imlet in the system tray.";
    const QString quitting = "Quitting Imlet stops the apps it started.";
    const Row rows[] = {
        {"one", Names{QString("Notes")}, true, "Notes is running", keepIt},
        {"two", Names{QString("A"), QString("B")}, true, "A and B are running", keepThem},
        {"three", Names{QString("A"), QString("B"), QString("C")}, true, "3 imlets are running", keepThem},
        {"one whose record is gone", Names{std::nullopt}, true, "1 imlet is running", keepIt},
        {"two, one record gone", Names{QString("A"), std::nullopt}, true, "2 imlets are running", keepThem},
        {"without the background", Names{QString("Notes")}, false, "Notes is running", quitting},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const QuitAlertText text = quitAlertText(row.names, row.background);
        EXPECT_EQ(text.message, row.message);
        EXPECT_EQ(text.informative, row.informative);
        EXPECT_EQ(text.offersRemember, row.background);
        EXPECT_EQ(text.buttons, row.background ? QStringList({"Run in Background", "Stop and Quit", "Cancel"})
                                               : QStringList({"Stop and Quit", "Cancel"}));
    }
}

// The counter is read without waiting, so with no runs the quit has to happen inside requestQuit.
TEST_F(QuitControllerTest, NothingRunningQuitsAtOnceWhateverTheChoice)
{
    launch({imlet("idle")}, 0);
    for (const char *behavior : {"ask", "background", "stop"}) {
        setBehavior(behavior);
        controller->requestQuit(QuitController::Source::menu);
    }
    EXPECT_EQ(quits, 3);
    EXPECT_TRUE(alert.asked.isEmpty());
    EXPECT_EQ(hides, 0);
}

TEST_F(QuitControllerTest, StopEndsEveryRunBeforeLeaving)
{
    setBehavior("stop");
    launch({imlet("site"), imlet("api")}, 2);
    controller->requestQuit(QuitController::Source::menu);
    EXPECT_TRUE(alert.asked.isEmpty());
    EXPECT_EQ(quits, 0) << "the quit waits for the runs";
    // Ten seconds is only the limit, and it is well below the scripts' sleep of 60, so a run that
    // ended by itself cannot pass for a stopped one.
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(groupsLeftAtQuit, 0);
    // The scripts were asked, not killed: each ran its own ending.
    EXPECT_TRUE(QFileInfo::exists(path("site.ended")));
    EXPECT_TRUE(QFileInfo::exists(path("api.ended")));

    // A request while the stop is under way adds nothing.
    controller->requestQuit(QuitController::Source::menu);
    EXPECT_EQ(quits, 1);
}

TEST_F(QuitControllerTest, BackgroundHidesTheWindowsAndKeepsTheRuns)
{
    setBehavior("background");
    launch({imlet("site")}, 1);
    controller->requestQuit(QuitController::Source::menu);
    EXPECT_TRUE(alert.asked.isEmpty());
    EXPECT_EQ(hides, 1);
    EXPECT_TRUE(inBackground());
    // A quit or a stop set off with a short delay would show up within this pause; checking at
    // once could miss it.
    QTest::qWait(300);
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(store->runningRuns().size(), 1);
    EXPECT_TRUE(ProcessSignals::groupExists(groups.first()));

    // In the background a quit asks, and cannot offer the background again.
    controller->requestQuit(QuitController::Source::tray);
    ASSERT_EQ(alert.asked.size(), 1);
    EXPECT_EQ(alert.asked[0].buttons, QStringList({"Stop and Quit", "Cancel"}));
    alert.choose(QuitAlert::Choice::cancel);
    EXPECT_EQ(quits, 0);

    controller->returnToForeground();
    EXPECT_FALSE(inBackground());
}

// Each row is answered with Cancel, which leaves the run going, so one launch serves the whole
// table. Three buttons mean the background is on offer and two mean it is not, as from the panel,
// with no tray, or when already in the background.
TEST_F(QuitControllerTest, TheBackgroundIsOfferedOnlyWhereImletCanBeFoundAgain)
{
    struct Row {
        const char *what;
        const char *behavior;
        QuitController::Source source;
        bool tray;
        bool background;
        qsizetype buttons; // 0: no question
    };
    const Row rows[] = {
        {"asked from the menu", "ask", QuitController::Source::menu, true, false, 3},
        {"asked from the tray panel", "ask", QuitController::Source::panel, true, false, 2},
        {"the background chosen, from the panel", "background", QuitController::Source::panel, true, false, 2},
        {"the background chosen, no tray", "background", QuitController::Source::menu, false, false, 2},
        {"asked with no tray", "ask", QuitController::Source::menu, false, false, 2},
        {"asked in the background", "ask", QuitController::Source::hold, true, true, 2},
    };
    launch({imlet("site")}, 1);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        setBehavior(row.behavior);
        trayAvailable = row.tray;
        Defaults::shared().setValue(QString(QuitController::inBackgroundKey), row.background);
        alert.asked.clear();
        controller->requestQuit(row.source);
        ASSERT_EQ(alert.asked.size(), 1);
        EXPECT_EQ(alert.asked[0].buttons.size(), row.buttons);
        EXPECT_EQ(alert.asked[0].message, "site is running");
        alert.choose(QuitAlert::Choice::cancel);
    }
    EXPECT_EQ(quits, 0);
    EXPECT_EQ(hides, 0);
}

TEST_F(QuitControllerTest, RememberedAnswersDecideTheNextQuit)
{
    launch({imlet("site")}, 1);

    controller->requestQuit(QuitController::Source::menu);
    alert.choose(QuitAlert::Choice::runInBackground, true);
    EXPECT_EQ(Defaults::shared().stringValue(QString(QuitBehaviors::defaultsKey)), "background");
    EXPECT_TRUE(inBackground());
    EXPECT_EQ(hides, 1);

    // Back in front: the remembered background needs no question.
    controller->returnToForeground();
    controller->requestQuit(QuitController::Source::menu);
    EXPECT_EQ(alert.asked.size(), 1);
    EXPECT_EQ(hides, 2);

    controller->returnToForeground();
    // Without this the stored background would hide the windows again and no question would be up
    // for choose.
    setBehavior("ask");
    controller->requestQuit(QuitController::Source::menu);
    alert.choose(QuitAlert::Choice::stopAndQuit, true);
    EXPECT_EQ(Defaults::shared().stringValue(QString(QuitBehaviors::defaultsKey)), "stop");
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(groupsLeftAtQuit, 0);
}

TEST_F(QuitControllerTest, TheSessionsEndStopsWithoutAskingEvenWithTheQuestionUp)
{
    launch({imlet("site")}, 1);
    controller->requestQuit(QuitController::Source::menu);
    ASSERT_EQ(alert.asked.size(), 1);

    int told = 0;
    // Minus one would mean the callback was not called; zero means it came before the quit.
    int quitsWhenTold = -1;
    controller->endSession([&] {
        ++told;
        quitsWhenTold = quits;
    });
    EXPECT_EQ(alert.dismissed, 1);
    ASSERT_TRUE(waitUntil([&] { return quits > 0; }, std::chrono::seconds(10)));
    EXPECT_EQ(told, 1);
    EXPECT_EQ(quitsWhenTold, 0) << "the session manager hears before the quit";
    EXPECT_EQ(groupsLeftAtQuit, 0);
    EXPECT_TRUE(QFileInfo::exists(path("site.ended")));
}

// The decision has to agree with what requestQuit does: where the background is chosen but cannot
// be offered, with no tray or already there, it is ask, and with nothing running it is quit even
// though the setting says ask.
TEST_F(QuitControllerTest, TheHoldKnowsWhatTheQuitWillDo)
{
    struct Row {
        const char *what;
        int running;
        const char *behavior;
        bool background;
        bool tray;
        QuitController::HoldOutcome expected;
    };
    using O = QuitController::HoldOutcome;
    const Row rows[] = {
        {"nothing runs", 0, "ask", false, true, O::quit},
        {"ask", 1, "ask", false, true, O::ask},
        {"background from the front", 1, "background", false, true, O::background},
        {"background while in the background", 1, "background", true, true, O::ask},
        {"background with no tray", 1, "background", false, false, O::ask},
        {"stop", 1, "stop", false, true, O::quit},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        // The rows differ in how many runs they need, so each gets a fresh store and controller.
        // The old store goes before its scripts are killed, and the exchange empties the list so
        // that launch fills it with this row's groups alone.
        controller.reset();
        store.reset();
        for (pid_t group : std::exchange(groups, {}))
            ::kill(-group, SIGKILL);
        launch({imlet("site")}, row.running);
        setBehavior(row.behavior);
        Defaults::shared().setValue(QString(QuitController::inBackgroundKey), row.background);
        trayAvailable = row.tray;
        EXPECT_EQ(controller->quitHoldDecision(), row.expected);
    }
}

} // namespace
