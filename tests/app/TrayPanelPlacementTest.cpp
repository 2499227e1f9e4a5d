/*
 * Checks where trayPanelPosition() puts the panel, given the icon's rectangle, the pointer, the
 * panel's size and the usable screen.
 */
#include "TrayPanelPlacement.h"

#include <gtest/gtest.h>

namespace {

// A 1920 × 1080 screen with a 32-pixel panel bar on top.
const QRect kScreen(0, 32, 1920, 1048);
const QSize kPanel(330, 400);

TEST(TrayPanelPlacement, BesideTheIconAndAlwaysOnTheScreen)
{
    struct Row {
        const char *catches;
        QRect icon;
        QPoint pointer;
        QPoint expected;
    };
    // Right edges line up: 1800 + 24 - 330 = 1494. Without an icon the pointer counts as one pixel
    // with a gap of 4: 1000 + 1 - 330 = 671 and 500 + 1 + 4 = 505; low down, 1000 - 400 - 4 = 596.
    const Row rows[] = {
        {"an icon in a top bar: below it, right edges lined up", {1800, 4, 24, 24}, {}, {1494, 32}},
        {"an icon in a bottom bar: above it", {1800, 1084, 24, 24}, {}, {1494, 680}},
        {"an icon at the left end: pushed onto the screen", {4, 4, 24, 24}, {}, {0, 32}},
        {"an icon beyond the right edge: pulled back", {1930, 1084, 24, 24}, {}, {1590, 680}},
        {"no icon geometry: at the pointer", {}, {1000, 500}, {671, 505}},
        {"no icon geometry, the pointer low: above it", {}, {1000, 1000}, {671, 596}},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.catches);
        const QPoint at = trayPanelPosition(row.icon, row.pointer, kPanel, kScreen);
        EXPECT_EQ(at, row.expected);
        EXPECT_TRUE(kScreen.contains(QRect(at, kPanel)));
    }
}

TEST(TrayPanelPlacement, APanelTallerThanTheScreenKeepsItsTopOnIt)
{
    // 1200 pixels can't fit into 1048, so the bottom overflows and y stays at 32.
    const QPoint at = trayPanelPosition({1800, 1084, 24, 24}, {}, QSize(330, 1200), kScreen);
    EXPECT_EQ(at.y(), kScreen.top());
}

} // namespace
