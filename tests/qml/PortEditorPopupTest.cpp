/*
 * Opens the port editor over a store with one stopped and one running imlet, types ports into it
 * and checks the message shown, the state of Save and the port that ends up stored. SetUp waits
 * for the running imlet to listen before it loads the editor, so the clash with its port is real.
 * The tests call open() before typing, as retype relies on the port field having focus.
 */
#include "RegistryStore.h"
#include "Theme.h"
#include "UuidText.h"

#include "support/FreePort.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"
#include "support/WaitFor.h"

#include <QQuickItem>
#include <QTest>

#include <gtest/gtest.h>

namespace {

// The editor for a stopped imlet that prefers a free port, with another
// imlet running beside it.
class PortEditorPopupTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        Theme::shared().setReduceMotion(true);
        preferred = freeLoopbackPort();
        otherPort = freeLoopbackPort();
        site = bashImlet(QStringLiteral("site"), kServeOnPort, preferred);
        const ProjectRecord other = bashImlet(QStringLiteral("api"), kServeOnPort, otherPort);
        // Both imlets are registered but only api is opened. That leaves the preferred port of
        // site unoccupied, which the "Free" message depends on.
        storeWith({site, other}).open(other, false);
        ASSERT_TRUE(waitUntil([&] { return isLiveOn(other.id, otherPort); }));

        host = std::make_unique<ItemHost>(QSize(400, 560));
        root = host->add(QUrl::fromLocalFile(QStringLiteral(IMLET_SOURCE_DIR "/tests/qml/PortEditorHost.qml")),
                         {{"store", QVariant::fromValue(store.get())}, {"imletId", uuidText(site.id)}});
        ASSERT_TRUE(root) << host->errors().join('\n').toStdString();
        // A Qt Quick popup is a QObject and not an item, so it is fetched through a property of
        // the host page and driven by property and method names.
        popup = root->property("popup").value<QObject *>();
        ASSERT_TRUE(popup);
    }
    void TearDown() override
    {
        host.reset();
        Theme::shared().setDark(false);
        Theme::shared().setReduceMotion(false);
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
        ListenerSandbox::TearDown();
    }

    // opened turns true once the opening transition is over, and the grab then places the items. A
    // failed assertion leaves just this helper, and the calling test runs on.
    void open()
    {
        QMetaObject::invokeMethod(popup, "open");
        ASSERT_TRUE(waitUntil([&] { return popup->property("opened").toBool(); }));
        host->grab();
    }
    // Searches from the window's content item, since an open popup is drawn in the window's
    // overlay and not beneath root.
    QQuickItem *item(const QString &name) { return itemNamed(host->window().contentItem(), name); }
    QString textOf(const QString &name)
    {
        QQuickItem *found = item(name);
        return found ? found->property("text").toString() : QStringLiteral("<no %1>").arg(name);
    }
    // Ctrl+A selects the old text and the first typed character replaces it. An empty text would
    // therefore leave the field as it was.
    void retype(const QString &text)
    {
        QTest::keyClick(&host->window(), Qt::Key_A, Qt::ControlModifier);
        for (const QChar c : text)
            QTest::keyClick(&host->window(), c.toLatin1());
    }

    MessageCatcher catcher;
    int preferred = 0;
    int otherPort = 0;
    ProjectRecord site;
    std::unique_ptr<ItemHost> host;
    QQuickItem *root = nullptr;
    QObject *popup = nullptr;
};

TEST_F(PortEditorPopupTest, ShowsTheCheckedPortAndTheOtherRunningImlets)
{
    // The same popup serves both looks. Every pass ends with Escape, so the second one again
    // begins with the stored port.
    for (const bool dark : {false, true}) {
        Theme::shared().setDark(dark);
        open();
        EXPECT_EQ(textOf("portEditorTitle"), "Port for site");
        EXPECT_EQ(textOf("portField"), QString::number(preferred));
        EXPECT_TRUE(item("portField")->hasActiveFocus());
        EXPECT_EQ(textOf("validationText"), "Free");
        EXPECT_TRUE(item("useButton")->isVisible());
        EXPECT_TRUE(item("letAppDecideButton")->isVisible());
        EXPECT_TRUE(item("runningBox")->isVisible());
        // One row, for api: site is registered too but is not running.
        EXPECT_EQ(itemsNamed(host->window().contentItem(), "runningRow").size(), 1);
        EXPECT_EQ(textOf("saveButton"), "Save");
        host->saveScreenshot(dark ? "port-editor-dark.png" : "port-editor-light.png");

        retype("80");
        EXPECT_EQ(textOf("validationText"), "Ports go from 1024 to 65535.");
        EXPECT_FALSE(item("saveButton")->isEnabled());
        // A port in use is reported but may still be saved, unlike 80, which lies below the
        // allowed range and disables Save.
        retype(QString::number(otherPort));
        EXPECT_EQ(textOf("validationText"), "In use by api");
        EXPECT_TRUE(item("saveButton")->isEnabled());
        host->grab();
        host->saveScreenshot(dark ? "port-editor-held-dark.png" : "port-editor-held-light.png");

        // Escape closes it and stores nothing.
        QTest::keyClick(&host->window(), Qt::Key_Escape);
        // Waits on visible and not on opened, because opened already turns false when the closing
        // transition begins.
        ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
        EXPECT_EQ(store->record(site.id)->preferredPort, preferred);
    }
}

TEST_F(PortEditorPopupTest, ReturnSavesAValidPortAndCloses)
{
    open();
    // 70000 is above the limit of 65535, so Return must neither close the editor nor touch the
    // stored port.
    retype("+70000");
    QTest::keyClick(&host->window(), Qt::Key_Return);
    EXPECT_TRUE(popup->property("opened").toBool());
    EXPECT_EQ(store->record(site.id)->preferredPort, preferred);

    const int chosen = freeLoopbackPort();
    retype(QString::number(chosen));
    QTest::keyClick(&host->window(), Qt::Key_Return);
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    EXPECT_EQ(store->record(site.id)->preferredPort, chosen);
    // Saving a port changes the record and does not start the imlet.
    EXPECT_FALSE(store->isRunning(site.id));

    // Opened again, it starts from the stored port; letting the app decide
    // removes it.
    open();
    EXPECT_EQ(textOf("portField"), QString::number(chosen));
    QQuickItem *decide = item("letAppDecideButton");
    ASSERT_TRUE(decide);
    const QPointF centre = decide->mapToScene(QPointF(decide->width() / 2, decide->height() / 2));
    QTest::mouseClick(&host->window(), Qt::LeftButton, {}, centre.toPoint());
    ASSERT_TRUE(waitUntil([&] { return !popup->property("visible").toBool(); }));
    // No preference is stored as an empty optional, not as port 0.
    EXPECT_EQ(store->record(site.id)->preferredPort, std::nullopt);
}

}
