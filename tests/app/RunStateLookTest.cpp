/*
 * Checks how a run state becomes a title, a dot colour and a pulse: first as a table tried under
 * light, dark, full and reduced motion, then through the signals a look sends. The looks read the
 * shared Theme, which outlives a test, so the fixture puts it back to light with full motion
 * afterwards.
 */
#include "RunStateLook.h"
#include "Theme.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <functional>

namespace {

class RunStateLookTest : public ::testing::Test
{
protected:
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
    }
};

struct Row {
    RunState state;
    const char *title;
    std::function<QColor()> colour; // empty: no dot
    bool pulses;
};

// Colours are functions because the busy and failure colours depend on the theme at the moment of
// asking. A colour stored here would be fixed before the loops below switch the appearance.
const Row kRows[] = {
    {RunState::stopped, "Not running", {}, false},
    {RunState::starting, "Starting\u2026", [] { return Theme::shared().busy(); }, true},
    {RunState::live, "Live", [] { return Theme::live(); }, false},
    {RunState::unhealthy, "Not responding", [] { return Theme::shared().busy(); }, false},
    {RunState::stopping, "Stopping\u2026", [] { return Theme::shared().busy(); }, true},
    {RunState::failed, "Failed", [] { return Theme::shared().failure(); }, false},
};

TEST_F(RunStateLookTest, ShowsEachStateInBothAppearancesAndMotions)
{
    for (const bool dark : {false, true}) {
        for (const bool reduceMotion : {false, true}) {
            Theme::shared().setDark(dark);
            Theme::shared().setReduceMotion(reduceMotion);
            for (const Row &row : kRows) {
                RunStateLook look;
                look.setStateNumber(RunStateLook::number(row.state));
                const std::string where = std::string(row.title) + (dark ? ", dark" : ", light")
                    + (reduceMotion ? ", less motion" : "");
                EXPECT_EQ(look.state(), row.state) << where;
                EXPECT_EQ(look.title().toStdString(), row.title) << where;
                EXPECT_EQ(look.shown(), bool(row.colour)) << where;
                EXPECT_EQ(look.color(), row.colour ? row.colour() : QColor(Qt::transparent)) << where;
                EXPECT_EQ(look.pulses(), row.pulses && !reduceMotion) << where;
            }
        }
    }
}

TEST_F(RunStateLookTest, ANumberThatIsNoStateShowsStopped)
{
    for (const int number : {-1, 6, 42}) {
        RunStateLook look;
        // Starting from live makes the fallback visible: a look that merely ignored the bad number
        // would stay live.
        look.setStateNumber(RunStateLook::number(RunState::live));
        look.setStateNumber(number);
        EXPECT_EQ(look.state(), RunState::stopped) << number;
        EXPECT_FALSE(look.shown()) << number;
    }
}

// A dot redraws when its colour or its pulse changes, and only then.
TEST_F(RunStateLookTest, TellsWhatChanged)
{
    RunStateLook look;
    QSignalSpy state(&look, &RunStateLook::stateChanged);
    QSignalSpy colour(&look, &RunStateLook::colorChanged);
    QSignalSpy pulse(&look, &RunStateLook::pulsesChanged);

    look.setState(RunState::starting);
    // The spies are never cleared, so the counts in this test add up from step to step.
    EXPECT_EQ(state.count(), 1);
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(pulse.count(), 1);

    // Same orange, no more pulse.
    look.setState(RunState::unhealthy);
    EXPECT_EQ(state.count(), 2);
    EXPECT_EQ(colour.count(), 1);
    EXPECT_EQ(pulse.count(), 2);

    look.setState(RunState::unhealthy);
    EXPECT_EQ(state.count(), 2);

    look.setState(RunState::stopping);
    EXPECT_EQ(pulse.count(), 3);
    Theme::shared().setReduceMotion(true);
    EXPECT_EQ(pulse.count(), 4);
    EXPECT_FALSE(look.pulses());
    Theme::shared().setDark(true);
    // Starting, unhealthy and stopping share one colour, so the count stayed at 1 until the
    // appearance changed under a busy look.
    EXPECT_EQ(colour.count(), 2);
    EXPECT_EQ(look.color(), Theme::shared().busy());

    // A steady state does not hear of motion.
    look.setState(RunState::live);
    // Counted after the switch to live, so that only a signal caused by the motion setting could
    // raise it.
    const int pulsesBefore = pulse.count();
    Theme::shared().setReduceMotion(false);
    EXPECT_EQ(pulse.count(), pulsesBefore);
}

}
