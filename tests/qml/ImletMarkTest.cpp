#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"

#include <QQuickItem>

#include <gtest/gtest.h>

#include <cmath>

namespace {

// The mark is designed on a 92-unit square; each point is given in those
// units and looked up at the size drawn.
class ImletMarkTest : public ::testing::TestWithParam<double>
{
protected:
    MessageCatcher catcher;
    ItemHost host{QSize(220, 220)};
};

TEST_P(ImletMarkTest, DrawsItsFourShapesAtAnySize)
{
    const double size = GetParam();
    const double unit = size / 92;
    const QPointF at(10, 10);
    QQuickItem *mark = host.add(QStringLiteral("app/ImletMark.qml"), {{"size", size}}, at);
    ASSERT_TRUE(mark) << host.errors().join('\n').toStdString();
    EXPECT_EQ(mark->implicitWidth(), size);
    const QImage picture = host.grab();
    auto pixel = [&](double x, double y) {
        return picture.pixelColor(int(std::floor(at.x() + x * unit)), int(std::floor(at.y() + y * unit)));
    };

    const QColor background = Theme::shared().windowBackground();
    struct Point {
        const char *name;
        double x;
        double y;
        QColor colour;
    };
    const Point points[] = {
        // Corners of radius 22 leave the very corner to the window...
        {"outer corner", 2, 2, background},
        {"outer corner, bottom right", 90, 90, background},
        // ...but 22 units in along an edge is already the mark.
        {"left edge", 3, 46, Theme::markInk()},
        {"ink around the accent", 15, 70, Theme::markInk()},
        // The accent square is 48 wide, centred: from 22 to 70.
        {"accent centre", 46, 46, Theme::accent()},
        {"accent near its left edge", 24, 46, Theme::accent()},
        {"ink just left of the accent", 20, 46, Theme::markInk()},
        {"accent near its bottom-left corner", 28, 64, Theme::accent()},
        // The green dot sits 24 right and 24 up from the centre: at (70, 22).
        {"dot centre", 70, 22, Theme::live()},
        {"dot near its edge", 70, 22 + 8, Theme::live()},
        {"accent beyond the ring", 70 - 16 / std::sqrt(2.0), 22 + 16 / std::sqrt(2.0), Theme::accent()},
    };
    // At the smaller size a point only a few pixels from an edge blends.
    const int tolerance = size < 60 ? 24 : 6;
    for (const Point &point : points)
        EXPECT_TRUE(sameColour(pixel(point.x, point.y), point.colour, tolerance)) << point.name;
    // The ink ring between the dot and the accent is 2.5 units wide, so
    // whole pixels of it show only from the designed size up.
    if (size >= 92) {
        const double along = 11.25 / std::sqrt(2.0);
        EXPECT_TRUE(sameColour(pixel(70 - along, 22 + along), Theme::markInk(), 24)) << "ink ring";
    }
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

INSTANTIATE_TEST_SUITE_P(Sizes, ImletMarkTest, ::testing::Values(92.0, 184.0, 46.0),
                         [](const auto &info) { return "size" + std::to_string(int(info.param)); });

}
