/*
 * Loads app/StatusDot.qml through an ItemHost and checks the dot in three ways: by its QML
 * properties, by the child objects found by name, and by the pixels of the grabbed window. A test
 * hands a RunState to QML as a number and compares the outcome with the colours of the shared
 * Theme. That Theme outlives a single test, so TearDown puts back the settings that tests change.
 * The pulse runs in real time, so its opacity is polled with waitUntil instead of being read once.
 */
#include "RunStateLook.h"
#include "RunStateStyle.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

class StatusDotTest : public ::testing::Test
{
protected:
    // Theme::shared() is one object for the whole process. Dark mode or reduced motion left on
    // would change the colours and the pulse that the next test sees.
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
    }

    // The item sits at (20, 20), so at the default size of 12 it covers 20 to 32 on both axes and
    // its centre is pixel (26, 26), the point the colour checks read. A failed load is reported
    // here but the null pointer is still returned, so callers assert on it before going on.
    QQuickItem *dot(RunState state, double size = 12)
    {
        QQuickItem *made = host.add(QStringLiteral("app/StatusDot.qml"),
                                    {{"runState", RunStateLook::number(state)}, {"size", size}}, QPointF(20, 20));
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    static QQuickItem *circle(QQuickItem *dot)
    {
        const QList<QQuickItem *> found = itemsNamed(dot, QStringLiteral("statusDotCircle"));
        return found.isEmpty() ? nullptr : found.first();
    }
    // Searched for as a plain QObject, so it is found whether or not it is a visual item.
    static QObject *pulse(QQuickItem *dot) { return dot->findChild<QObject *>(QStringLiteral("statusDotPulse")); }
    static double opacity(QQuickItem *dot) { return circle(dot)->opacity(); }

    // Declared before the host, so it is built first and destroyed last and exists for the host's
    // whole life.
    MessageCatcher catcher;
    ItemHost host;
};

TEST_F(StatusDotTest, DrawsEachStateInItsColour)
{
    struct Row {
        RunState state;
        QColor colour;
    };
    const Row rows[] = {
        {RunState::live, Theme::live()},
        {RunState::unhealthy, Theme::shared().busy()},
        {RunState::failed, Theme::shared().failure()},
    };
    for (const Row &row : rows) {
        QQuickItem *made = dot(row.state);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->implicitWidth(), 12);
        EXPECT_TRUE(made->isVisible());
        EXPECT_EQ(made->property("title").toString(), title(row.state));
        const QImage picture = host.grab();
        EXPECT_TRUE(sameColour(picture.pixelColor(26, 26), row.colour)) << title(row.state).toStdString();
        // A circle, not a square: its bounding box's corner is the window.
        EXPECT_TRUE(sameColour(picture.pixelColor(20, 20), Theme::shared().windowBackground())) << title(row.state).toStdString();
        // Steady: no pulse, full strength.
        EXPECT_FALSE(pulse(made)->property("running").toBool());
        EXPECT_EQ(opacity(made), 1);
        // The next state is loaded at the same place, so this dot has to be gone before the next
        // picture is taken.
        delete made;
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(StatusDotTest, AStoppedImletHasNoDotAndTakesNoRoom)
{
    QQuickItem *made = dot(RunState::stopped);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->implicitWidth(), 0);
    EXPECT_EQ(made->implicitHeight(), 0);
    EXPECT_FALSE(made->isVisible());
    // This pixel would be the centre of a dot of size 12; with the item hidden it shows the bare
    // window.
    EXPECT_TRUE(sameColour(host.grab().pixelColor(26, 26), Theme::shared().windowBackground()));
}

TEST_F(StatusDotTest, StartingAndStoppingPulseBetweenFullAndFaint)
{
    for (const RunState state : {RunState::starting, RunState::stopping}) {
        QQuickItem *made = dot(state);
        ASSERT_TRUE(made);
        EXPECT_TRUE(pulse(made)->property("running").toBool());
        // The opacity is sampled while it moves, so the test waits for a value near the faint end,
        // below 0.45, and not for the end itself. The floor of 0.35 is checked next, with 1e-6
        // allowed for rounding.
        EXPECT_TRUE(waitUntil([&] { return opacity(made) < 0.45; })) << title(state).toStdString();
        EXPECT_GE(opacity(made), 0.35 - 1e-6);
        // Coming back above 0.95 after the low point shows a pulse and not a single fade.
        EXPECT_TRUE(waitUntil([&] { return opacity(made) > 0.95; })) << title(state).toStdString();
        delete made;
    }
}

TEST_F(StatusDotTest, ADotThatTurnsLiveEndsAtFullStrength)
{
    QQuickItem *made = dot(RunState::starting);
    ASSERT_TRUE(made);
    // The state changes only once the opacity is clearly below 1; otherwise a dot that never came
    // back to full strength could pass.
    ASSERT_TRUE(waitUntil([&] { return opacity(made) < 0.6; }));
    made->setProperty("runState", RunStateLook::number(RunState::live));
    EXPECT_FALSE(pulse(made)->property("running").toBool());
    EXPECT_TRUE(waitUntil([&] { return opacity(made) == 1; }));
    EXPECT_TRUE(sameColour(circle(made)->property("color").value<QColor>(), Theme::live()));
}

TEST_F(StatusDotTest, LessMotionGivesASteadyDot)
{
    Theme::shared().setReduceMotion(true);
    QQuickItem *made = dot(RunState::starting);
    ASSERT_TRUE(made);
    EXPECT_FALSE(pulse(made)->property("running").toBool());
    QTest::qWait(300);
    EXPECT_EQ(opacity(made), 1);
    EXPECT_TRUE(sameColour(host.grab().pixelColor(26, 26), Theme::shared().busy()));

    // Asking for less motion while a dot pulses calms it.
    Theme::shared().setReduceMotion(false);
    // The same dot has to start pulsing again by itself, so the setting is followed while the dot
    // lives and not only read when it is made.
    ASSERT_TRUE(waitUntil([&] { return opacity(made) < 0.6; }));
    Theme::shared().setReduceMotion(true);
    EXPECT_TRUE(waitUntil([&] { return opacity(made) == 1; }));
}

TEST_F(StatusDotTest, FollowsTheAppearance)
{
    QQuickItem *made = dot(RunState::failed);
    ASSERT_TRUE(made);
    Theme::shared().setDark(true);
    // failure() is read again after each switch, so the pixel is compared with the colour of the
    // appearance then in force. The dot is not reloaded and has to repaint.
    EXPECT_TRUE(sameColour(host.grab().pixelColor(26, 26), Theme::shared().failure()));
    Theme::shared().setDark(false);
    EXPECT_TRUE(sameColour(host.grab().pixelColor(26, 26), Theme::shared().failure()));
}

TEST_F(StatusDotTest, TakesTheSizeItIsGiven)
{
    for (const double size : {5.0, 6.0, 7.0, 8.0, 12.0}) {
        QQuickItem *made = dot(RunState::live, size);
        ASSERT_TRUE(made);
        EXPECT_EQ(made->implicitWidth(), size);
        EXPECT_EQ(circle(made)->width(), size);
        delete made;
    }
    // No size is passed, so this reads the component's own default of 6 and not the default
    // argument of dot(), which is 12.
    QQuickItem *plain = host.add(QStringLiteral("app/StatusDot.qml"), {{"runState", RunStateLook::number(RunState::live)}});
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->implicitWidth(), 6);
}

}
