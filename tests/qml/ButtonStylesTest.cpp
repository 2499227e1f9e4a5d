/*
 * Runs one set of tests over both button styles, with the numbers that differ between them kept in
 * a table. Each test loads the style's QML file into a small window, reads sizes and opacities
 * from the items, and presses with real mouse events where that matters. The fill is found by the
 * object name of the style's background item, so its opacity can be read apart from that of the
 * whole button.
 */
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"

#include <QQuickItem>
#include <QSignalSpy>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The two fills are opacities of the background item, not of the button. dimsWhenDisabled also
// tells the styles apart by colour: the one that dims is filled with the accent colour.
struct Style {
    const char *file;
    const char *background;
    double padding;
    double restingFill;
    double pressedFill;
    bool dimsWhenDisabled;
};

const Style kStyles[] = {
    {"app/PrimaryButtonStyle.qml", "primaryButtonBackground", 15, 1, 0.78, true},
    {"app/SecondaryButtonStyle.qml", "secondaryButtonBackground", 14, 0.55, 0.9, false},
};

class ButtonStylesTest : public ::testing::TestWithParam<Style>
{
protected:
    // Buttons land on the same spot, so a test that makes several compares their sizes, and those
    // that press make just one.
    QQuickItem *button(const QVariantMap &properties)
    {
        QQuickItem *made = host.add(QString::fromUtf8(GetParam().file), properties, QPointF(20, 20));
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    QQuickItem *background(QQuickItem *button)
    {
        const QList<QQuickItem *> found = itemsNamed(button, QString::fromUtf8(GetParam().background));
        return found.isEmpty() ? nullptr : found.first();
    }
    // The point lies 10 in from the left and at half of the 32 height, inside the button whatever
    // its text. release() uses the same point, so the pair makes a click.
    void press(QQuickItem *button)
    {
        QTest::mousePress(&host.window(), Qt::LeftButton, {}, button->mapToScene({10, 16}).toPoint());
    }
    void release(QQuickItem *button)
    {
        QTest::mouseRelease(&host.window(), Qt::LeftButton, {}, button->mapToScene({10, 16}).toPoint());
    }

    MessageCatcher catcher;
    ItemHost host{QSize(300, 120)};
};

TEST_P(ButtonStylesTest, Is32HighAndAsWideAsItsTextAndPadding)
{
    QQuickItem *made = button({{"text", "Start"}});
    ASSERT_TRUE(made);
    EXPECT_EQ(made->height(), 32);
    auto *content = made->property("contentItem").value<QQuickItem *>();
    ASSERT_TRUE(content);
    // The padding counts on both sides: a text 60 wide gives 60 + 2 * 15 = 90 in the primary style
    // and 60 + 2 * 14 = 88 in the secondary.
    EXPECT_DOUBLE_EQ(made->width(), content->implicitWidth() + 2 * GetParam().padding);

    QQuickItem *longer = button({{"text", "Start Everything"}});
    ASSERT_TRUE(longer);
    EXPECT_GT(longer->width(), made->width());
    EXPECT_EQ(longer->height(), 32);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_P(ButtonStylesTest, ShowsOutsideTextAsItIs)
{
    QQuickItem *plain = button({{"text", "notes"}});
    QQuickItem *marked = button({{"text", "<b>notes</b>"}});
    // Read as markup, the text would be the same five letters in bold and barely wider. Shown as
    // it is, it has seven characters more, which the margin of 10 can tell.
    ASSERT_TRUE(plain && marked);
    // Markup shows as its characters instead of turning into bold.
    EXPECT_GT(marked->width(), plain->width() + 10);
}

TEST_P(ButtonStylesTest, ASymbolGoesBeforeTheText)
{
    QQuickItem *plain = button({{"text", "Start"}});
    QQuickItem *withSymbol = button({{"text", "Start"}, {"symbol", "play.fill"}});
    ASSERT_TRUE(plain && withSymbol);
    EXPECT_GT(withSymbol->width(), plain->width() + 8);
    EXPECT_EQ(withSymbol->height(), 32);
}

TEST_P(ButtonStylesTest, PressingDeepensTheFill)
{
    QQuickItem *made = button({{"text", "Open"}});
    ASSERT_TRUE(made);
    QSignalSpy clicked(made, SIGNAL(clicked()));
    QQuickItem *fill = background(made);
    ASSERT_TRUE(fill);
    EXPECT_DOUBLE_EQ(fill->opacity(), GetParam().restingFill);
    press(made);
    // Read straight after the press with no wait, so the fill has to change at once; an animated
    // opacity would fail here.
    EXPECT_DOUBLE_EQ(fill->opacity(), GetParam().pressedFill);
    release(made);
    EXPECT_DOUBLE_EQ(fill->opacity(), GetParam().restingFill);
    EXPECT_EQ(clicked.count(), 1);
}

TEST_P(ButtonStylesTest, ADisabledButtonCannotBePressed)
{
    QQuickItem *made = button({{"text", "Open"}, {"enabled", false}});
    ASSERT_TRUE(made);
    QSignalSpy clicked(made, SIGNAL(clicked()));
    // This is the opacity of the whole button. The fill's own opacity is checked below and must
    // stay at rest even under a press.
    EXPECT_DOUBLE_EQ(made->opacity(), GetParam().dimsWhenDisabled ? 0.4 : 1);
    press(made);
    EXPECT_DOUBLE_EQ(background(made)->opacity(), GetParam().restingFill);
    release(made);
    EXPECT_EQ(clicked.count(), 0);
    made->setEnabled(true);
    EXPECT_DOUBLE_EQ(made->opacity(), 1);
}

TEST_P(ButtonStylesTest, FillsFollowTheAppearance)
{
    QQuickItem *made = button({{"text", "Open"}});
    ASSERT_TRUE(made);
    // The button is made once and the theme switched under it, so the colour has to follow by
    // itself. Light comes last, which leaves the shared theme light.
    for (const bool dark : {true, false}) {
        Theme::shared().setDark(dark);
        const QColor fill = background(made)->property("color").value<QColor>();
        if (GetParam().dimsWhenDisabled)
            EXPECT_TRUE(sameColour(fill, Theme::accent())) << dark;
        else
            EXPECT_TRUE(sameColour(fill, Theme::shared().quaternaryFill())) << dark;
    }
}

INSTANTIATE_TEST_SUITE_P(Styles, ButtonStylesTest, ::testing::ValuesIn(kStyles), [](const auto &info) {
    // Names each case by the part before "Button": "primaryButtonBackground" gives "primary". The
    // names must differ and hold no characters googletest refuses.
    return std::string(info.param.background).substr(0, std::string(info.param.background).find("Button"));
});

}
