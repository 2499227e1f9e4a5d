/*
 * Checks the shared Theme: its colours in both appearances, its change signals, the gradients, the
 * hue read from an icon and the mono font. Helper functions first lay a translucent colour over
 * the window background and then compute a contrast ratio, so that readability becomes a number to
 * compare. The tests switch the one shared Theme between light and dark and read it again after
 * each switch, so the fixture has to put it back. The icon test works on files in the sandbox.
 */
#include "Theme.h"

#include "support/Sandbox.h"

#include <QColor>
#include <QDateTime>
#include <QFile>
#include <QFontInfo>
#include <QImage>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

// Leaves the shared theme light, as every other test expects it.
class ThemeTest : public Sandbox
{
protected:
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        Sandbox::TearDown();
    }
};

// Relative luminance as WCAG defines it: each sRGB channel is made linear, then weighted. The
// weights add up to 1, so black gives 0 and white 1. Alpha is not looked at, so a translucent
// colour has to go through over() first.
double luminance(const QColor &colour)
{
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}

// The colour a translucent one gives over an opaque background.
QColor over(const QColor &top, const QColor &below)
{
    // Each channel is mixed by the upper colour's alpha: black at 0.5 over white gives 0.5 in all
    // three. The result is opaque, and the lower colour's own alpha is ignored.
    const double a = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * a + below.redF() * (1 - a)),
                            float(top.greenF() * a + below.greenF() * (1 - a)),
                            float(top.blueF() * a + below.blueF() * (1 - a)));
}

// The brighter colour goes on top of the fraction, so the order of the arguments does not matter.
// Equal colours give 1, and black with white gives 1.05 / 0.05 = 21, the largest value possible.
double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Reading through a function that takes the theme lets static colours and those of the instance
// share one table.
struct Colour {
    const char *name;
    std::function<QColor(const Theme &)> read;
    bool followsAppearance;
};

const Colour kColours[] = {
    {"accent", [](const Theme &) { return Theme::accent(); }, false},
    {"live", [](const Theme &) { return Theme::live(); }, false},
    {"warm", [](const Theme &) { return Theme::warm(); }, false},
    {"markInk", [](const Theme &) { return Theme::markInk(); }, false},
    {"busy", [](const Theme &t) { return t.busy(); }, true},
    {"failure", [](const Theme &t) { return t.failure(); }, true},
    {"success", [](const Theme &t) { return t.success(); }, true},
    {"text", [](const Theme &t) { return t.text(); }, true},
    {"secondaryText", [](const Theme &t) { return t.secondaryText(); }, true},
    {"quaternaryFill", [](const Theme &t) { return t.quaternaryFill(); }, true},
    {"windowBackground", [](const Theme &t) { return t.windowBackground(); }, true},
};

TEST_F(ThemeTest, DesktopColoursFollowDarkAndBrandColoursStay)
{
    Theme &theme = Theme::shared();
    for (const Colour &colour : kColours) {
        theme.setDark(false);
        const QColor light = colour.read(theme);
        theme.setDark(true);
        const QColor dark = colour.read(theme);
        // Compares in both directions: a colour that should follow the appearance but stays fails,
        // and so does a fixed one that changes.
        EXPECT_EQ(light != dark, colour.followsAppearance) << colour.name;
    }
}

TEST_F(ThemeTest, TextStaysReadableInBothAppearances)
{
    Theme &theme = Theme::shared();
    for (const bool dark : {false, true}) {
        theme.setDark(dark);
        const QColor background = theme.windowBackground();
        // 7 is the WCAG ratio for enhanced contrast of normal text, and 3 the minimum for large
        // text. The colours are blended first because contrast() would ignore their alpha.
        EXPECT_GE(contrast(over(theme.text(), background), background), 7) << "dark " << dark;
        EXPECT_GE(contrast(over(theme.secondaryText(), background), background), 3) << "dark " << dark;
        // The quiet fill shows, but only just.
        const double fill = contrast(over(theme.quaternaryFill(), background), background);
        EXPECT_GT(fill, 1.05) << "dark " << dark;
        EXPECT_LT(fill, 1.6) << "dark " << dark;
    }
}

TEST_F(ThemeTest, TellsOfEachChangeOnce)
{
    Theme &theme = Theme::shared();
    QSignalSpy dark(&theme, &Theme::darkChanged);
    QSignalSpy motion(&theme, &Theme::reduceMotionChanged);
    theme.setDark(true);
    theme.setDark(true);
    theme.setReduceMotion(true);
    theme.setReduceMotion(true);
    theme.setDark(false);
    // The theme starts light, as the fixture leaves it. Dark, dark, light makes two changes, and
    // the repeated call in the middle must stay silent; motion is switched on twice and changes
    // once.
    EXPECT_EQ(dark.count(), 2);
    EXPECT_EQ(motion.count(), 1);
}

// Every colour that depends on dark tells QML through darkChanged, or a
// view would keep the colour of the appearance it was made in.
TEST_F(ThemeTest, AppearanceColoursNotifyOnDarkChanged)
{
    const QMetaObject &meta = Theme::staticMetaObject;
    const QMetaMethod darkChanged = QMetaMethod::fromSignal(&Theme::darkChanged);
    Theme &theme = Theme::shared();
    // Starting at the offset skips the properties inherited from the base class.
    for (int i = meta.propertyOffset(); i < meta.propertyCount(); ++i) {
        const QMetaProperty property = meta.property(i);
        if (property.metaType() != QMetaType::fromType<QColor>())
            continue;
        theme.setDark(false);
        const QVariant light = property.read(&theme);
        theme.setDark(true);
        const QVariant inDark = property.read(&theme);
        // A colour equal in both appearances has to be declared constant, so QML bindings need no
        // signal for it.
        if (light != inDark)
            EXPECT_EQ(property.notifySignal(), darkChanged) << property.name();
        else
            EXPECT_TRUE(property.isConstant()) << property.name();
    }
}

TEST_F(ThemeTest, GradientGoesFromLightToDarkerAndMoreSaturated)
{
    for (const double hue : {0.0, 0.2, 0.5, 0.61, 0.97, 0.999}) {
        const QList<QColor> colours = Theme::gradient(hue);
        ASSERT_EQ(colours.size(), 2);
        EXPECT_NEAR(colours[0].hsvHueF(), hue, 0.001) << hue;
        EXPECT_GT(colours[0].valueF(), colours[1].valueF()) << hue;
        EXPECT_LT(colours[0].hsvSaturationF(), colours[1].hsvSaturationF()) << hue;
        EXPECT_EQ(colours[0].alphaF(), 1);
        EXPECT_EQ(colours[1].alphaF(), 1);
    }
    // The neighbouring hue wraps around the circle.
    EXPECT_NEAR(Theme::gradient(0.97)[1].hsvHueF(), 0.03, 0.001);
    // The second colour lies 0.06 further round the circle: 0.5 gives 0.56, while 0.97 gives 1.03,
    // which wraps to 0.03.
    EXPECT_NEAR(Theme::gradient(0.5)[1].hsvHueF(), 0.56, 0.001);
    EXPECT_EQ(Theme::gradientColors(0.3).size(), 2);
}

TEST_F(ThemeTest, AverageColorReadsIconsAndNoticesANewOne)
{
    EXPECT_FALSE(Theme::averageColor(std::nullopt));

    const QString file = path("icon.png");
    QImage image(32, 32, QImage::Format_ARGB32);
    image.fill(QColor(0, 0, 255));
    ASSERT_TRUE(image.save(file));
    QFile handle(file);
    ASSERT_TRUE(handle.open(QIODevice::ReadWrite));
    // Setting the file a minute back guarantees that the icon saved later has a different
    // modification time, even where file times are coarse. Path and image size stay the same, so
    // the time is what tells the two apart.
    ASSERT_TRUE(handle.setFileTime(QDateTime::currentDateTimeUtc().addSecs(-60), QFileDevice::FileModificationTime));
    handle.close();
    const std::optional<double> blue = Theme::averageColor(file);
    ASSERT_TRUE(blue);
    // The hue is a fraction of the full circle: blue at 240 of 360 degrees is 2/3, and green at
    // 120 is 1/3.
    EXPECT_NEAR(*blue, 2.0 / 3, 0.01);
    // The tilde has to resolve to the sandbox folder, where it names the same file and so gives
    // the same hue.
    EXPECT_EQ(Theme::averageColor(QStringLiteral("~/icon.png")), blue);

    // The user puts another icon in its place.
    image.fill(QColor(0, 255, 0));
    ASSERT_TRUE(image.save(file));
    const std::optional<double> green = Theme::averageColor(file);
    ASSERT_TRUE(green);
    EXPECT_NEAR(*green, 1.0 / 3, 0.01);

    // A missing file and one that is no image both give no value, so callers have to be ready for
    // an empty result.
    EXPECT_FALSE(Theme::averageColor(path("missing.png")));
    EXPECT_FALSE(Theme::averageColor(writeFile("readme.txt", "words")));
}

TEST_F(ThemeTest, MonoIsFixedPitch)
{
    const QFont mono = Theme::mono();
    // QFontInfo describes the font actually found on the system, whereas QFont only repeats what
    // was asked for.
    EXPECT_TRUE(QFontInfo(mono).fixedPitch()) << mono.family().toStdString();
    // Qt reports a point size of -1 for a font sized in pixels, so this also requires a size given
    // in points.
    EXPECT_GT(mono.pointSizeF(), 0);
}

}
