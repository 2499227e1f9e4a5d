/*
 * Renders StyleGallery.qml twice, light and then dark, with a picture painted on the spot and a
 * list of six run states. Each pass counts the visible dots, checks that the project picture
 * loaded and saves a screenshot. The theme is switched before the host is built, so a pass draws a
 * new window in one appearance.
 */
#include "RunStateLook.h"
#include "Theme.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/Sandbox.h"

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

// Every shared piece of the look in one window, light and dark; with
// IMLET_SCREENSHOT_DIR set, the pictures are saved there to be looked at.
class StyleGalleryTest : public Sandbox
{
protected:
    void TearDown() override
    {
        Theme::shared().setDark(false);
        Sandbox::TearDown();
    }
};

TEST_F(StyleGalleryTest, ShowsEveryPieceInBothAppearances)
{
    QImage picture(120, 90, QImage::Format_ARGB32);
    QPainter painter(&picture);
    QLinearGradient sky(0, 0, 0, 90);
    sky.setColorAt(0, QColor(90, 170, 250));
    sky.setColorAt(1, QColor(250, 200, 120));
    // A new QImage has undefined pixels, so the gradient covers the whole rectangle before
    // anything else is drawn.
    painter.fillRect(picture.rect(), sky);
    painter.setBrush(QColor(40, 120, 60));
    // The centre at y 95 lies below the 90 rows of the picture, so only the top of the ellipse
    // shows, from about row 65 down.
    painter.drawEllipse(QPointF(60, 95), 70, 30);
    painter.end();
    ASSERT_TRUE(picture.save(path("landscape.png")));

    QVariantList states;
    for (const RunState state : {RunState::stopped, RunState::starting, RunState::live, RunState::unhealthy,
                                 RunState::stopping, RunState::failed})
        states << RunStateLook::number(state);

    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        MessageCatcher catcher;
        ItemHost host(QSize(660, 500));
        // The picture was saved under the sandbox path but is named through ~ here, so it loads
        // only if ~ leads to that folder.
        QQuickItem *gallery = host.add(QUrl::fromLocalFile(QStringLiteral(IMLET_SOURCE_DIR "/tests/qml/StyleGallery.qml")),
                                       {{"states", states}, {"imagePath", QStringLiteral("~/landscape.png")}});
        ASSERT_TRUE(gallery) << host.errors().join('\n').toStdString();
        // Five states draw a dot; a stopped imlet has none.
        int dots = 0;
        // Counts by visibility and not by presence, so a circle that exists but is hidden for the
        // stopped state adds nothing.
        for (QQuickItem *circle : itemsNamed(gallery, QStringLiteral("statusDotCircle")))
            dots += circle->isVisible() ? 1 : 0;
        EXPECT_EQ(dots, 5);
        EXPECT_EQ(itemsNamed(gallery, QStringLiteral("projectIconImage")).last()->property("loaded"), true);
        host.saveScreenshot(dark ? QStringLiteral("style-gallery-dark.png") : QStringLiteral("style-gallery-light.png"));
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }
}

}
