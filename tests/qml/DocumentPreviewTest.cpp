/*
 * Checks how the document preview picks and sizes its picture: a thumbnail of the file, a
 * placeholder when the file is missing, or the project's own picture when one is stored. Each test
 * writes its files into the sandbox, loads the preview at a fixed offset with a maximum size,
 * compares the implicit size and then samples pixels from the rendered window. The thumbnail
 * cache, preview store and theme are shared across the process, so the fixture and the tests put
 * them back.
 */
#include "LinkPreviewStore.h"
#include "QuickLookThumbnailCache.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/ItemHost.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/Sandbox.h"
#include "support/TestPictures.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QQuickItem>
#include <QUuid>

#include <gtest/gtest.h>

namespace {

// The project page's picture area.
constexpr QSizeF kPage(340, 220);
// An offset from the window's edge leaves background around the preview, which the corner checks
// compare against. With 340 by 220 at (20, 20), the 380 by 260 window keeps a 20 pixel margin on
// each side.
constexpr QPointF kAt(20, 20);

class DocumentPreviewTest : public Sandbox
{
protected:
    // Empties the shared cache and points the preview store into the sandbox, so no picture from
    // another test or from the user's own folder is found.
    void SetUp() override
    {
        Sandbox::SetUp();
        QuickLookThumbnailCache::shared().clear();
        LinkPreviewStore::shared().setFolder(path("LinkPreviews"));
        QDir().mkpath(path("LinkPreviews"));
    }
    void TearDown() override
    {
        LinkPreviewStore::shared().setFolder(std::nullopt);
        QuickLookThumbnailCache::shared().clear();
        Sandbox::TearDown();
    }

    // The smallest project map these tests need: an id, which also names a custom picture, and a
    // launch of kind "file" with the document's path.
    static QVariantMap fileImlet(const QUuid &id, const QString &target)
    {
        return {{"id", uuidText(id)},
                {"name", "Report"},
                {"launch", QVariantMap{{"kind", "file"}, {"target", target}}}};
    }
    QQuickItem *preview(const QVariantMap &project)
    {
        QQuickItem *made =
            host.add(QStringLiteral("app/DocumentPreview.qml"), {{"project", project}, {"maxSize", kPage}}, kAt);
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        return made;
    }
    // Thumbnails arrive asynchronously, so this is polled. While another picture is shown there
    // may be no thumbnail item, which counts as not ready.
    static bool thumbnailReady(QQuickItem *preview)
    {
        const QList<QQuickItem *> thumbnails = itemsNamed(preview, QStringLiteral("documentThumbnail"));
        return !thumbnails.isEmpty() && thumbnails.first()->property("hasImage").toBool();
    }
    // Samples a fresh frame at a point given relative to the item. Fractions are cut off after the
    // item's position is added: (0.5, 0.5) in an item at (20, 20) reads window pixel (20, 20).
    QColor pixel(QQuickItem *item, double x, double y)
    {
        return host.grab().pixelColor(int(item->x() + x), int(item->y() + y));
    }

    MessageCatcher catcher;
    ItemHost host{QSize(380, 260)};
};

TEST_F(DocumentPreviewTest, APdfShowsItsFirstPageRoundedAndFitted)
{
    ASSERT_TRUE(QDir().mkpath(path("Docs")));
    ASSERT_TRUE(writePdf(path("Docs/report.pdf"), QColor(200, 30, 30)));
    QQuickItem *made = preview(fileImlet(QUuid::createUuid(), QStringLiteral("~/Docs/report.pdf")));
    ASSERT_TRUE(made);
    ASSERT_TRUE(waitUntil([&] { return thumbnailReady(made); }));

    // An upright A4 page as high as the area allows.
    EXPECT_DOUBLE_EQ(made->implicitHeight(), 220);
    // A4 is 1 to the square root of 2, so a height of 220 gives a width of about 155.6. The
    // tolerance allows for whole-pixel rounding of the page.
    EXPECT_NEAR(made->implicitWidth(), 220 / std::sqrt(2.0), 0.5);
    // Fixes the item at its implicit size, so the sample points below fall where the calculations
    // expect them.
    made->setSize(QSizeF(made->implicitWidth(), made->implicitHeight()));
    host.saveScreenshot(QStringLiteral("document-preview-pdf.png"));
    const double w = made->implicitWidth();
    // The page is coloured a quarter of the way down and white near the bottom, so the two samples
    // also prove it is upright and not cropped.
    EXPECT_TRUE(sameColour(pixel(made, w / 2, 220 * 0.25), QColor(200, 30, 30), 3));
    EXPECT_TRUE(sameColour(pixel(made, w / 2, 220 * 0.9), Qt::white, 3));
    // The corner is cut round: the window shows through it.
    EXPECT_TRUE(sameColour(pixel(made, 0.5, 0.5), Theme::shared().windowBackground(), 24));

    // The page keeps its own white on a dark window.
    Theme::shared().setDark(true);
    host.saveScreenshot(QStringLiteral("document-preview-pdf-dark.png"));
    EXPECT_TRUE(sameColour(pixel(made, w / 2, 220 * 0.9), Qt::white, 3));
    EXPECT_TRUE(sameColour(pixel(made, 0.5, 0.5), Theme::shared().windowBackground(), 24));
    // TearDown doesn't reset the theme, so the test has to.
    Theme::shared().setDark(false);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(DocumentPreviewTest, AMissingFileShowsThePagePlaceholderWithItsExtension)
{
    QQuickItem *made = preview(fileImlet(QUuid::createUuid(), QStringLiteral("~/Docs/notes.md")));
    ASSERT_TRUE(made);
    // With no file to measure, the placeholder takes a 3 to 4 shape: 220 high gives 165 wide.
    EXPECT_DOUBLE_EQ(made->implicitWidth(), 165);
    EXPECT_DOUBLE_EQ(made->implicitHeight(), 220);
    made->setSize(QSizeF(165, 220));
    const QList<QQuickItem *> extension = itemsNamed(made, QStringLiteral("thumbnailExtension"));
    ASSERT_EQ(extension.size(), 1);
    EXPECT_EQ(extension.first()->property("text").toString(), QStringLiteral("MD"));
    host.saveScreenshot(QStringLiteral("document-preview-placeholder.png"));
    // White at 0.92 over the window, away from the text.
    const QColor window = Theme::shared().windowBackground();
    // Mixes each channel as 0.92 of white plus 0.08 of the window; a window channel of 0.5 gives
    // 0.96.
    const QColor expected = QColor::fromRgbF(float(0.92 + 0.08 * window.redF()), float(0.92 + 0.08 * window.greenF()),
                                             float(0.92 + 0.08 * window.blueF()));
    EXPECT_TRUE(sameColour(pixel(made, 20, 20), expected, 2));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

TEST_F(DocumentPreviewTest, TheOwnPictureTakesThePlaceOfTheThumbnailUntilRemoved)
{
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(writePng(path("photo.png"), QSize(400, 300), Qt::blue));
    // The preview store's folder is where the custom picture is looked for, under the project's
    // id, so the file is written before the preview loads.
    ASSERT_TRUE(writePng(path("LinkPreviews/") + uuidText(id) + QStringLiteral(".custom.png"), QSize(2000, 500),
                         QColor(0, 160, 0)));
    QQuickItem *made = preview(fileImlet(id, path("photo.png")));
    ASSERT_TRUE(made);

    // 2000 by 500 drawn 340 wide, its shape kept.
    EXPECT_DOUBLE_EQ(made->implicitWidth(), 340);
    EXPECT_DOUBLE_EQ(made->implicitHeight(), 85);
    made->setSize(QSizeF(340, 85));
    host.saveScreenshot(QStringLiteral("document-preview-custom.png"));
    EXPECT_TRUE(sameColour(pixel(made, 170, 42), QColor(0, 160, 0), 3));
    EXPECT_TRUE(sameColour(pixel(made, 0.5, 0.5), Theme::shared().windowBackground(), 24));
    EXPECT_TRUE(sameColour(pixel(made, 339.5, 84.5), Theme::shared().windowBackground(), 24));
    // Halfway down the left edge the picture is still solid, which shows that the rounding is
    // limited to the corners.
    EXPECT_TRUE(sameColour(pixel(made, 6, 42), QColor(0, 160, 0), 3));
    // No thumbnail was made for a picture nobody sees.
    EXPECT_FALSE(QuickLookThumbnailCache::shared().cached(path("photo.png")).has_value());

    // The same item has to notice the removal and switch to the file's thumbnail; it is not loaded
    // again.
    LinkPreviewStore::shared().removeAll(id);
    ASSERT_TRUE(waitUntil([&] { return thumbnailReady(made); }));
    // The 400 by 300 photo is limited by height: 220 / 300 is smaller than 340 / 400, so it is
    // drawn 220 high and about 293.3 wide.
    EXPECT_DOUBLE_EQ(made->implicitWidth(), 220 * 4.0 / 3);
    EXPECT_DOUBLE_EQ(made->implicitHeight(), 220);
    made->setSize(QSizeF(made->implicitWidth(), made->implicitHeight()));
    EXPECT_TRUE(sameColour(pixel(made, 100, 100), Qt::blue, 3));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}
