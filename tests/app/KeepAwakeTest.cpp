/*
 * Checks the rule that decides, from the setting, the runs and a choice made by hand, whether a
 * sleep inhibitor is held. Most tests pair it with a fake inhibitor that answers at once and a
 * manual clock that drives both the dates and the timers, so results can be read straight after
 * each step. The last one puts the desktop's inhibitor, a fake portal on the session bus and a
 * started store in their place, where the answers come later and have to be waited for.
 */
#include "KeepAwake.h"

#include "Defaults.h"
#include "DesktopSleepInhibitor.h"
#include "ManagedRun.h"
#include "RegistryStore.h"
#include "SleepInhibitor.h"
#include "support/FakeInhibitPortal.h"
#include "support/ManualClock.h"
#include "support/Sandbox.h"
#include "support/StartedStore.h"
#include "support/WaitFor.h"

#include <QDBusConnection>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <chrono>
#include <optional>

using namespace std::chrono_literals;

namespace {

// Answers at once, and counts what it was asked to do, so that an inhibitor
// taken twice or given up behind the rule's back shows.
class FakeInhibitor : public SleepInhibitor
{
public:
    // asks goes up on each call, even one refused or made while held; takes goes up when the
    // inhibitor is really taken. The flag changes before the signal, so a listener that reads
    // isHeld() sees the new value.
    void hold() override
    {
        ++asks;
        if (held || refuses)
            return;
        held = true;
        ++takes;
        emit heldChanged();
    }
    void release() override
    {
        if (!held)
            return;
        held = false;
        emit heldChanged();
    }
    bool isHeld() const override { return held; }

    bool held = false;
    bool refuses = false;
    int asks = 0;
    int takes = 0;
};

class KeepAwakeTest : public Sandbox
{
protected:
    // Some moment, so that dates are not the clock's zero.
    QDateTime now() const
    {
        // Dates move with the same clock as the timers, so a choice that lasts 3600 s has passed
        // at the moment its timer is due.
        return QDateTime(QDate(2026, 3, 14), QTime(9, 26), Qt::UTC).addMSecs(clock.now().count());
    }

    KeepAwake &keepAwake(SleepInhibitor &on)
    {
        m_keepAwake.emplace(on, Defaults::shared(), [this] { return now(); }, clock.timers());
        return *m_keepAwake;
    }

    void TearDown() override
    {
        m_keepAwake.reset();
        Sandbox::TearDown();
    }

    ManualClock clock;
    FakeInhibitor inhibitor;
    std::optional<KeepAwake> m_keepAwake;
};

TEST_F(KeepAwakeTest, TheRuleAsTheSettingTheRunsAndTheManualChoiceHaveIt)
{
    struct Row {
        const char *what;
        std::optional<QString> setting; // nothing: never set
        bool appsRunning;
        KeepAwake::Mode manual;
        qint64 untilSeconds; // from now, for `until`
        bool held;
        // True when the runs are the reason. A manual choice in force takes precedence, so
        // indefinitely during a run gives false, while a passed date gives the reason back to the
        // run.
        bool forApps;
    };
    // The setting is stored as text here. "false" counts as off, whereas "sometimes" is no yes or
    // no and acts as if never set, which means on.
    const Row rows[] = {
        {"nothing runs, manual off", std::nullopt, false, KeepAwake::Mode::off, 0, false, false},
        {"a run with the setting never set", std::nullopt, true, KeepAwake::Mode::off, 0, true, true},
        {"a run with the setting off", "false", true, KeepAwake::Mode::off, 0, false, false},
        {"a run with a setting of another type", "sometimes", true, KeepAwake::Mode::off, 0, true, true},
        {"indefinitely while a run runs", "true", true, KeepAwake::Mode::indefinitely, 0, true, false},
        {"indefinitely with nothing running", "false", false, KeepAwake::Mode::indefinitely, 0, true, false},
        {"until a date to come", "false", false, KeepAwake::Mode::until, 60, true, false},
        {"until a date that has passed", "false", false, KeepAwake::Mode::until, -1, false, false},
        {"until a passed date while a run runs", std::nullopt, true, KeepAwake::Mode::until, -1, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        if (row.setting)
            Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), *row.setting);
        else
            Defaults::shared().remove(QString(KeepAwake::whileRunningKey));
        FakeInhibitor fresh;
        KeepAwake &awake = keepAwake(fresh);

        awake.setAppsRunning(row.appsRunning);
        awake.setManual({row.manual, now().addSecs(row.untilSeconds)});

        EXPECT_EQ(fresh.held, row.held);
        EXPECT_EQ(awake.isActive(), row.held);
        EXPECT_EQ(awake.isActiveForApps(), row.forApps);
        // With both a run and a choice by hand, the run takes the inhibitor and the choice must
        // keep that one, not take another.
        EXPECT_LE(fresh.takes, 1);
        m_keepAwake.reset();
    }
}

TEST_F(KeepAwakeTest, AnHourChosenByHandEndsAnHourLater)
{
    Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), false);
    KeepAwake &awake = keepAwake(inhibitor);
    awake.setAppsRunning(true);
    ASSERT_FALSE(inhibitor.held);

    awake.keepAwakeFor(3600);
    EXPECT_EQ(awake.manual(), KeepAwake::Manual::until(now().addSecs(3600)));
    EXPECT_TRUE(inhibitor.held);
    EXPECT_TRUE(awake.manualIsActive());

    clock.advance(3599s);
    EXPECT_TRUE(inhibitor.held);
    QSignalSpy manualChanges(&awake, &KeepAwake::manualChanged);
    clock.advance(1s);
    EXPECT_EQ(awake.manualMode(), KeepAwake::Mode::off);
    EXPECT_EQ(manualChanges.count(), 1);
    EXPECT_FALSE(inhibitor.held);
    EXPECT_FALSE(awake.isActive());
}

// A later choice replaces the earlier one's timer: the first hour's end must
// not turn off four hours chosen after it.
TEST_F(KeepAwakeTest, ANewChoiceCancelsTheEarlierExpiry)
{
    KeepAwake &awake = keepAwake(inhibitor);
    awake.keepAwakeFor(3600);
    awake.keepAwakeFor(14400);
    // Two hours lie past the first choice's end and before the second's, at four. The 3 h further
    // down bring the time to five, and the indefinite choice must survive that end too.
    clock.advance(2h);
    EXPECT_EQ(awake.manualMode(), KeepAwake::Mode::until);
    EXPECT_TRUE(inhibitor.held);

    awake.keepAwakeIndefinitely();
    clock.advance(3h);
    EXPECT_EQ(awake.manualMode(), KeepAwake::Mode::indefinitely);
    EXPECT_TRUE(inhibitor.held);
}

TEST_F(KeepAwakeTest, ADateInThePastTurnsTheChoiceOffAtOnce)
{
    KeepAwake &awake = keepAwake(inhibitor);
    awake.setManual(KeepAwake::Manual::until(now().addSecs(-10)));
    EXPECT_FALSE(inhibitor.held);
    EXPECT_FALSE(awake.manualIsActive());
    // The mode still says until although the date counts for nothing: the switch to off comes from
    // a timer, due at once, which runs with the next advance, even one of 0 ms.
    EXPECT_EQ(awake.manualMode(), KeepAwake::Mode::until);

    clock.advance(0ms);
    EXPECT_EQ(awake.manualMode(), KeepAwake::Mode::off);
    EXPECT_EQ(inhibitor.asks, 0);
}

TEST_F(KeepAwakeTest, TurningTheManualChoiceOffKeepsTheInhibitorWhileImletsRun)
{
    KeepAwake &awake = keepAwake(inhibitor);
    awake.setAppsRunning(true);
    awake.keepAwakeIndefinitely();
    EXPECT_FALSE(awake.isActiveForApps());

    QSignalSpy forApps(&awake, &KeepAwake::isActiveForAppsChanged);
    QSignalSpy active(&awake, &KeepAwake::isActiveChanged);
    awake.turnOff();
    EXPECT_TRUE(inhibitor.held);
    // The reason changes from the choice to the runs without letting go in between: a release and
    // a new hold would make this 2.
    EXPECT_EQ(inhibitor.takes, 1);
    EXPECT_TRUE(awake.isActiveForApps());
    EXPECT_EQ(forApps.count(), 1);
    EXPECT_EQ(active.count(), 0);

    // The same report again changes nothing.
    QSignalSpy running(&awake, &KeepAwake::appsRunningChanged);
    awake.setAppsRunning(true);
    EXPECT_EQ(running.count(), 0);
    EXPECT_EQ(inhibitor.takes, 1);
}

// The settings window only writes the setting.
TEST_F(KeepAwakeTest, SwitchingTheSettingOffReleasesAndOnTakesItAgain)
{
    KeepAwake &awake = keepAwake(inhibitor);
    awake.setAppsRunning(true);
    ASSERT_TRUE(inhibitor.held);
    QSignalSpy setting(&awake, &KeepAwake::whileRunningChanged);

    Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), false);
    EXPECT_FALSE(inhibitor.held);
    EXPECT_FALSE(awake.whileRunning());
    Defaults::shared().setValue(QString(KeepAwake::whileRunningKey), true);
    EXPECT_TRUE(inhibitor.held);
    EXPECT_EQ(setting.count(), 2);
    EXPECT_EQ(inhibitor.takes, 2);
}

TEST_F(KeepAwakeTest, ARefusedInhibitorLeavesItInactiveUntilTheNextTry)
{
    inhibitor.refuses = true;
    KeepAwake &awake = keepAwake(inhibitor);
    awake.setAppsRunning(true);
    EXPECT_FALSE(awake.isActive());

    inhibitor.refuses = false;
    // isActive() follows what the inhibitor holds, not what was wanted, and update() asks again.
    // Two asks in all: the report of the run and this one.
    awake.update();
    EXPECT_TRUE(awake.isActive());
    EXPECT_EQ(inhibitor.asks, 2);
}

// As the application has it: the store's runs, the desktop's inhibitor and
// a portal on the test's session bus.
TEST_F(KeepAwakeTest, ThePortalsInhibitorIsHeldWhileAnImletRuns)
{
    FakeInhibitPortal portal;
    ASSERT_TRUE(portal.registered());
    // This bus address leads nowhere, so the connection is never up and the portal on the session
    // bus is the one left to answer.
    const QDBusConnection noSystemBus =
        QDBusConnection::connectToBus(QStringLiteral("unix:path=/nonexistent/bus"), QStringLiteral("keep-awake-none"));
    DesktopSleepInhibitor desktop(QDBusConnection::sessionBus(), noSystemBus, QString(KeepAwake::reason));
    const ProjectRecord record = commandImlet("server", "exec sleep 60\n");
    writeRegistry({record});
    auto store = startedStore(registryPath());
    KeepAwake &awake = keepAwake(desktop);
    awake.follow(store.get());
    EXPECT_FALSE(awake.appsRunning());

    store->open(record, false);
    // Both are waited for, as the request goes over D-Bus and the two sides need not change at the
    // same moment.
    ASSERT_TRUE(waitUntil([&] { return awake.isActive() && portal.held() == 1; }));
    EXPECT_TRUE(awake.isActiveForApps());
    EXPECT_EQ(portal.calls(), QStringList{"4|Imlet is keeping this computer awake"});

    store->stop(record.id);
    EXPECT_TRUE(waitUntil([&] { return !awake.isActive() && portal.held() == 0; }));
    EXPECT_FALSE(awake.appsRunning());
    // KeepAwake refers to the local inhibitor and follows the store, so it goes before either;
    // TearDown() would come too late for that.
    m_keepAwake.reset();
    store.reset();
    QDBusConnection::disconnectFromBus(QStringLiteral("keep-awake-none"));
}

}
