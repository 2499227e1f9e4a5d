/*
 * Runs an AnimationsPortal against a fake settings portal and checks when animations count as
 * switched off. The answers arrive some time after start(), so the checks wait for the state to
 * change or for the bus to settle before they look. Two tests work over the bus, while the last
 * calls the static fromValue() directly with ready-made values.
 */
#include "AnimationsPortal.h"

#include "support/FakeSettingsPortal.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

const QString kNamespace = QStringLiteral("org.gnome.desktop.interface");
const QString kKey = QStringLiteral("enable-animations");

TEST(AnimationsPortal, ReadsTheSwitchThroughEitherMethodAndFollowsIt)
{
    for (const bool readOne : {true, false}) {
        SCOPED_TRACE(readOne ? "ReadOne" : "an older portal with Read only");
        FakeSettingsPortal fake(QVariant::fromValue(0u), {.offersReadOne = readOne});
        fake.setSetting(kNamespace, kKey, false);
        AnimationsPortal portal;
        portal.start();
        // Animations stay on until an answer says otherwise, so seeing them off proves that the
        // stored false was read.
        ASSERT_TRUE(waitUntil([&] { return !portal.enabled(); }));

        fake.changeOther(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"),
                         QVariant::fromValue(1u));
        // This key shares the namespace and carries true, so a portal that looked at the namespace
        // alone would switch animations on here.
        fake.changeOther(kNamespace, QStringLiteral("enable-hot-corners"), true);
        fake.settle();
        EXPECT_FALSE(portal.enabled()) << "other keys change nothing";
        fake.changeSetting(kNamespace, kKey, true);
        EXPECT_TRUE(waitUntil([&] { return portal.enabled(); }));
    }
}

// No portal, or a portal without the key, means animations as usual.
TEST(AnimationsPortal, WithoutAnAnswerAnimationsStayOn)
{
    MessageCatcher catcher;
    {
        AnimationsPortal portal;
        QSignalSpy changes(&portal, &AnimationsPortal::enabledChanged);
        portal.start();
        settleBusDaemon();
        EXPECT_TRUE(portal.enabled());
        EXPECT_EQ(changes.size(), 0);
    }
    FakeSettingsPortal fake;
    AnimationsPortal portal;
    QSignalSpy changes(&portal, &AnimationsPortal::enabledChanged);
    portal.start();
    // Waiting for the first recorded call shows that the portal did ask; without it the checks
    // below could pass before any question was sent.
    ASSERT_TRUE(waitUntil([&] { return fake.calls().size() >= 1; }));
    fake.settle();
    EXPECT_TRUE(portal.enabled());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST(AnimationsPortal, OnlyABooleanFalseSwitchesThemOff)
{
    // Wraps a value in one D-Bus variant; calling it twice gives the doubly wrapped false of the
    // second row.
    const auto inVariant = [](const QVariant &value) { return QVariant::fromValue(QDBusVariant(value)); };
    struct Row {
        const char *what;
        QVariant value;
        bool enabled;
    };
    const Row rows[] = {
        {"false", false, false},
        {"false inside two variants, as Read answers", inVariant(inVariant(false)), false},
        {"true", true, true},
        {"the number 0 is no Boolean", QVariant::fromValue(0u), true},
        {"the text \"false\" is no Boolean", QStringLiteral("false"), true},
        {"nothing", QVariant(), true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(AnimationsPortal::fromValue(row.value), row.enabled);
    }
}

} // namespace
