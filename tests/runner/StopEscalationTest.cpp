#include "StopEscalation.h"
#include "StopTarget.h"
#include "ProcessSignals.h"
#include "ProcTable.h"
#include "support/ProcessSandbox.h"
#include "support/WaitFor.h"

#include <QFileInfo>
#include <QPointer>

#include <gtest/gtest.h>

#include <csignal>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

using namespace std::chrono_literals;

namespace {

// ---------------------------------------------------------------- the sequence, on fakes

// A stand-in for what is stopped: it notes each signal with the number of
// looks at `done` before it, and is done once its rule says so.
struct FakeStop {
    struct Sent {
        int signal;
        int looksBefore;
    };
    std::function<bool(const FakeStop &)> rule;
    std::vector<Sent> sent;
    int looks = 0;

    bool got(int signal) const
    {
        for (const Sent &s : sent) {
            if (s.signal == signal)
                return true;
        }
        return false;
    }
    std::vector<int> sentSignals() const
    {
        std::vector<int> list;
        for (const Sent &s : sent)
            list.push_back(s.signal);
        return list;
    }
};

struct Outcome {
    std::vector<bool> finished; // every finished(bool), in order
    bool deleted = false;
};

// Runs one escalation over `fake` until it has deleted itself.
Outcome escalate(FakeStop &fake, StopEscalation::Timing timing)
{
    Outcome outcome;
    QPointer<StopEscalation> stop = StopEscalation::start(
        [&fake](int signal) { fake.sent.push_back({signal, fake.looks}); },
        [&fake] {
            ++fake.looks;
            return fake.rule(fake);
        },
        timing);
    QObject::connect(stop, &StopEscalation::finished, [&outcome](bool succeeded) {
        outcome.finished.push_back(succeeded);
    });
    // Only a deleted escalation can send nothing more: what it did by then
    // is all it ever does.
    outcome.deleted = waitUntil([&] { return stop.isNull(); });
    return outcome;
}

// The timing counts looks, not the clock: with a tick of 1 ms the kill bound
// of 10 ms is the tenth look and the last bound of 20 ms the twentieth,
// however late a loaded machine runs the timer.
TEST(StopEscalationSequence, EscalatesOnlyAsFarAsItMustAndFinishesOnce)
{
    const StopEscalation::Timing withLastBound{1ms, 10ms, 20ms};
    const StopEscalation::Timing endingAtTheKill{1ms, 10ms, 0ms};
    struct Row {
        const char *what;
        StopEscalation::Timing timing;
        std::function<bool(const FakeStop &)> done;
        std::vector<int> expected;
        std::optional<int> killAfterLooks; // the looks before SIGKILL
        bool succeeded;
    };
    const Row rows[] = {
        {"done once SIGTERM is sent: no SIGKILL", withLastBound, [](const FakeStop &f) { return f.got(SIGTERM); },
         {SIGTERM}, std::nullopt, true},
        {"done at a later look before the kill bound: no SIGKILL", withLastBound,
         [](const FakeStop &f) { return f.looks >= 5; }, {SIGTERM}, std::nullopt, true},
        {"never done: SIGKILL at the kill bound, then giving up", withLastBound,
         [](const FakeStop &) { return false; }, {SIGTERM, SIGKILL}, 10, false},
        {"done only after SIGKILL", withLastBound, [](const FakeStop &f) { return f.got(SIGKILL); },
         {SIGTERM, SIGKILL}, 10, true},
        {"done between the kill bound and the last", withLastBound, [](const FakeStop &f) { return f.looks >= 15; },
         {SIGTERM, SIGKILL}, 10, true},
        {"no last bound, never done: it finishes at the SIGKILL", endingAtTheKill,
         [](const FakeStop &) { return false; }, {SIGTERM, SIGKILL}, 10, false},
        {"no last bound, done after SIGKILL: it finishes at the SIGKILL", endingAtTheKill,
         [](const FakeStop &f) { return f.got(SIGKILL); }, {SIGTERM, SIGKILL}, 10, true},
        {"a last bound before the kill bound is none", {1ms, 10ms, 5ms}, [](const FakeStop &) { return false; },
         {SIGTERM, SIGKILL}, 10, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeStop fake{row.done, {}, 0};
        const Outcome outcome = escalate(fake, row.timing);
        ASSERT_TRUE(outcome.deleted) << "it deletes itself when it finishes";
        EXPECT_EQ(fake.sentSignals(), row.expected);
        ASSERT_FALSE(fake.sent.empty());
        EXPECT_EQ(fake.sent.front().looksBefore, 0) << "SIGTERM goes at the start";
        if (row.killAfterLooks) {
            ASSERT_EQ(fake.sent.size(), 2u);
            EXPECT_EQ(fake.sent.back().looksBefore, *row.killAfterLooks);
        }
        EXPECT_EQ(outcome.finished, std::vector<bool>{row.succeeded}) << "finished comes once";
    }
}

// Four at once: one gone at SIGTERM, one that goes during the wait (after
// three looks at any of them) and two that only SIGKILL ends.
TEST(StopEscalationSequence, StopNowTermsEveryOneBeforeItWaitsAndKillsOnlyTheRest)
{
    struct Rule {
        const char *name;
        std::function<bool(const FakeStop &, int looks)> done;
        std::vector<int> expected;
    };
    const std::vector<Rule> rules = {
        {"gone at SIGTERM", [](const FakeStop &f, int) { return f.got(SIGTERM); }, {SIGTERM}},
        {"stubborn", [](const FakeStop &f, int) { return f.got(SIGKILL); }, {SIGTERM, SIGKILL}},
        {"gone during the wait", [](const FakeStop &, int looks) { return looks >= 3; }, {SIGTERM}},
        {"stubborn too", [](const FakeStop &f, int) { return f.got(SIGKILL); }, {SIGTERM, SIGKILL}},
    };
    int looks = 0;
    std::vector<int> looksAtSigterm;
    std::vector<std::unique_ptr<FakeStop>> fakes;
    QList<StopEscalation::Stoppable> all;
    for (const Rule &rule : rules) {
        fakes.push_back(std::make_unique<FakeStop>());
        FakeStop *fake = fakes.back().get();
        const auto done = rule.done;
        all.append({[&, fake](int signal) {
                        fake->sent.push_back({signal, fake->looks});
                        if (signal == SIGTERM)
                            looksAtSigterm.push_back(looks);
                    },
                    [&, fake, done] {
                        ++looks;
                        ++fake->looks;
                        return done(*fake, looks);
                    }});
    }

    StopEscalation::stopNow(all, 200ms, 1ms);

    EXPECT_EQ(looksAtSigterm, std::vector<int>(rules.size(), 0)) << "every SIGTERM goes before the first look";
    for (size_t i = 0; i < rules.size(); ++i)
        EXPECT_EQ(fakes[i]->sentSignals(), rules[i].expected) << rules[i].name;
}

TEST(StopEscalationSequence, StopNowWithEveryOneDoneSendsNoSigkill)
{
    std::vector<int> sent;
    QList<StopEscalation::Stoppable> all;
    for (int i = 0; i < 3; ++i) {
        all.append({[&sent](int signal) { sent.push_back(signal); },
                    [&sent] { return !sent.empty(); }});
    }
    StopEscalation::stopNow(all, 20s, 1ms);
    EXPECT_EQ(sent, (std::vector<int>{SIGTERM, SIGTERM, SIGTERM}));
}

// ---------------------------------------------------------------- real process groups

// Start scripts, each the leader of a group of its own.
class StopEscalationTest : public ProcessSandbox
{
protected:
    static constexpr const char *kEndsOnTerm =
        "trap 'sleep 0.2; touch \"$1/ended-$N\"; exit 0' TERM\n"
        "touch \"$1/ready-$N\"\n"
        "while :; do sleep 0.05; done\n";
    static constexpr const char *kIgnoresTerm =
        "trap '' TERM\n"
        "touch \"$1/ready-$N\"\n"
        "while :; do sleep 0.05; done\n";
};

TEST_F(StopEscalationTest, GroupsEndTheirOwnWayOrAreKilled)
{
    struct Row {
        const char *what;
        const char *body;
        StopEscalation::Timing timing;
        std::vector<int> expected;
        bool endedByItself;
    };
    // The kill bound of the first row is far off: the script has all the
    // time a loaded machine may need to end by itself.
    const Row rows[] = {
        {"a script that traps TERM and exits after a moment ends without SIGKILL", kEndsOnTerm, {100ms, 60s, 0ms},
         {SIGTERM}, true},
        {"a script that ignores TERM is killed", kIgnoresTerm, {50ms, 500ms, 60s}, {SIGTERM, SIGKILL}, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        const pid_t group = startScript(row.body);
        ASSERT_GT(group, 1);
        const int n = lastScript();
        auto target = std::make_shared<StopTarget>(StopTarget::ownGroup(group));
        std::vector<int> sent;
        std::vector<bool> finished;
        StopEscalation *stop = StopEscalation::start(
            [target, &sent](int signal) {
                sent.push_back(signal);
                target->send(signal);
            },
            [target] { return target->isGone(); }, row.timing);
        QObject::connect(stop, &StopEscalation::finished, [&finished](bool succeeded) { finished.push_back(succeeded); });

        ASSERT_TRUE(waitUntil([&] { return !finished.empty(); }, 90s));
        EXPECT_EQ(finished, std::vector<bool>{true});
        EXPECT_EQ(sent, row.expected);
        EXPECT_FALSE(ProcessSignals::groupExists(group));
        EXPECT_EQ(QFileInfo::exists(path(QStringLiteral("ended-%1").arg(n))), row.endedByItself);
    }
}

TEST_F(StopEscalationTest, StopNowLeavesNoneOfTwentyGroups)
{
    std::vector<pid_t> groups;
    for (int i = 0; i < 20; ++i)
        groups.push_back(startScript(i % 2 ? kIgnoresTerm : kEndsOnTerm));
    QList<StopEscalation::Stoppable> all;
    for (const pid_t group : groups) {
        ASSERT_GT(group, 1);
        auto target = std::make_shared<StopTarget>(StopTarget::ownGroup(group));
        all.append({[target](int signal) { target->send(signal); }, [target] { return target->isGone(); }});
    }

    StopEscalation::stopNow(all, 300ms);

    // What is left are zombies at most, until they are reaped.
    EXPECT_TRUE(waitUntil([&] {
        for (const pid_t group : groups) {
            if (ProcessSignals::groupExists(group))
                return false;
        }
        return true;
    }));
    for (const pid_t group : groups) {
        for (const pid_t member : ProcTable::groupMembers(group))
            ADD_FAILURE() << "group " << group << " still holds " << member;
    }
}

}
