/*
 * Checks the label that shows a notice: a symbol and a title side by side, their spacing and
 * alignment, the theme colours and the choice of another symbol. Each test adds the QML label to
 * the host with its properties and reads the two parts by name.
 */
#include "Symbols.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

class NoticeLabelStyleTest : public ::testing::Test
{
protected:
    void TearDown() override { Theme::shared().setDark(false); }

    static QQuickItem *part(QQuickItem *label, const char *name)
    {
        // Gives null for a missing part, so a test can assert on it before reading a property.
        const QList<QQuickItem *> found = itemsNamed(label, QString::fromUtf8(name));
        return found.isEmpty() ? nullptr : found.first();
    }

    MessageCatcher catcher;
    ItemHost host{QSize(300, 80)};
};

TEST_F(NoticeLabelStyleTest, AGreenSymbolThenTheText)
{
    QQuickItem *label = host.add(QStringLiteral("app/NoticeLabelStyle.qml"), {{"title", "Relinked <i>tally</i>"}});
    ASSERT_TRUE(label) << host.errors().join('\n').toStdString();
    QQuickItem *symbol = part(label, "noticeSymbol");
    QQuickItem *title = part(label, "noticeTitle");
    ASSERT_TRUE(symbol && title);

    EXPECT_EQ(symbol->property("text").toString(), Symbols::glyph(QStringLiteral("checkmark.circle.fill")));
    // The gap runs from the symbol's right edge to the title's left one: a symbol 14 wide at 0
    // puts the title at 21.
    EXPECT_DOUBLE_EQ(title->x() - (symbol->x() + symbol->width()), 7);
    // Compares centres, as the two texts may differ in height; half a pixel is left for rounding.
    EXPECT_NEAR(symbol->y() + symbol->height() / 2, title->y() + title->height() / 2, 0.5);
    // The title is outside text: its markup is kept as characters.
    EXPECT_EQ(title->property("text").toString(), QStringLiteral("Relinked <i>tally</i>"));
    EXPECT_EQ(title->property("textFormat").toInt(), Qt::PlainText);

    // The label is not made again for the dark pass, so its colours have to follow the theme while
    // it is on screen.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        EXPECT_TRUE(sameColour(symbol->property("color").value<QColor>(), Theme::shared().success())) << dark;
        EXPECT_TRUE(sameColour(title->property("color").value<QColor>(), Theme::shared().text())) << dark;
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(NoticeLabelStyleTest, TakesAnotherSymbol)
{
    QQuickItem *label = host.add(QStringLiteral("app/NoticeLabelStyle.qml"),
                                 {{"title", "Copied"}, {"symbol", "doc.on.doc"}});
    ASSERT_TRUE(label);
    EXPECT_EQ(part(label, "noticeSymbol")->property("text").toString(), Symbols::glyph(QStringLiteral("doc.on.doc")));
}

}
