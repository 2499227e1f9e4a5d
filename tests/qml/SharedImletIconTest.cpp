/*
 * Loads the icon component once per case into one window and checks when it draws the picture: a
 * 96-pixel JPEG is shown, while a PNG, a 129-pixel JPEG and a missing icon leave the placeholder
 * visible. The images are encoded in memory and travel through SharingValues into the item's info
 * property. The result is judged by the item's properties and, where a picture is due, by a pixel
 * of the grabbed window.
 */
#include "SharingValues.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QBuffer>
#include <QImageWriter>
#include <QQuickItem>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

QByteArray encoded(const QImage &image, const char *format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    EXPECT_TRUE(writer.write(image));
    return bytes;
}

QImage filled(int side, QColor colour)
{
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

struct IconCase {
    const char *name;
    std::optional<QByteArray> icon;
    bool showsPicture;
};

TEST(SharedImletIconViewTest, DrawsAPictureThatPassesElseThePlaceholderInitial)
{
    MessageCatcher catcher;
    ItemHost host(QSize(420, 120));
    // Each refused picture differs from the accepted one in a single respect: the PNG only in
    // format, the 129-pixel JPEG only in size.
    const std::vector<IconCase> cases{
        {"jpeg96", encoded(filled(96, QColor(20, 160, 90)), "jpeg"), true},
        {"png", encoded(filled(96, QColor(20, 160, 90)), "png"), false},
        {"jpeg129", encoded(filled(129, QColor(20, 160, 90)), "jpeg"), false},
        {"none", std::nullopt, false},
    };
    qreal x = 10;
    for (const IconCase &row : cases) {
        SharedImletInfo info;
        info.id = QUuid::fromString(QStringLiteral("{6f1c2a3b-4d5e-4f60-8172-93a4b5c6d7e8}"));
        info.name = QStringLiteral("ledger");
        info.icon = row.icon;
        QQuickItem *icon = host.add(QStringLiteral("app/SharedImletIcon.qml"),
                                    {{"info", SharingValues::info(info)}, {"size", 72}}, QPointF(x, 20));
        ASSERT_TRUE(icon) << host.errors().join('\n').toStdString();
        EXPECT_EQ(icon->property("showsPicture").toBool(), row.showsPicture) << row.name;
        QQuickItem *placeholder = itemNamed(icon, QStringLiteral("sharedIconPlaceholder"));
        EXPECT_EQ(placeholder->isVisible(), !row.showsPicture) << row.name;
        EXPECT_EQ(itemNamed(icon, QStringLiteral("projectIconInitial"))->property("text").toString(), QStringLiteral("L"));
        const QImage picture = host.grab();
        // The item starts at (x, 20) and is 72 wide, so its centre is (x + 36, 56), or (46, 56)
        // for the first case. The grab holds device pixels, hence the scaling: at a ratio of 2
        // that becomes (92, 112).
        const QColor middle = picture.pixelColor(QPoint(int(x) + 36, 56) * picture.devicePixelRatio());
        // JPEG is lossy, so the colour is tested by range and not against the exact 20, 160, 90.
        if (row.showsPicture)
            EXPECT_TRUE(middle.green() > 120 && middle.red() < 60) << row.name << " " << middle.name().toStdString();
        // The earlier icons stay in the window. The fourth ends at 310 + 72 = 382, inside the 420
        // of the host, so the screenshots hold all four.
        x += 100;
    }
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        host.saveScreenshot(dark ? QStringLiteral("shared-icon-dark.png") : QStringLiteral("shared-icon-light.png"));
    }
    Theme::shared().setDark(false);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

} // namespace
