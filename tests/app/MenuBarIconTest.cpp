/*
 * Draws the tray icon through MenuBarIcon and judges it by its pixels. Points on an 18-unit grid
 * are scaled to the image to test the bare mark, badge digits are found by their white and
 * measured, and the QIcon is compared with the separately drawn images. Limits on alpha and colour
 * leave room for smoothed edges, so these checks do not demand exact pixels, while the QIcon
 * comparison does. The last test saves a picture for people to look at and is skipped unless its
 * environment variable is set.
 */
#include "MenuBarIcon.h"

#include "Theme.h"
#include "support/SameColour.h"

#include <QDir>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

namespace {

using MenuBarIcon::Ink;

QColor inkColour(Ink ink)
{
    return ink == Ink::light ? QColor(255, 255, 255) : Theme::markInk();
}

// The pixel under a point of the 18-unit design grid.
QColor at(const QImage &image, double x, double y)
{
    // At 36 pixels a unit is 2 pixels, so the point (14.2, 4.2) falls on pixel (28, 8). Points
    // must stay below 18 both ways, or the pixel would lie outside the image.
    const double unit = image.width() / 18.0;
    return image.pixelColor(int(std::floor(x * unit)), int(std::floor(y * unit)));
}

struct Size {
    int pixels;
    Ink ink;
};

class MenuBarIconDrawing : public ::testing::TestWithParam<Size>
{
};

TEST_P(MenuBarIconDrawing, IsTheSquareWithARingCutAndADot)
{
    const auto [pixels, ink] = GetParam();
    const QImage image = MenuBarIcon::image(pixels, ink);
    ASSERT_EQ(image.size(), QSize(pixels, pixels));

    struct Point {
        const char *name;
        double x;
        double y;
        bool inked;
    };
    // The square spans 2 to 14.5 across and 4 to 16.5 down; the ring is cut
    // at the centre (14.2, 4.2) out to 3.8, the dot fills it out to 2.4.
    const double ring = 3.1 / std::sqrt(2.0);
    // The ring point lies 3.1 from the centre, midway between 2.4 and 3.8. Going diagonally down
    // and left, 3.1 / sqrt(2) is about 2.19, which gives (12.01, 6.39). That is well inside the
    // square, so it can be clear only because the ring was cut out.
    const Point points[] = {
        {"left part of the square", 4, 10, true},
        {"bottom-left of the square", 4.5, 15, true},
        {"bottom-right of the square", 13, 15, true},
        {"middle of the square", 8, 10, true},
        {"dot centre", 14.2, 4.2, true},
        {"left of the square", 0.8, 10, false},
        {"above the square", 6, 1.5, false},
        {"right of the square, below the ring", 16.8, 12, false},
        {"below the square", 8, 17.6, false},
        {"rounded top-left corner", 2.3, 4.3, false},
        {"ring cut into the square", 14.2 - ring, 4.2 + ring, false},
    };
    for (const Point &point : points) {
        SCOPED_TRACE(point.name);
        const QColor colour = at(image, point.x, point.y);
        // An inked point need not be fully opaque, nor a clear one fully transparent, because
        // smoothing can touch either. The colour is rebuilt without its alpha so that the
        // comparison looks at the ink alone.
        if (point.inked) {
            EXPECT_GT(colour.alpha(), 200);
            EXPECT_TRUE(sameColour(QColor(colour.red(), colour.green(), colour.blue()), inkColour(ink), 8));
        } else {
            EXPECT_LT(colour.alpha(), 90);
        }
    }
}

// The generated names join size and ink, such as 16DarkInk, so a size may appear twice only with
// different inks.
INSTANTIATE_TEST_SUITE_P(Sizes, MenuBarIconDrawing,
                         ::testing::Values(Size{16, Ink::dark}, Size{22, Ink::light}, Size{24, Ink::dark},
                                           Size{32, Ink::light}, Size{36, Ink::dark}),
                         [](const auto &info) {
                             return std::to_string(info.param.pixels)
                                 + (info.param.ink == Ink::light ? "LightInk" : "DarkInk");
                         });

TEST(MenuBarIcon, BadgeSaysTheCountWhileItStillFits)
{
    struct Row {
        int count;
        const char *badge;
    };
    // Zero and negative counts give no badge at all. 99 is the last count written out, and from
    // 100 on the text stays "99+".
    const Row rows[] = {{0, ""}, {-1, ""}, {1, "1"}, {9, "9"}, {10, "10"}, {99, "99"}, {100, "99+"}, {250, "99+"}};
    for (const Row &row : rows)
        EXPECT_EQ(MenuBarIcon::badgeText(row.count), QString::fromLatin1(row.badge)) << row.count;
}

// The white of the digits, found by colour: its box inside the badge.
QRect glyphBox(const QImage &image)
{
    // Starts as a null rectangle, which takes on the first white pixel when united with it. It
    // stays empty if no pixel passes, and the caller has to check for that.
    QRect box;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.alpha() > 200 && c.red() > 200 && c.green() > 200 && c.blue() > 200)
                box |= QRect(x, y, 1, 1);
        }
    }
    return box;
}

TEST(MenuBarIcon, TheBadgeStaysReadableAtTheSmallestSize)
{
    for (const char *badge : {"3", "12", "99+"}) {
        for (int pixels : MenuBarIcon::sizes) {
            SCOPED_TRACE(std::string(badge) + " at " + std::to_string(pixels));
            // Dark ink is needed here: with light ink the mark itself is white and would be
            // counted among the digits.
            const QImage image = MenuBarIcon::image(pixels, Ink::dark, QString::fromLatin1(badge));
            const QRect digits = glyphBox(image);
            ASSERT_FALSE(digits.isEmpty());
            EXPECT_GE(digits.height(), pixels * 0.25) << "digits at least a quarter of the icon tall";
            // Below 20 pixels this is the stricter limit: a quarter of 16 is 4, but 5 rows are
            // still required. From 24 pixels on the quarter asks for more.
            EXPECT_GE(digits.height(), 5);
            // The badge is drawn in the accent around them, in the bottom-right corner.
            bool accentBeside = false;
            // Walks along the middle row of the digits from the left edge of the icon. One pixel
            // close to the accent is enough, since the walk also crosses whatever lies outside the
            // badge.
            for (int x = 0; x < digits.left(); ++x)
                accentBeside = accentBeside || sameColour(image.pixelColor(x, digits.center().y()), Theme::accent(), 12);
            EXPECT_TRUE(accentBeside) << "accent left of the digits";
            EXPECT_GE(digits.top(), pixels / 3) << "in the lower part";
            // QRect's right and bottom are the last pixels inside the box, so these two limits
            // keep at least one column and one row at the icon's edge free of digits.
            EXPECT_LT(digits.right(), pixels - 1);
            EXPECT_LT(digits.bottom(), pixels - 1);
            // The dot of the mark stays clear of the badge.
            EXPECT_TRUE(sameColour(at(image, 14.2, 4.2), Theme::markInk(), 8));
        }
    }
}

TEST(MenuBarIcon, TheIconHoldsEveryTraySize)
{
    const QIcon icon = MenuBarIcon::icon(Ink::light, 3);
    for (int pixels : MenuBarIcon::sizes) {
        SCOPED_TRACE(pixels);
        const QImage drawn = icon.pixmap(QSize(pixels, pixels)).toImage();
        EXPECT_EQ(drawn.size(), QSize(pixels, pixels));
        // QImage compares equal only when the formats match too, hence the conversion. The match
        // is exact, so an icon that scaled one drawing to the other sizes would fail.
        EXPECT_EQ(drawn.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                  MenuBarIcon::image(pixels, Ink::light, "3"));
    }
}

// One picture of every variant on a dark and a light panel, at its own size
// and eight times enlarged, saved where IMLET_SCREENSHOT_DIR says.
TEST(MenuBarIcon, Screenshot)
{
    const QByteArray dir = qgetenv("IMLET_SCREENSHOT_DIR");
    if (dir.isEmpty())
        GTEST_SKIP() << "IMLET_SCREENSHOT_DIR is not set";
    const int sizes[] = {16, 22, 32};
    const int counts[] = {0, 3, 12, 100};
    // A cell fits the largest icon enlarged eight times, 256 pixels, plus a gap of 16, which makes
    // 272. With four counts the sheet is 4 * 272 + 8 = 1096 wide, and three sizes in two inks give
    // six rows of 312.
    const int cell = 32 * 8 + 16;
    QImage sheet(cell * int(std::size(counts)) + 8, (cell + 40) * int(std::size(sizes)) * 2, QImage::Format_ARGB32);
    sheet.fill(Qt::gray);
    QPainter painter(&sheet);
    int row = 0;
    for (const Ink ink : {Ink::light, Ink::dark}) {
        const QColor panel = ink == Ink::light ? QColor(32, 32, 32) : QColor(240, 240, 240);
        for (int pixels : sizes) {
            // The row number runs on across both inks, so the dark variants land below the light
            // ones. The panel is 4 pixels shorter than the row, which leaves a grey line between
            // rows.
            const int top = row++ * (cell + 40);
            painter.fillRect(0, top, sheet.width(), cell + 36, panel);
            for (int column = 0; column < int(std::size(counts)); ++column) {
                const QImage icon = MenuBarIcon::image(pixels, ink, MenuBarIcon::badgeText(counts[column]));
                const int left = 8 + column * cell;
                painter.drawImage(QPoint(left, top + 8), icon);
                // Without a smoothing hint the painter enlarges by plain repetition, so single
                // pixels of the icon stay visible as blocks.
                painter.drawImage(QRect(left, top + 36, pixels * 8, pixels * 8), icon);
            }
        }
    }
    // Painting has to be finished before the sheet is saved. The folder must exist already, as
    // saving does not create it.
    painter.end();
    ASSERT_TRUE(sheet.save(QString::fromLocal8Bit(dir) + "/tray-icon.png"));
}

}
