/*
 * Compares two colours channel by channel as 8-bit RGB, alpha included, and names both in the
 * failure message.
 */
#include "SameColour.h"

#include <cstdlib>

::testing::AssertionResult sameColour(const QColor &drawn, const QColor &expected, int tolerance)
{
    const QColor a = drawn.toRgb();
    const QColor b = expected.toRgb();
    // With the default tolerance of 1, reds of 127 and 128 match, while 127 and 129 do not.
    if (std::abs(a.red() - b.red()) <= tolerance && std::abs(a.green() - b.green()) <= tolerance
        && std::abs(a.blue() - b.blue()) <= tolerance && std::abs(a.alpha() - b.alpha()) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "drawn " << a.name(QColor::HexArgb).toStdString() << ", expected "
                                         << b.name(QColor::HexArgb).toStdString();
}
