/*
 * Tests how ThemeController turns the stored appearance setting and the desktop's colour scheme
 * into the shared Theme and the application palette. A fake settings portal plays the desktop,
 * where 1 means dark and both 0 and 2 lead to light; its answers arrive later, so tests wait for
 * them, whereas a changed setting has to show at once. Theme and palette belong to the whole
 * process, so the fixture puts them back after each test. Other tests follow the palette into a
 * QML control and the animations switch into reduceMotion.
 */
#include "ThemeController.h"

#include "Defaults.h"
#include "Theme.h"
#include "support/FakeSettingsPortal.h"
#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"
#include "support/WaitFor.h"

#include <QGuiApplication>
#include <QPalette>
#include <QQuickItem>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>

namespace {

// Written out as numbers and not read from Theme, so that a changed theme colour fails the tests
// instead of changing the expectation with it.
const QColor kLightWindow(236, 236, 236);
const QColor kDarkWindow(50, 50, 50);

// Leaves the shared theme and the application palette light, as every other
// test expects them.
class ThemeControllerTest : public Sandbox
{
protected:
    void TearDown() override
    {
        // The controller goes first: while alive it could still react to the desktop or the
        // setting and undo the resets that follow.
        controller.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        // A default-constructed palette sets no roles, so this withdraws the application's
        // override and brings the default palette back.
        QGuiApplication::setPalette(QPalette());
        Sandbox::TearDown();
    }

    // Writes the setting before the controller exists, so that start() already finds it; without a
    // value the setting is left as it is. It does not wait for the desktop's answer.
    void startWith(const std::optional<QString> &appearance)
    {
        if (appearance)
            Defaults::shared().setValue("appearance", *appearance);
        controller = std::make_unique<ThemeController>(Defaults::shared());
        controller->start();
    }

    // Theme, application palette and controller agree on one scheme.
    static ::testing::AssertionResult drawn(bool dark)
    {
        const QPalette palette = QGuiApplication::palette();
        // The checks stop at the first mismatch, so the failure text names the value that differs.
        // Nothing here waits: callers first wait for whatever change they expect.
        if (Theme::shared().dark() != dark)
            return ::testing::AssertionFailure() << "Theme.dark is " << Theme::shared().dark();
        const QColor window = palette.color(QPalette::Window);
        if (window != (dark ? kDarkWindow : kLightWindow))
            return ::testing::AssertionFailure() << "palette window is " << window.name().toStdString();
        if (window != Theme::shared().windowBackground())
            return ::testing::AssertionFailure() << "palette and theme disagree on the window colour";
        if (palette.color(QPalette::Highlight) != Theme::accent())
            return ::testing::AssertionFailure() << "highlight is " << palette.color(QPalette::Highlight).name().toStdString();
        return ::testing::AssertionSuccess();
    }

    std::unique_ptr<ThemeController> controller;
};

TEST_F(ThemeControllerTest, SystemFollowsTheDesktopLive)
{
    FakeSettingsPortal portal(QVariant::fromValue(1u));
    ASSERT_TRUE(portal.registered());
    startWith(QStringLiteral("system"));
    // The portal already says dark, but its answer has not been processed yet, so this sees the
    // state the controller begins with.
    EXPECT_TRUE(drawn(false)) << "light until the desktop has answered";

    ASSERT_TRUE(waitUntil([] { return Theme::shared().dark(); }));
    // Only the theme was waited for. That the palette passes without a further wait shows that
    // both change together.
    EXPECT_TRUE(drawn(true));
    portal.changeColorScheme(QVariant::fromValue(2u));
    ASSERT_TRUE(waitUntil([] { return !Theme::shared().dark(); }));
    EXPECT_TRUE(drawn(false));
    // Dark has to come back before the 0 below. Straight after 2 the theme would already be light,
    // and the wait for 0 would end without any change having arrived.
    portal.changeColorScheme(QVariant::fromValue(1u));
    ASSERT_TRUE(waitUntil([] { return Theme::shared().dark(); }));
    EXPECT_TRUE(drawn(true));
    portal.changeColorScheme(QVariant::fromValue(0u));
    ASSERT_TRUE(waitUntil([] { return !Theme::shared().dark(); })) << "no preference is light";
    EXPECT_TRUE(drawn(false));
}

TEST_F(ThemeControllerTest, TheViewsPaletteFollows)
{
    FakeSettingsPortal portal(QVariant::fromValue(2u));
    startWith(QStringLiteral("system"));
    // Collects messages from here on, so that a QML warning raised while the palette changes fails
    // the test at its end.
    MessageCatcher catcher;
    QTemporaryDir dir;
    // The control paints its background with its palette's window colour, which turns a palette
    // change into a pixel that can be read back.
    const QString file = dir.filePath("Control.qml");
    {
        // The inner scope closes the file, so its text is on disk before the QML engine loads it.
        QFile out(file);
        ASSERT_TRUE(out.open(QIODevice::WriteOnly));
        out.write("import QtQuick\nimport QtQuick.Controls\nControl { width: 20; height: 20\n"
                  "  background: Rectangle { color: parent.palette.window } }\n");
    }
    ItemHost host(QSize(40, 40));
    QQuickItem *control = host.add(QUrl::fromLocalFile(file), {}, QPointF(10, 10));
    ASSERT_TRUE(control) << host.errors().join('\n').toStdString();

    // A control made outside a window starts from the style's own palette
    // until the next change reaches it; in the application controls are
    // made inside their windows, which start from the application's.
    portal.changeColorScheme(QVariant::fromValue(1u));
    // The control is 20 by 20 at (10, 10) and so covers 10 to 29 both ways. The pixel (20, 20)
    // lies inside it, while one such as (5, 5) would show only the window behind.
    ASSERT_TRUE(waitUntil([&] { return host.grab().pixelColor(20, 20) == kDarkWindow; }))
        << host.grab().pixelColor(20, 20).name().toStdString();
    portal.changeColorScheme(QVariant::fromValue(2u));
    ASSERT_TRUE(waitUntil([&] { return host.grab().pixelColor(20, 20) == kLightWindow; }))
        << host.grab().pixelColor(20, 20).name().toStdString();
    EXPECT_EQ(host.window().property("palette").value<QObject *>()->property("window").value<QColor>(), kLightWindow)
        << "the window itself follows too";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ThemeControllerTest, AChosenAppearanceIgnoresTheDesktop)
{
    struct Row {
        const char *what;
        QString appearance;
        uint desktop;
        uint desktopLater;
        bool dark;
    };
    const Row rows[] = {
        {"light on a dark desktop", "light", 1, 1, false},
        {"light while the desktop turns dark", "light", 2, 1, false},
        {"dark on a light desktop", "dark", 2, 2, true},
        {"dark while the desktop turns light", "dark", 1, 2, true},
        {"dark on a desktop without preference", "dark", 0, 0, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.what);
        FakeSettingsPortal portal(QVariant::fromValue(row.desktop));
        startWith(row.appearance);
        EXPECT_TRUE(drawn(row.dark)) << "at once";
        // The desktop's preference is tracked even when the setting overrides it. For a desktop of
        // 1 this wait ends only once the answer has arrived, so the later check sees a controller
        // that knows of the dark desktop and still ignores it.
        ASSERT_TRUE(waitUntil([&] { return controller->desktopPrefersDark() == (row.desktop == 1); }));
        portal.changeColorScheme(QVariant::fromValue(row.desktopLater));
        ASSERT_TRUE(waitUntil([&] { return controller->desktopPrefersDark() == (row.desktopLater == 1); }));
        EXPECT_TRUE(drawn(row.dark));
        // Without this the old controller would live on until startWith() assigns the next one,
        // and for a while two controllers would write to the same theme.
        controller.reset();
    }
}

TEST_F(ThemeControllerTest, WithoutAPortalSystemIsLightAndQuiet)
{
    // Made before the controller starts, so that a warning about the absent portal would be caught
    // too.
    MessageCatcher catcher;
    startWith(QStringLiteral("system"));
    settleBusDaemon();
    EXPECT_TRUE(drawn(false));
    EXPECT_FALSE(controller->desktopPrefersDark());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(ThemeControllerTest, ChangingTheSettingSwitchesAtOnce)
{
    FakeSettingsPortal portal(QVariant::fromValue(1u));
    startWith(QStringLiteral("light"));
    // The desktop's answer has to be known before the steps begin. They do not wait, so system can
    // turn dark at once only if the preference is already there.
    ASSERT_TRUE(waitUntil([&] { return controller->desktopPrefersDark(); }));
    EXPECT_TRUE(drawn(false));

    struct Step {
        const char *what;
        std::optional<QString> appearance;
        bool dark;
    };
    // A light step stands between the dark ones, so each dark result is a real change and not left
    // over from the step before.
    const Step steps[] = {
        {"dark", QStringLiteral("dark"), true},
        {"light", QStringLiteral("light"), false},
        {"system follows the dark desktop", QStringLiteral("system"), true},
        {"light again", QStringLiteral("light"), false},
        {"a capitalised Dark forces nothing and follows the desktop", QStringLiteral("Dark"), true},
        {"light once more", QStringLiteral("light"), false},
        {"no setting at all follows the desktop", std::nullopt, true},
    };
    for (const Step &step : steps) {
        SCOPED_TRACE(step.what);
        if (step.appearance)
            Defaults::shared().setValue("appearance", *step.appearance);
        else
            Defaults::shared().remove("appearance");
        EXPECT_TRUE(drawn(step.dark));
    }
}

}// The desktop's animations switch is the views' "reduce motion", followed
// while the application runs.
TEST_F(ThemeControllerTest, ReducedMotionFollowsTheDesktopsAnimationsSwitch)
{
    FakeSettingsPortal portal(QVariant::fromValue(2u));
    portal.setSetting("org.gnome.desktop.interface", "enable-animations", false);
    startWith(QStringLiteral("system"));
    // The sense is reversed: enable-animations false means reduceMotion true. The switch was off
    // before the controller started, so this wait covers the first read, and the two below cover
    // changes while it runs.
    ASSERT_TRUE(waitUntil([] { return Theme::shared().reduceMotion(); }));
    portal.changeSetting("org.gnome.desktop.interface", "enable-animations", true);
    ASSERT_TRUE(waitUntil([] { return !Theme::shared().reduceMotion(); }));
    portal.changeSetting("org.gnome.desktop.interface", "enable-animations", false);
    EXPECT_TRUE(waitUntil([] { return Theme::shared().reduceMotion(); }));
}


