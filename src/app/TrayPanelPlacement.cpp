#include "TrayPanelPlacement.h"

#include <algorithm>

namespace {

// The gap between the icon (or the pointer) and the panel.
constexpr int kGap = 4;

int clamped(int value, int low, int high)
{
    // A panel larger than the free area keeps its top left corner in it.
    return std::max(low, std::min(value, high));
}

}

QPoint trayPanelPosition(const QRect &icon, const QPoint &pointer, const QSize &panel, const QRect &available)
{
    const QRect anchor = icon.isEmpty() ? QRect(pointer, QSize(1, 1)) : icon;
    const bool below = anchor.center().y() < available.center().y();
    const int x = anchor.right() + 1 - panel.width();
    const int y = below ? anchor.bottom() + 1 + kGap : anchor.top() - kGap - panel.height();
    return {clamped(x, available.left(), available.right() + 1 - panel.width()),
            clamped(y, available.top(), available.bottom() + 1 - panel.height())};
}
