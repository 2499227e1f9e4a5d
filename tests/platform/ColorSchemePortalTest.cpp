/*
 * Checks how ColorSchemePortal turns the desktop portal's colour scheme setting into dark, light
 * or no preference, mostly with a FakeSettingsPortal answering its calls. Where the first answer
 * matters, the fake is built before start(), since that is when the portal asks. The tests wait
 * for a recorded call or for the preference itself, and call settle() before checking that nothing
 * more has changed. The last table calls fromValue() directly and involves no portal at all.
 */
#include "ColorSchemePortal.h"

#include "support/FakeSettingsPortal.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QDBusVariant>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

using Preference = ColorSchemePortal::Preference;

// Used twice over, this gives the nesting of a variant inside a variant that Read answers with.
QVariant inVariant(const QVariant &value)
{
    return QVariant::fromValue(QDBusVariant(value));
}

TEST(ColorSchemePortal, ReadsThePortalsValueThroughEitherMethod)
{
    struct Row {
        const char *what;
        bool offersReadOne;
        uint value;
        Preference expected;
        // The exact calls in order: ReadOne is tried first, and Read follows only when ReadOne is
        // not offered.
        QStringList calls;
    };
    const Row rows[] = {
        {"dark through ReadOne", true, 1, Preference::dark, {"ReadOne"}},
        {"light through ReadOne", true, 2, Preference::light, {"ReadOne"}},
        {"no preference through ReadOne", true, 0, Preference::none, {"ReadOne"}},
        {"an older portal answers dark through Read, a variant deeper", false, 1, Preference::dark,
         {"ReadOne", "Read"}},
        {"an older portal answers light through Read", false, 2, Preference::light, {"ReadOne", "Read"}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeSettingsPortal fake(QVariant::fromValue(row.value), {.offersReadOne = row.offersReadOne});
        ASSERT_TRUE(fake.registered());
        ColorSchemePortal portal;
        portal.start();
        // Waits for at least the expected number, so that a call too many does not stall here but
        // fails the exact comparison below.
        ASSERT_TRUE(waitUntil([&] { return fake.calls().size() >= row.calls.size(); }));
        // A recorded call only shows that the question arrived; the answer still has to travel
        // back before the preference can be checked.
        fake.settle();
        EXPECT_EQ(portal.preference(), row.expected);
        EXPECT_EQ(portal.prefersDark(), row.expected == Preference::dark);
        EXPECT_EQ(fake.calls(), row.calls);
    }
}

TEST(ColorSchemePortal, FollowsTheColourSchemeAndNothingElse)
{
    FakeSettingsPortal fake(QVariant::fromValue(0u));
    ColorSchemePortal portal;
    // Attached before start(), so that a signal caused by the first answer would be counted too.
    QSignalSpy changes(&portal, &ColorSchemePortal::preferenceChanged);
    portal.start();
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));
    fake.settle();
    EXPECT_EQ(portal.preference(), Preference::none);
    EXPECT_EQ(changes.size(), 0) << "no preference is where it starts";

    fake.changeColorScheme(QVariant::fromValue(1u));
    ASSERT_TRUE(waitUntil([&] { return portal.prefersDark(); }));
    fake.changeColorScheme(QVariant::fromValue(2u));
    // Each change is awaited before the next is sent, so that each one is seen as a step of its
    // own.
    ASSERT_TRUE(waitUntil([&] { return portal.preference() == Preference::light; }));

    // First another key in the right namespace, then the right key in another namespace. Both
    // carry 1, which would turn the current light into dark if either name went unchecked.
    fake.changeOther(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("accent-color"),
                     QVariant::fromValue(1u));
    fake.changeOther(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("color-scheme"),
                     QVariant::fromValue(1u));
    fake.settle();
    EXPECT_EQ(portal.preference(), Preference::light) << "other keys and namespaces leave it alone";

    fake.changeColorScheme(QVariant::fromValue(0u));
    ASSERT_TRUE(waitUntil([&] { return portal.preference() == Preference::none; }));
    // None to dark, dark to light, light to none. The first answer of 0 and the two foreign
    // changes add nothing.
    EXPECT_EQ(changes.size(), 3);
}

TEST(ColorSchemePortal, AChangeThatOvertakesTheFirstAnswerWins)
{
    // Holding the answers back fixes the order: the change is sure to arrive before the reply to
    // the first question.
    FakeSettingsPortal fake(QVariant::fromValue(1u), {.holdAnswers = true});
    ColorSchemePortal portal;
    portal.start();
    // The question has to be out before the change is sent; otherwise the answer would not be
    // overtaken.
    ASSERT_TRUE(waitUntil([&] { return !fake.calls().isEmpty(); }));

    fake.changeColorScheme(QVariant::fromValue(2u));
    ASSERT_TRUE(waitUntil([&] { return portal.preference() == Preference::light; }));
    fake.releaseAnswers();
    fake.settle();
    EXPECT_EQ(portal.preference(), Preference::light) << "the held answer said dark, from before the change";
}

TEST(ColorSchemePortal, WithoutAPortalThereIsNoPreferenceAndNoComplaint)
{
    // Created before the portal, so it also catches messages from its construction and start.
    MessageCatcher catcher;
    ColorSchemePortal portal;
    QSignalSpy changes(&portal, &ColorSchemePortal::preferenceChanged);
    portal.start();
    // There is no fake to settle here, so the test settles the bus daemon itself.
    settleBusDaemon();
    EXPECT_EQ(portal.preference(), Preference::none);
    EXPECT_FALSE(portal.prefersDark());
    EXPECT_EQ(changes.size(), 0);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();

    // A portal that the session starts later is read when it appears.
    FakeSettingsPortal late(QVariant::fromValue(1u));
    // start() is not called again, so the portal has to notice the new service on its own.
    ASSERT_TRUE(waitUntil([&] { return portal.prefersDark(); }));
}

TEST(ColorSchemePortal, OnlyTheNumbersOneAndTwoMeanSomething)
{
    struct Row {
        const char *what;
        QVariant value;
        Preference expected;
    };
    // The value's type counts as well as its number. QVariant would convert the text, the fraction
    // and the truth value to 1, which means dark, so a plain toUInt() would let them through.
    const Row rows[] = {
        {"dark as the portal's unsigned", QVariant::fromValue(1u), Preference::dark},
        {"light as the portal's unsigned", QVariant::fromValue(2u), Preference::light},
        {"a signed number", QVariant::fromValue(1), Preference::dark},
        {"a byte", QVariant::fromValue(uchar(2)), Preference::light},
        {"inside two variants, as Read answers", inVariant(inVariant(QVariant::fromValue(1u))), Preference::dark},
        {"no preference", QVariant::fromValue(0u), Preference::none},
        {"a number the portal does not define", QVariant::fromValue(3u), Preference::none},
        {"a text", QVariant(QStringLiteral("1")), Preference::none},
        {"a fraction", QVariant(1.0), Preference::none},
        {"a truth value", QVariant(true), Preference::none},
        {"nothing", QVariant(), Preference::none},
    };
    for (const Row &row : rows)
        EXPECT_EQ(ColorSchemePortal::fromValue(row.value), row.expected) << row.what;
}

}
