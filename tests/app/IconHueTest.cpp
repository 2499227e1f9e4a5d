#include "IconHue.h"

#include "support/Sandbox.h"

#include <QColor>
#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <string>

namespace {

QImage filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

// A clear 24 × 24 image with `count` opaque pixels of `colour` in its first
// row, so that the sample sees exactly those.
QImage fewPixels(int count, QColor colour)
{
    QImage image(24, 24, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    for (int x = 0; x < count; ++x)
        image.setPixelColor(x, 0, colour);
    return image;
}

QImage halves(QSize size, QColor left, QColor right)
{
    QImage image(size, QImage::Format_ARGB32);
    QPainter painter(&image);
    painter.fillRect(QRect(0, 0, size.width() / 2, size.height()), left);
    painter.fillRect(QRect(size.width() / 2, 0, size.width() - size.width() / 2, size.height()), right);
    return image;
}

struct Row {
    const char *name;
    std::function<QImage()> image;
    std::optional<double> hue; // none: the icon gives no hue
};

const Row kRows[] = {
    {"no image at all", [] { return QImage(); }, std::nullopt},
    {"fully clear", [] { return filled({64, 64}, Qt::transparent); }, std::nullopt},
    {"black", [] { return filled({64, 64}, Qt::black); }, std::nullopt},
    {"white", [] { return filled({64, 64}, Qt::white); }, std::nullopt},
    {"grey", [] { return filled({64, 64}, QColor(128, 128, 128)); }, std::nullopt},
    {"pure red", [] { return filled({64, 64}, QColor(255, 0, 0)); }, 0.0},
    {"pure green", [] { return filled({64, 64}, QColor(0, 255, 0)); }, 1.0 / 3},
    {"pure blue", [] { return filled({64, 64}, QColor(0, 0, 255)); }, 2.0 / 3},
    // Five fully saturated pixels weigh 5, four only 4: the sum must pass 4.
    {"four colourful pixels", [] { return fewPixels(4, QColor(255, 0, 0)); }, std::nullopt},
    {"five colourful pixels", [] { return fewPixels(5, QColor(255, 0, 0)); }, 0.0},
    // Alpha must be above 200; the sample keeps premultiplied bytes.
    {"alpha 200", [] { return filled({24, 24}, QColor(0, 0, 255, 200)); }, std::nullopt},
    {"alpha 201", [] { return filled({24, 24}, QColor(0, 0, 255, 201)); }, 2.0 / 3},
    // Brightness must be above 0.2 (51 of 255), saturation above 0.25.
    {"brightness 51", [] { return filled({24, 24}, QColor(51, 0, 0)); }, std::nullopt},
    {"brightness 52", [] { return filled({24, 24}, QColor(52, 0, 0)); }, 0.0},
    {"saturation just below a quarter", [] { return filled({24, 24}, QColor(255, 192, 192)); }, std::nullopt},
    {"saturation just above a quarter", [] { return filled({24, 24}, QColor(255, 190, 190)); }, 0.0},
    // Red and blue meet on the short arc through magenta, not at the
    // arithmetic mean of 0 and 0.67 (green).
    {"half red, half blue", [] { return halves({24, 24}, QColor(255, 0, 0), QColor(0, 0, 255)); }, 5.0 / 6},
    {"wide half red, half blue", [] { return halves({600, 40}, QColor(255, 0, 0), QColor(0, 0, 255)); }, 5.0 / 6},
    // Grey pixels do not pull a coloured icon towards anything.
    {"orange on grey", [] { return halves({48, 48}, QColor(255, 128, 0), QColor(120, 120, 120)); }, 30.0 / 360},
    // Just below red the mean wraps to the top of the range, never below 0.
    {"red and a touch of magenta", [] { return halves({24, 24}, QColor(255, 0, 0), QColor(255, 0, 40)); },
     1 - (40.0 / 255 / 6) / 2},
};

class IconHueRows : public ::testing::TestWithParam<Row>
{
};

TEST_P(IconHueRows, GivesTheDominantHue)
{
    const Row &row = GetParam();
    const std::optional<double> hue = IconHue::of(row.image());
    if (!row.hue) {
        EXPECT_FALSE(hue) << *hue;
        return;
    }
    ASSERT_TRUE(hue);
    EXPECT_GE(*hue, 0);
    EXPECT_LT(*hue, 1);
    // Hues are on a circle: 0.999 is as close to 0 as 0.001 is.
    const double apart = std::fabs(*hue - *row.hue);
    EXPECT_LT(std::min(apart, 1 - apart), 0.01) << *hue;
}

INSTANTIATE_TEST_SUITE_P(Icons, IconHueRows, ::testing::ValuesIn(kRows), [](const auto &info) {
    std::string name = info.param.name;
    for (char &c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
});

class IconHueFiles : public Sandbox
{
};

TEST_F(IconHueFiles, ReadsImageFilesAndRefusesOthers)
{
    const QString png = path("red.png");
    ASSERT_TRUE(filled({32, 32}, QColor(255, 0, 0)).save(png));
    const std::optional<double> red = IconHue::ofFile(png);
    ASSERT_TRUE(red);
    EXPECT_LT(std::min(*red, 1 - *red), 0.01);

    EXPECT_FALSE(IconHue::ofFile(writeFile("notes.txt", "not a picture")));
    EXPECT_FALSE(IconHue::ofFile(writeFile("fake.png", "\x89PNG but broken")));
    EXPECT_FALSE(IconHue::ofFile(path("missing.png")));
}

}
