/*
 * Checks what ProjectIcon draws by loading it into a small window, reading single pixels of the
 * rendered frame and comparing them with colours worked out here. Without a usable image it has to
 * show an initial on a gradient, and with one the picture cropped to the square. The fixture
 * places the icon at a fixed offset, so pixel can take coordinates relative to the icon.
 */
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/Sandbox.h"

#include <QImage>
#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Mixes each channel in a straight line: t = 0 gives `a`, t = 1 gives `b`, and t = 0.25 gives
// three quarters of `a` with one quarter of `b`.
QColor mix(const QColor &a, const QColor &b, double t)
{
    return QColor::fromRgbF(float(a.redF() * (1 - t) + b.redF() * t), float(a.greenF() * (1 - t) + b.greenF() * t),
                            float(a.blueF() * (1 - t) + b.blueF() * t));
}

class ProjectIconTest : public Sandbox
{
protected:
    static constexpr int kSize = 80;
    static constexpr QPointF kAt{10, 10};

    // Given properties replace the defaults of the same key, so a test names only what it cares
    // about. The icon stays in the window until deleted; loops that make several delete each one,
    // as they all lie at the same place.
    QQuickItem *icon(const QVariantMap &properties)
    {
        QVariantMap all{{"size", kSize}, {"cornerRadius", 18}, {"initial", "T"}, {"hue", 0.6}};
        for (auto it = properties.cbegin(); it != properties.cend(); ++it)
            all.insert(it.key(), it.value());
        QQuickItem *made = host.add(QStringLiteral("app/ProjectIcon.qml"), all, kAt);
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    static bool showsImage(QQuickItem *icon) { return icon->property("showsImage").toBool(); }
    // Each call renders a new frame, so a property changed just before is already seen. pixel(60,
    // 60) reads the window at (70, 70).
    QColor pixel(double x, double y) { return host.grab().pixelColor(int(kAt.x() + x), int(kAt.y() + y)); }

    MessageCatcher catcher;
    ItemHost host{QSize(120, 120)};
};

TEST_F(ProjectIconTest, WithoutAnImageItDrawsTheInitialOnTheGradient)
{
    const QString text = writeFile("notes.txt", "not a picture");
    struct Row {
        const char *name;
        QString iconPath;
    };
    const Row rows[] = {
        {"no path", QString()},
        {"a missing file", path("gone.png")},
        {"a file that is no image", text},
    };
    for (const Row &row : rows) {
        QQuickItem *made = icon({{"iconPath", row.iconPath}});
        ASSERT_TRUE(made);
        EXPECT_FALSE(showsImage(made)) << row.name;
        const QList<QQuickItem *> initial = itemsNamed(made, QStringLiteral("projectIconInitial"));
        ASSERT_EQ(initial.size(), 1);
        EXPECT_TRUE(initial.first()->isVisible()) << row.name;
        EXPECT_EQ(initial.first()->property("text").toString(), QStringLiteral("T"));
        delete made;
    }
    // A missing file or one that cannot be decoded must also pass without a logged message.
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The gradient runs from the top-left corner to the bottom-right one, the
// lighter colour first; the sheen lies over the upper half only.
TEST_F(ProjectIconTest, TheGradientRunsCornerToCorner)
{
    // A blank initial keeps glyphs from covering the pixels that are sampled.
    QQuickItem *made = icon({{"initial", " "}});
    ASSERT_TRUE(made);
    const QList<QColor> colours = Theme::gradient(0.6);
    // Below the middle, where no sheen is, along both diagonals' halves.
    for (const double t : {0.6, 0.75, 0.85}) {
        // For t = 0.75 this is the point (60, 60), three quarters along the diagonal, where a
        // quarter of the first colour and three quarters of the second are expected.
        const double x = t * kSize;
        EXPECT_TRUE(sameColour(pixel(x, x), mix(colours[0], colours[1], t), 4)) << t;
    }
    // Points the same distance along the diagonal have the same colour.
    EXPECT_TRUE(sameColour(pixel(0.9 * kSize, 0.6 * kSize), pixel(0.6 * kSize, 0.9 * kSize), 2));
    // Above the middle the sheen lightens it.
    const QColor plain = mix(colours[0], colours[1], 0.25);
    // The point (20, 20) lies a quarter along the diagonal, so `plain` is its colour without the
    // sheen.
    const QColor top = pixel(0.25 * kSize, 0.25 * kSize);
    EXPECT_GT(top.lightnessF(), plain.lightnessF() + 0.03);
    // Outside the rounded corner is the window.
    EXPECT_TRUE(sameColour(pixel(1, 1), Theme::shared().windowBackground(), 2));
}

TEST_F(ProjectIconTest, TheHueAloneDecidesTheColour)
{
    QQuickItem *first = icon({{"initial", " "}, {"hue", 0.1}});
    ASSERT_TRUE(first);
    const QColor orange = pixel(0.7 * kSize, 0.7 * kSize);
    // Changed and then blanked again, so that the letter itself is not what the next pixel shows.
    first->setProperty("initial", QStringLiteral("Z"));
    first->setProperty("initial", QStringLiteral(" "));
    EXPECT_TRUE(sameColour(pixel(0.7 * kSize, 0.7 * kSize), orange));
    first->setProperty("hue", 0.6);
    EXPECT_FALSE(sameColour(pixel(0.7 * kSize, 0.7 * kSize), orange, 20));
}

TEST_F(ProjectIconTest, AnImageFileIsDrawnInsteadOfThePlaceholder)
{
    QImage picture(200, 100, QImage::Format_ARGB32);
    QPainter painter(&picture);
    // To cover the 80 by 80 icon the picture is scaled by 0.8 to 160 by 80, and 40 are cut from
    // each side. That is 50 in the picture's own pixels, exactly the width of each red end.
    painter.fillRect(0, 0, 50, 100, Qt::red);
    painter.fillRect(50, 0, 100, 100, QColor(0, 160, 0));
    painter.fillRect(150, 0, 50, 100, Qt::red);
    painter.end();
    ASSERT_TRUE(picture.save(path("icon.png")));

    // Both spellings name the same file, as the sandbox's folder counts as the home folder.
    for (const QString &iconPath : {path("icon.png"), QStringLiteral("~/icon.png")}) {
        QQuickItem *made = icon({{"iconPath", iconPath}});
        ASSERT_TRUE(made);
        EXPECT_TRUE(showsImage(made)) << iconPath.toStdString();
        EXPECT_FALSE(itemsNamed(made, QStringLiteral("projectIconInitial")).first()->isVisible());
        // The wide picture covers the square: its green middle reaches all
        // four edges, the red ends are cut away.
        for (const QPointF at : {QPointF(40, 2), QPointF(40, 77), QPointF(3, 40), QPointF(76, 40)})
            EXPECT_TRUE(sameColour(pixel(at.x(), at.y()), QColor(0, 160, 0), 40)) << at.x() << "," << at.y();
        EXPECT_TRUE(sameColour(pixel(1, 1), Theme::shared().windowBackground(), 2));
        delete made;
    }
}

}
