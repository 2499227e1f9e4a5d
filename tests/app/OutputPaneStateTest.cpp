/*
 * Tests the state behind an output pane against real bash scripts started through ManagedRun.
 * OutputPaneState is pointed at a run with setRun(), and from then on the text, the state label
 * and the reply functions go through that run. The choice between clean and full output lives in
 * the shared Defaults, so panes influence each other through it. Scripts and their output arrive
 * asynchronously, so tests wait for a marker in the output before taking the next step. The
 * fixture owns the runs, while the state and the tests merely borrow them.
 */
#include "Defaults.h"
#include "ManagedRun.h"
#include "OutputPaneState.h"

#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"

#include <QProcessEnvironment>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Keeps real processes under control: it starts them, ends those still running and shares the
// reaping of exited children with the sandbox.
class OutputPaneStateTest : public ProcessSandbox
{
protected:
    void SetUp() override
    {
        ProcessSandbox::SetUp();
        // A run reaps its own script, and its exit status with it; the
        // sandbox's reaper leaves the leaders of the runs' groups to them.
        reaper.setAwaited([this](pid_t pid) {
            // A run's process group carries the pid of its leader, so comparing the two finds the
            // children whose exit status a run still needs. If the sandbox reaped one first, the
            // run could not learn how its script ended.
            return std::any_of(runs.cbegin(), runs.cend(),
                               [pid](const auto &run) { return run->processGroup() == pid; });
        });
    }
    void TearDown() override
    {
        // The order matters. Running scripts are ended first, then the runs are destroyed. With
        // `runs` empty, the callback above claims no pid any more, so settle() can deal with
        // whatever is left before the sandbox is torn down.
        for (const auto &run : runs) {
            if (run->isRunning())
                run->terminateNow();
        }
        runs.clear();
        reaper.settle();
        ProcessSandbox::TearDown();
    }

    // A real run of a start script written as Imlet writes them.
    ManagedRun *start(const QByteArray &body)
    {
        // The number of runs so far makes the name unique within a test, starting with
        // run-0.command. Mode 0700 lets the owner execute the script.
        const QString script =
            writeFile(QStringLiteral("scripts/run-%1.command").arg(runs.size()), "#!/bin/bash\n" + body, 0700);
        QMap<QString, QString> environment;
        const QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
        for (const QString &key : system.keys())
            environment.insert(key, system.value(key));
        ManagedRun::StartResult result = ManagedRun::start(QUuid::createUuid(), script, home(), environment, QUrl());
        // EXPECT is used because a fatal assertion cannot return from a function with a result. A
        // failed start yields null instead, which is why callers assert the pointer before using
        // it.
        EXPECT_TRUE(result.run) << (result.error ? result.error->description().toStdString() : "");
        if (!result.run)
            return nullptr;
        // The vector holds unique pointers, so a returned run keeps its address when more are
        // added. It stays valid until its entry is removed.
        runs.push_back(std::move(result.run));
        return runs.back().get();
    }

    std::vector<std::unique_ptr<ManagedRun>> runs;
};

TEST_F(OutputPaneStateTest, OnlyAStoredFullShowsTheFullOutput)
{
    struct Row {
        const char *name;
        // No value means the key is removed, which is a different case from storing an empty
        // string. Both end up as clean.
        std::optional<QString> stored;
        bool colored;
    };
    const Row rows[] = {
        {"never chosen", std::nullopt, false},
        {"clean", QStringLiteral("clean"), false},
        {"full", QStringLiteral("full"), true},
        {"full in capitals", QStringLiteral("FULL"), false},
        {"a word of another release", QStringLiteral("raw"), false},
        {"empty", QString(), false},
    };
    // One state serves all rows, so it has to notice each change of the stored value and cannot
    // rely on what it read when it was created.
    OutputPaneState state;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        if (row.stored)
            Defaults::shared().setValue(QStringLiteral("outputMode"), *row.stored);
        else
            Defaults::shared().remove(QStringLiteral("outputMode"));
        EXPECT_EQ(state.colored(), row.colored);
        EXPECT_EQ(state.outputMode(), row.colored ? "full" : "clean");
    }
}

TEST_F(OutputPaneStateTest, EveryPaneFollowsTheModeAnotherChose)
{
    // The doubled backslash leaves \033 for bash's printf to turn into an escape character. The
    // sleep keeps the script alive through the test, and TearDown() ends it.
    ManagedRun *run = start("printf '\\033[32mgreen\\033[0m\\n'\nsleep 30\n");
    ASSERT_TRUE(run);
    OutputPaneState one;
    OutputPaneState other;
    one.setRun(run);
    other.setRun(run);
    ASSERT_TRUE(waitUntil([&] { return other.shownText().contains("green"); }));
    // With nothing stored the pane shows the clean text, so the wait above matches "green" without
    // its colour sequences.
    EXPECT_EQ(other.shownText(), run->output());

    QSignalSpy textChanged(&other, &OutputPaneState::shownTextChanged);
    // The mode is set on one pane and checked on the other without any wait: the change has to
    // arrive before setOutputMode() returns.
    one.setOutputMode(QStringLiteral("full"));
    EXPECT_TRUE(other.colored());
    EXPECT_FALSE(textChanged.isEmpty());
    EXPECT_EQ(other.shownText(), run->fullOutput());
    EXPECT_TRUE(other.shownText().contains("\x1b[32m"));
    EXPECT_EQ(Defaults::shared().stringValue(QStringLiteral("outputMode")), "full");
}

TEST_F(OutputPaneStateTest, RepliesReachTheScriptAsTypedWithOneLineFeed)
{
    // IFS= and -r make bash keep spaces and backslashes as typed, and ${#line} prints the length,
    // so "reply" comes back as "got 5:[reply]". Three reads take the text, the empty reply and the
    // bare return.
    ManagedRun *run = start("echo ready\n"
                            "IFS= read -r line; echo \"got ${#line}:[$line]\"\n"
                            "IFS= read -r line; echo \"got ${#line}:[$line]\"\n"
                            "IFS= read -r line; echo \"got ${#line}:[$line]\"\n"
                            "sleep 30\n");
    ASSERT_TRUE(run);
    OutputPaneState state;
    state.setRun(run);
    ASSERT_TRUE(waitUntil([&] { return run->output().contains("ready"); }));

    state.sendReply(QStringLiteral("reply"));
    ASSERT_TRUE(waitUntil([&] { return run->output().contains("got "); }));
    EXPECT_TRUE(run->output().contains("got 5:[reply]")) << run->output().toStdString();
    // A carriage return would have reached the script as a second, empty line.
    EXPECT_FALSE(run->output().contains("got 0:[]"));

    state.sendReply(QString());
    ASSERT_TRUE(waitUntil([&] { return run->output().contains("got 0:[]"); }));
    state.sendReturn();
    // The empty reply already printed this line once, so the return is proved by the second
    // occurrence and not by the mere presence of the text.
    ASSERT_TRUE(waitUntil([&] { return run->output().count("got 0:[]") == 2; })) << run->output().toStdString();
}

// The script blocks at two reads, so the test decides when it first prints and when it exits with
// 1.
TEST_F(OutputPaneStateTest, FollowsTheRunFromWaitingToFailure)
{
    ManagedRun *run = start("IFS= read -r line\necho \"said $line\"\nIFS= read -r line\nexit 1\n");
    ASSERT_TRUE(run);
    // A deadline one second in the past has already run out, so the test can expect "Running"
    // without waiting for it.
    run->setReadyDeadline(QDateTime::currentDateTimeUtc().addSecs(-1));
    OutputPaneState state;
    state.setRun(run);
    EXPECT_TRUE(state.hasRun());
    EXPECT_TRUE(state.isRunning());
    EXPECT_TRUE(state.waitingForOutput());
    EXPECT_EQ(state.stateText(), "Running");

    state.sendReply(QStringLiteral("hi"));
    ASSERT_TRUE(waitUntil([&] { return !state.waitingForOutput(); }));
    ASSERT_TRUE(waitUntil([&] { return run->output().contains("said hi"); }));

    // The run may learn that it ended before it learns how.
    QSignalSpy stateChanged(&state, &OutputPaneState::stateChanged);
    // Answers the second read, after which the script exits with status 1.
    state.sendReturn();
    // Both conditions are needed: the label below includes the exit status, which may become known
    // after the run has stopped.
    ASSERT_TRUE(waitUntil([&] { return !state.isRunning() && run->exitStatus().has_value(); }))
        << "running " << state.isRunning() << ", output: " << run->output().toStdString();
    EXPECT_FALSE(stateChanged.isEmpty());
    EXPECT_EQ(state.stateText(), "Exited with status 1");
    EXPECT_FALSE(state.sendErrorShown()) << "no title, no control";
    state.setSendErrorTitle(QStringLiteral("Send Error to Claude Code"));
    EXPECT_TRUE(state.sendErrorShown());

    // Clearing empties both buffers of the run itself, not just the pane's view of them. The pane
    // then counts as waiting for output again, although the run has ended.
    state.clear();
    EXPECT_TRUE(run->output().isEmpty());
    EXPECT_TRUE(run->fullOutput().isEmpty());
    EXPECT_TRUE(state.waitingForOutput());
    EXPECT_TRUE(state.shownText().isEmpty());

    // A reply to a run that ended is dropped without a word.
    state.sendReply(QStringLiteral("late"));
    EXPECT_TRUE(state.waitingForOutput());
}

TEST_F(OutputPaneStateTest, StoppedByTheUserShowsStoppedWithoutSendError)
{
    ManagedRun *run = start("echo up\nsleep 30\n");
    ASSERT_TRUE(run);
    OutputPaneState state;
    // The title is set in advance, so when the control stays hidden below, the reason is the stop
    // and not a missing title.
    state.setSendErrorTitle(QStringLiteral("Send Error to Claude Code"));
    state.setRun(run);
    ASSERT_TRUE(waitUntil([&] { return run->output().contains("up"); }));
    run->stop();
    ASSERT_TRUE(waitUntil([&] { return !state.isRunning(); }));
    EXPECT_EQ(state.stateText(), "Stopped");
    EXPECT_TRUE(state.stopped());
    EXPECT_FALSE(state.sendErrorShown());
    EXPECT_FALSE(state.addressShown());
}

// The run is destroyed while the pane still points at it. The pane has to let go by itself and
// then answer as one without a run: "Stopped" and no text.
TEST_F(OutputPaneStateTest, ForgetsARunThatGoesAway)
{
    ManagedRun *run = start("sleep 30\n");
    ASSERT_TRUE(run);
    OutputPaneState state;
    state.setRun(run);
    // Created after setRun(), so the single signal counted below belongs to the run's
    // disappearance.
    QSignalSpy runChanged(&state, &OutputPaneState::runChanged);
    runs.back()->terminateNow();
    // This destroys the run, so `run` must not be used after this line.
    runs.pop_back();
    EXPECT_EQ(runChanged.size(), 1);
    EXPECT_FALSE(state.hasRun());
    EXPECT_EQ(state.stateText(), "Stopped");
    EXPECT_TRUE(state.shownText().isEmpty());
}

// A plain TEST, since the text is worked out from the time and locale passed in and needs neither
// a run nor the sandbox.
TEST(OutputPaneStartTime, GivesHoursMinutesAndSecondsInTheLocale)
{
    // The single-digit minute and second show the padding, and an hour past noon separates the
    // clocks: 18:04:05 becomes 6:04:05 PM in the United States and stays as it is in Germany.
    const QDateTime startedAt(QDate(2026, 3, 14), QTime(18, 4, 5), Qt::LocalTime);
    struct Row {
        const char *name;
        QLocale locale;
        QString text;
    };
    const Row rows[] = {
        {"day-period marker", QLocale(QLocale::English, QLocale::UnitedStates), QStringLiteral("· started 6:04:05 PM")},
        {"24 hours", QLocale(QLocale::German, QLocale::Germany), QStringLiteral("· started 18:04:05")},
        {"seconds from the C locale", QLocale::c(), QStringLiteral("· started 18:04:05")},
    };
    for (const Row &row : rows)
        EXPECT_EQ(OutputPaneState::startTimeText(startedAt, row.locale), row.text) << row.name;
}

} // namespace
