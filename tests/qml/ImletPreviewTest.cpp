#include "LinkPreviewStore.h"
#include "ManagedRun.h"
#include "PreviewStore.h"
#include "QmlValues.h"
#include "RegistryStore.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/SameColour.h"
#include "support/WaitFor.h"

#include <QDir>
#include <QPainter>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

namespace {

constexpr QPointF kAt(20, 20);

// The project page's picture of a start-script imlet, over a started store
// whose imlets serve their folders with a real web server.
class ImletPreviewTest : public ListenerSandbox
{
protected:
    void TearDown() override
    {
        // The store hands its setting on to the link previews, which must
        // not be left free to fetch pages for the tests after this one.
        LinkPreviewStore::shared().setCanFetch(false);
        items.clear();
        host.reset();
        ListenerSandbox::TearDown();
    }

    // A page as a capture leaves it: a bar across the top over a body of
    // one colour.
    bool writePicture(const QUuid &id)
    {
        QImage page(1280, 800, QImage::Format_RGB32);
        page.fill(QColor(51, 102, 204));
        QPainter painter(&page);
        painter.fillRect(QRect(0, 0, 1280, 90), QColor(250, 250, 250));
        painter.end();
        return QDir().mkpath(store->previewsFolder())
            && page.save(store->previewsFolder() + QLatin1Char('/') + uuidText(id) + QStringLiteral(".png"), "PNG");
    }
    QQuickItem *preview(const ProjectRecord &record, bool running, const QUrl &address)
    {
        if (!host)
            host = std::make_unique<ItemHost>(QSize(380, 264));
        QQuickItem *made = host->add(QStringLiteral("app/ImletPreview.qml"),
                                     {{"store", QVariant::fromValue(store.get())},
                                      {"project", QmlValues::record(record)},
                                      {"isRunning", running},
                                      {"address", address}},
                                     kAt);
        EXPECT_TRUE(made) << host->errors().join('\n').toStdString();
        if (made) {
            made->setSize(QSizeF(made->implicitWidth(), made->implicitHeight()));
            items << made;
        }
        return made;
    }
    // Only the newest item on screen.
    void showOnly(QQuickItem *item)
    {
        for (QQuickItem *other : items)
            other->setVisible(other == item);
    }
    QColor pixel(double x, double y) { return host->grab().pixelColor(int(kAt.x() + x), int(kAt.y() + y)); }
    static QString textOf(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item ? item->property("text").toString() : QString();
    }
    static bool shown(QQuickItem *root, const char *name)
    {
        QQuickItem *item = itemNamed(root, QString::fromLatin1(name));
        return item && item->isVisible();
    }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    QList<QQuickItem *> items;
};

TEST_F(ImletPreviewTest, RunningStoppedAndNoneYet)
{
    const int port = freeLoopbackPort();
    const ProjectRecord site = bashImlet(QStringLiteral("Weather Board"), kServeOnPort, port);
    const ProjectRecord pictured = bashImlet(QStringLiteral("Invoice Tool"), kServeOnPort);
    const ProjectRecord fresh = bashImlet(QStringLiteral("Notes"), kServeOnPort);
    storeWith({site, pictured, fresh});
    ASSERT_TRUE(writePicture(pictured.id));
    store->open(site, false);
    ASSERT_TRUE(waitUntil([&] { return isLiveOn(site.id, port) && store->run(site.id)->detectedURL(); }));
    const QUrl address = *store->run(site.id)->detectedURL();

    // Running before its first picture: the live address, a refresh at hand.
    QQuickItem *running = preview(site, true, address);
    ASSERT_TRUE(running);
    showOnly(running);
    EXPECT_TRUE(shown(running, "imletAddressPill"));
    EXPECT_TRUE(textOf(running, "imletAddressText").endsWith(QStringLiteral(":%1").arg(port)));
    EXPECT_EQ(itemNamed(running, "imletAddressText")->property("textFormat").toInt(), int(Qt::PlainText));
    EXPECT_FALSE(shown(running, "imletNotRunning"));
    EXPECT_TRUE(itemNamed(running, "imletRefreshButton")->isEnabled());
    EXPECT_EQ(textOf(running, "imletPlaceholderText"), QStringLiteral("Taking a picture of the page…"));
    host->saveScreenshot(QStringLiteral("imlet-preview-running.png"));
    host->grab();
    const QQuickItem *dot = itemNamed(running, "statusDotCircle");
    ASSERT_TRUE(dot && dot->isVisible());
    const QPointF dotMiddle = dot->mapToItem(running, QPointF(dot->width() / 2, dot->height() / 2));
    EXPECT_TRUE(sameColour(pixel(dotMiddle.x(), dotMiddle.y()), Theme::live(), 40));

    // The refresh button pictures the page the run serves.
    store->setPreviewsEnabled(true);
    QSignalSpy captures(&PreviewStore::shared(), &PreviewStore::captureRequested);
    clickCentre(host->window(), itemNamed(running, "imletRefreshButton"));
    ASSERT_GE(captures.count(), 1);
    EXPECT_EQ(captures.first().at(1).toUrl(), address);
    store->setPreviewsEnabled(false);

    // Stopped with an older picture: faded, "Not running", no refresh.
    QQuickItem *stopped = preview(pictured, false, QUrl());
    ASSERT_TRUE(stopped);
    showOnly(stopped);
    EXPECT_TRUE(shown(stopped, "imletNotRunning"));
    EXPECT_FALSE(shown(stopped, "imletAddressPill"));
    EXPECT_FALSE(itemNamed(stopped, "imletRefreshButton")->isEnabled());
    EXPECT_FALSE(shown(stopped, "imletPlaceholder"));
    host->saveScreenshot(QStringLiteral("imlet-preview-stopped.png"));
    // The page's body at 0.55 over the window: between the two.
    const QColor body = pixel(170, 28 + 150);
    const QColor window = Theme::shared().windowBackground();
    EXPECT_GT(body.blue(), body.red() + 40);
    EXPECT_GT(body.red(), 51 + 20);
    EXPECT_LT(body.red(), window.red());
    EXPECT_TRUE(sameColour(pixel(0.5, 223.5), window, 8)) << "round at the bottom";

    // Never run: the placeholder says when a picture comes; the header is bare.
    QQuickItem *none = preview(fresh, false, QUrl());
    ASSERT_TRUE(none);
    showOnly(none);
    EXPECT_FALSE(shown(none, "imletAddressPill"));
    EXPECT_FALSE(shown(none, "imletNotRunning"));
    EXPECT_EQ(textOf(none, "imletPlaceholderText"), QStringLiteral("A preview appears here after it has run once."));
    host->saveScreenshot(QStringLiteral("imlet-preview-none.png"));

    Theme::shared().setDark(true);
    showOnly(stopped);
    host->saveScreenshot(QStringLiteral("imlet-preview-stopped-dark.png"));
    Theme::shared().setDark(false);
    EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
}

}
