#pragma once

#include <QColor>

#include <gtest/gtest.h>

// Whether a drawn colour is `expected`, to the byte: drawn pixels are bytes,
// the theme's colours have more precision.
::testing::AssertionResult sameColour(const QColor &drawn, const QColor &expected, int tolerance = 1);
