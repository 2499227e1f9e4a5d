#include "Symbols.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"

#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// No AI tool has a desktop build for Linux, so every tool is drawn as its
// symbol on a faint square of its colour; a wrong colour or symbol shows
// Claude's tools as OpenAI's or the other way round.
TEST(ToolIcon, DrawsEachToolsSymbolInItsColour)
{
    MessageCatcher catcher;
    ItemHost host(QSize(200, 100));
    const struct {
        const char *tool;
        const char *symbol;
        QColor colour;
    } rows[] = {
        {"claudeCode", "terminal", Theme::warm()},
        {"codex", "chevron.left.forwardslash.chevron.right", Theme::accent()},
        {"claude", "sparkle", Theme::warm()},
        {"chatgpt", "bubble.left.and.bubble.right", Theme::accent()},
    };
    for (const auto &row : rows) {
        QQuickItem *icon = host.add(QStringLiteral("app/ToolIcon.qml"), {{"tool", row.tool}, {"size", 50}},
                                    QPointF(20, 20));
        ASSERT_TRUE(icon) << host.errors().join('\n').toStdString();
        EXPECT_FALSE(itemNamed(icon, "toolAppIcon")->isVisible()) << row.tool;
        QQuickItem *symbol = itemNamed(icon, "toolSymbol");
        EXPECT_EQ(symbol->property("text").toString(), Symbols::glyph(row.symbol)) << row.tool;
        EXPECT_TRUE(sameColour(symbol->property("color").value<QColor>(), row.colour)) << row.tool;
        QQuickItem *square = itemNamed(icon, "toolSymbolSquare");
        EXPECT_DOUBLE_EQ(square->width(), 0.84 * 50) << row.tool;
        const QColor fill = square->property("color").value<QColor>();
        EXPECT_NEAR(fill.alphaF(), 0.16, 0.01) << row.tool;
        EXPECT_TRUE(sameColour(QColor::fromRgbF(fill.redF(), fill.greenF(), fill.blueF()), row.colour)) << row.tool;
        delete icon;
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
