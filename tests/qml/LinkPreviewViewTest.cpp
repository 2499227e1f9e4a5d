#include "LinkPreviewStore.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/ItemHost.h"
#include "support/LinkPreviewSandbox.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/TestPictures.h"

#include <QDateTime>
#include <QDir>
#include <QPainter>
#include <QQuickItem>

#include <gtest/gtest.h>

namespace {

constexpr QPointF kAt(20, 20);

// A link imlet's picture area and the project page's browser window around
// it, over the shared link preview store in the sandbox.
class LinkPreviewViewTest : public LinkPreviewSandbox
{
protected:
    // A page as a fetch stores it: a dark bar across the top over a light
    // body with a coloured block in its middle.
    static bool writePage(const QString &path)
    {
        QImage page(1200, 630, QImage::Format_RGB32);
        page.fill(QColor(245, 243, 238));
        QPainter painter(&page);
        painter.fillRect(QRect(0, 0, 1200, 70), QColor(25, 35, 60));
        painter.fillRect(QRect(300, 160, 600, 300), QColor(230, 110, 40));
        painter.end();
        return page.save(path, "PNG");
    }
    QQuickItem *add(const QString &file, const QVariantMap &properties, QSizeF size)
    {
        QQuickItem *made = host.add(file, properties, kAt);
        EXPECT_TRUE(made) << host.errors().join('\n').toStdString();
        if (made)
            made->setSize(size);
        return made;
    }
    QColor pixel(double x, double y) { return host.grab().pixelColor(int(kAt.x() + x), int(kAt.y() + y)); }
    static QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }

    MessageCatcher catcher;
    ItemHost host{QSize(380, 264)};
};

TEST_F(LinkPreviewViewTest, TheStoredPictureFillsTheAreaFromTheTop)
{
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(writePage(file(id, "image")));
    QQuickItem *view = add(QStringLiteral("app/LinkPreviewView.qml"),
                           {{"project", link(id, QStringLiteral("https://example.org/handbook"))}}, QSizeF(340, 196));
    ASSERT_TRUE(view);
    host.saveScreenshot(QStringLiteral("link-preview-picture.png"));

    EXPECT_FALSE(itemNamed(view, "linkFallbackCard")->isVisible());
    // 1200 by 630 covers 340 by 196 at 0.31, cut a little at the sides:
    // the bar at the top, the block in the middle, the body at the bottom.
    EXPECT_TRUE(sameColour(pixel(170, 8), QColor(25, 35, 60), 3));
    EXPECT_TRUE(sameColour(pixel(170, 90), QColor(230, 110, 40), 3));
    EXPECT_TRUE(sameColour(pixel(170, 190), QColor(245, 243, 238), 3)) << "covered, so no gap at the bottom";
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// Without a picture: the site's icon, the page's title shown as the text
// it is, and the service label; the tint is the theme's on a light page
// and white on a dark stage.
TEST_F(LinkPreviewViewTest, TheFallbackCardLightAndDark)
{
    const QUuid id = QUuid::createUuid();
    QImage icon(64, 64, QImage::Format_ARGB32);
    icon.fill(QColor(210, 60, 90));
    ASSERT_TRUE(icon.save(file(id, "icon"), "PNG"));
    writeFile(QStringLiteral("LinkPreviews/") + uuidText(id) + QStringLiteral(".json"),
              LinkPreviewInfo{QStringLiteral("<b>Handbook</b> of the team, all of its chapters and the "
                                             "appendix that nobody reads"),
                              QDateTime::currentDateTimeUtc()}
                  .toJson());
    // A document service's page is never shown, although one was stored.
    ASSERT_TRUE(writePage(file(id, "image")));
    QQuickItem *view =
        add(QStringLiteral("app/LinkPreviewView.qml"),
            {{"project", link(id, QStringLiteral("https://docs.google.com/document/d/1"))}}, QSizeF(340, 196));
    ASSERT_TRUE(view);

    EXPECT_TRUE(itemNamed(view, "linkFallbackCard")->isVisible());
    EXPECT_TRUE(itemNamed(view, "linkIcon")->isVisible());
    EXPECT_EQ(textOf(view, "linkTitle").left(15), QStringLiteral("<b>Handbook</b>"));
    EXPECT_EQ(itemNamed(view, "linkTitle")->property("lineCount").toInt(), 2);
    EXPECT_EQ(textOf(view, "linkServiceLabel"), QStringLiteral("Google Doc"));
    // A page's title is the page's to choose: never read as markup.
    for (const char *name : {"linkTitle", "linkServiceLabel"})
        EXPECT_EQ(itemNamed(view, QString::fromLatin1(name))->property("textFormat").toInt(), int(Qt::PlainText))
            << name;
    host.saveScreenshot(QStringLiteral("link-preview-fallback-light.png"));
    // Drawn once first, so the column has placed the icon.
    host.grab();
    const QQuickItem *iconItem = itemNamed(view, "linkIcon");
    const QPointF iconMiddle = iconItem->mapToItem(view, QPointF(20, 20));
    EXPECT_TRUE(sameColour(pixel(iconMiddle.x(), iconMiddle.y()), QColor(210, 60, 90), 3));
    // The tint fades towards the bottom: darker than the window at the top, less so below.
    const QColor window = Theme::shared().windowBackground();
    EXPECT_LT(pixel(4, 2).lightness(), window.lightness());
    EXPECT_LT(pixel(4, 2).lightness(), pixel(4, 193).lightness());

    Theme::shared().setDark(true);
    view->setProperty("dark", true);
    host.saveScreenshot(QStringLiteral("link-preview-fallback-dark.png"));
    const QColor darkWindow = Theme::shared().windowBackground();
    EXPECT_GT(pixel(4, 2).lightness(), darkWindow.lightness());
    EXPECT_GT(pixel(4, 2).lightness(), pixel(4, 193).lightness());
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The project page's browser window: its pill names the host as written,
// or "link"; the picture's bottom corners follow the window's.
TEST_F(LinkPreviewViewTest, ThePagePreviewIsASmallBrowserWindow)
{
    const QUuid id = QUuid::createUuid();
    ASSERT_TRUE(writePage(file(id, "image")));
    QQuickItem *page = add(QStringLiteral("app/LinkPagePreview.qml"),
                           {{"project", link(id, QStringLiteral("https://www.Example.org/handbook"))}}, QSizeF());
    ASSERT_TRUE(page);
    page->setSize(QSizeF(page->implicitWidth(), page->implicitHeight()));
    EXPECT_EQ(page->size(), QSizeF(340, 224));
    EXPECT_EQ(textOf(page, "linkHostText"), QStringLiteral("Example.org"));
    EXPECT_EQ(itemNamed(page, "linkHostText")->property("textFormat").toInt(), int(Qt::PlainText));
    host.saveScreenshot(QStringLiteral("link-page-preview.png"));
    EXPECT_TRUE(sameColour(pixel(170, 28 + 8), QColor(25, 35, 60), 3));
    EXPECT_TRUE(sameColour(pixel(170, 28 + 190), QColor(245, 243, 238), 3));
    EXPECT_TRUE(sameColour(pixel(0.5, 223.5), Theme::shared().windowBackground(), 6)) << "round at the bottom";

    QQuickItem *unnamed = add(QStringLiteral("app/LinkPagePreview.qml"),
                              {{"project", link(QUuid::createUuid(), QStringLiteral("no address at all"))}}, QSizeF());
    ASSERT_TRUE(unnamed);
    EXPECT_EQ(textOf(unnamed, "linkHostText"), QStringLiteral("link"));
    EXPECT_EQ(textOf(unnamed, "linkServiceLabel"), QStringLiteral("link"));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

// The page preview hidden on the page (another kind of imlet is shown)
// asks nothing of the store; shown, it asks for a refresh, which starts a
// fetch. The address is one the store's policy refuses, so nothing leaves
// the machine.
TEST_F(LinkPreviewViewTest, OnlyAPreviewOnScreenAsksForARefresh)
{
    LinkPreviewStore::shared().setCanFetch(true);
    const QUuid id = QUuid::createUuid();
    QQuickItem *page = add(QStringLiteral("app/LinkPagePreview.qml"),
                           {{"project", link(id, QStringLiteral("http://127.0.0.2:9/handbook"))}, {"visible", false}},
                           QSizeF(340, 224));
    ASSERT_TRUE(page);
    EXPECT_FALSE(LinkPreviewStore::shared().isFetching(id));
    page->setVisible(true);
    EXPECT_TRUE(LinkPreviewStore::shared().isFetching(id));
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}
