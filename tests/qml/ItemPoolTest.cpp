/*
 * Follows gallery items as a pool lends them to cells and takes them back. A cell gets an item
 * once it has a pool, and returns it when it is destroyed. Without a window a new imlet reaches
 * the cell's item at once. In a shown window the change waits for the next frame, so that cells
 * can first trade items that already show the right imlet; there the tests call host->grab() to
 * bring the trade about.
 */
#include "GalleryItem.h"
#include "ItemPool.h"

#include "QmlEngineSetup.h"
#include "RegistryStore.h"
#include "UuidText.h"
#include "support/ItemHost.h"
#include "support/ListenerSandbox.h"
#include "support/MessageCatcher.h"

#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QSignalSpy>

#include <gtest/gtest.h>

#include <memory>

namespace {

// A pool of plain gallery items, as the page keeps one for its cards, and
// cells made the way a grid makes and drops them.
class ItemPoolTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        setUpQmlEngine(engine);
        page = make(R"(
import QtQuick
import Imlet
Item {
    ItemPool {
        objectName: "pool"
        component: Component { GalleryItem { objectName: "pooled" } }
    }
})");
        ASSERT_TRUE(page);
        pool = page->findChild<ItemPool *>(QStringLiteral("pool"));
        ASSERT_TRUE(pool);
    }

    // The page goes first so that warnings given while it is destroyed are counted as well.
    void TearDown() override
    {
        page.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // Builds an item from QML text held in memory. The result is null, with the component's errors
    // reported, if the text does not compile or its root is not an item.
    std::unique_ptr<QQuickItem> make(const char *qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        std::unique_ptr<QQuickItem> made(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return made;
    }

    // The imlet is set before the pool, so the cell knows what it wants by the time it can ask for
    // an item. Cells are locals of the tests, and so are gone before TearDown drops the page they
    // were made under.
    std::unique_ptr<PoolCell> cell(const QString &imletID, ItemPool *from)
    {
        auto made = std::make_unique<PoolCell>(page.get());
        made->setImletID(imletID);
        made->setPool(from);
        return made;
    }

    static GalleryItem *itemOf(const PoolCell &cell) { return qobject_cast<GalleryItem *>(cell.item()); }

    MessageCatcher catcher;
    QQmlEngine engine;
    std::unique_ptr<QQuickItem> page;
    // Owned by the page, not by the fixture.
    ItemPool *pool = nullptr;
};

TEST_F(ItemPoolTest, ACellThatGoesHandsItsItemOnToTheNext)
{
    auto first = cell(QStringLiteral("a"), pool);
    GalleryItem *item = itemOf(*first);
    ASSERT_TRUE(item);
    EXPECT_EQ(item->parentItem(), first.get());
    EXPECT_EQ(item->imletID(), QStringLiteral("a"));
    // The cell's row is given another imlet.
    first->setImletID(QStringLiteral("b"));
    EXPECT_EQ(item->imletID(), QStringLiteral("b"));

    first.reset();
    ASSERT_EQ(item->parentItem(), pool) << "back in the pool, not destroyed with its cell";
    // A returned item keeps its last imlet, which lets the pool match it to a later cell that
    // wants the same one.
    EXPECT_EQ(item->imletID(), QStringLiteral("b"));

    auto next = cell(QStringLiteral("c"), pool);
    // The pool has one spare item, so it is reused although it still shows "b" and the cell wants
    // "c".
    EXPECT_EQ(itemOf(*next), item);
    EXPECT_EQ(item->parentItem(), next.get());
    EXPECT_EQ(item->imletID(), QStringLiteral("c"));
    // Two cells at once have two items.
    auto other = cell(QStringLiteral("d"), pool);
    ASSERT_TRUE(itemOf(*other));
    EXPECT_NE(itemOf(*other), item);
    EXPECT_EQ(itemOf(*other)->imletID(), QStringLiteral("d"));
}

TEST_F(ItemPoolTest, ACellOutlivingItsPoolLetsGoOfNothing)
{
    // When the whole page goes, its pool and the items it owns may go
    // before the cells that show them.
    auto orphan = cell(QStringLiteral("a"), pool);
    ASSERT_TRUE(itemOf(*orphan));
    // The lent item goes with its pool. The cell has to notice this and answer null, and its own
    // end below must not try to give the item back.
    delete pool;
    EXPECT_EQ(orphan->item(), nullptr);
    orphan.reset();
}

TEST_F(ItemPoolTest, AComponentThatMakesNoGalleryItemIsTold)
{
    std::unique_ptr<QQuickItem> wrong = make(R"(
import QtQuick
import Imlet
ItemPool { component: Component { Item {} } }
)");
    ASSERT_TRUE(wrong);
    {
        // This inner catcher takes the expected warning, which would otherwise reach the fixture's
        // catcher and fail TearDown. The cell is declared after it and so is destroyed while it
        // still listens.
        MessageCatcher expected;
        auto empty = cell(QStringLiteral("a"), qobject_cast<ItemPool *>(wrong.get()));
        EXPECT_EQ(empty->item(), nullptr);
        ASSERT_EQ(expected.messages().size(), 1);
        EXPECT_TRUE(expected.messages().first().contains("makes no GalleryItem"))
            << expected.messages().first().toStdString();
    }
}

// The pool in a shown window, as the page has it, lending items that read
// a real store: two apps, a document and a link.
class ItemPoolInWindowTest : public ListenerSandbox
{
protected:
    void SetUp() override
    {
        ListenerSandbox::SetUp();
        const auto record = [](const char *name, LaunchKind kind, const char *target) {
            return ProjectRecord(QUuid::createUuid(), QString::fromLatin1(name), QString(), QString(),
                                 u"~/projects/"_qs + QString::fromLatin1(name),
                                 LaunchAction{kind, QString::fromLatin1(target)}, std::nullopt, std::nullopt, false,
                                 u"2025-03-01T09:00:00.000Z"_qs, u"2025-03-01T09:00:00.000Z"_qs);
        };
        // The tests use this order through `ids`: 0 is an app, 1 the document, 2 the link, 3 the
        // other app.
        const QList<ProjectRecord> records{record("app a", LaunchKind::command, "./start.sh"),
                                           record("report", LaunchKind::file, "/d/report.pdf"),
                                           record("site", LaunchKind::url, "https://example.com/"),
                                           record("app d", LaunchKind::command, "./start.sh")};
        storeWith(records);
        for (const ProjectRecord &r : records)
            ids << uuidText(r.id);
        host = std::make_unique<ItemHost>(QSize(200, 200));
        // Has to be set before any item is made, because the component below looks up `testStore`
        // by name.
        host->engine().rootContext()->setContextProperty(QStringLiteral("testStore"), store.get());
        QQmlComponent component(&host->engine());
        component.setData(R"(
import QtQuick
import Imlet
ItemPool { component: Component { GalleryItem { store: testStore } } }
)",
                          QUrl());
        pool = qobject_cast<ItemPool *>(component.create());
        ASSERT_TRUE(pool) << component.errorString().toStdString();
        // Puts the pool in the window's scene. This sets the visual parent and not the owner, so
        // TearDown deletes the pool itself.
        pool->setParentItem(host->window().contentItem());
    }

    // The cells go first, while there is still a pool to take their items back, then the pool,
    // then the host whose engine made it. The messages are checked last, to include those of the
    // tear-down.
    void TearDown() override
    {
        cells.clear();
        delete pool;
        host.reset();
        ListenerSandbox::TearDown();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    // The fixture owns the cell. The returned pointer stays good as the list grows, since the list
    // holds pointers, but ends when the cell is removed from it.
    PoolCell *cell(const QString &imletID)
    {
        auto made = std::make_unique<PoolCell>(host->window().contentItem());
        made->setImletID(imletID);
        made->setPool(pool);
        cells.push_back(std::move(made));
        return cells.back().get();
    }

    static GalleryItem *itemOf(const PoolCell *cell) { return qobject_cast<GalleryItem *>(cell->item()); }

    MessageCatcher catcher;
    std::unique_ptr<ItemHost> host;
    ItemPool *pool = nullptr;
    QStringList ids;
    std::vector<std::unique_ptr<PoolCell>> cells;
};

TEST_F(ItemPoolInWindowTest, CellsGivenOtherImletsTogetherTradeItemsBeforeAnyReads)
{
    PoolCell *first = cell(ids[0]);
    PoolCell *second = cell(ids[1]);
    GalleryItem *app = itemOf(first);
    GalleryItem *document = itemOf(second);
    ASSERT_TRUE(app && document);
    // Draws both items once, so each has made the scene for its own imlet before the trade.
    host->grab();

    // Two rows change places, as when the order changes.
    QSignalSpy appReads(app, &GalleryItem::imletIDChanged);
    // Counts each item's changes of imlet. A swap made by handing the new imlets to the old items
    // would give one on each.
    QSignalSpy documentReads(document, &GalleryItem::imletIDChanged);
    // Between these two calls both cells want ids[1]. Settling at once would make the first item
    // read the document, so the choice has to wait until the frame.
    first->setImletID(ids[1]);
    second->setImletID(ids[0]);
    host->grab();
    EXPECT_EQ(itemOf(first), document);
    EXPECT_EQ(itemOf(second), app);
    EXPECT_EQ(appReads.size(), 0) << "each item kept the imlet it showed";
    EXPECT_EQ(documentReads.size(), 0);
    EXPECT_EQ(app->parentItem(), second);
    EXPECT_EQ(document->parentItem(), first);

    // A link and the other app: neither item has shown a link, so each cell
    // keeps its own.
    first->setImletID(ids[2]);
    // The first cell now holds the document's item and wants the link; the second holds the app's
    // item and wants the other app.
    second->setImletID(ids[3]);
    host->grab();
    EXPECT_EQ(itemOf(first), document);
    EXPECT_EQ(itemOf(second), app);
    // Then the first app and the document again: each goes to the item
    // that has made its scene, though neither shows it now.
    first->setImletID(ids[0]);
    // The items now show ids[2] and ids[3], so matching by current imlet would find nothing. They
    // are matched by what they showed earlier, and the cells trade once more.
    second->setImletID(ids[1]);
    host->grab();
    EXPECT_EQ(itemOf(first), app);
    EXPECT_EQ(itemOf(second), document);
    for (const auto &each : cells)
        EXPECT_EQ(itemOf(each.get())->imletID(), each->imletID());
}

TEST_F(ItemPoolInWindowTest, TheItemOfACellThatGoesBeforeTheFrameServesTheOthers)
{
    PoolCell *first = cell(ids[0]);
    PoolCell *second = cell(ids[1]);
    GalleryItem *document = itemOf(second);
    host->grab();

    // The first cell asks for the document while the second still holds the item showing it. No
    // frame is drawn before the second cell is destroyed, so the item is waiting in the pool when
    // the choice is made.
    first->setImletID(ids[1]);
    cells.pop_back();
    ASSERT_EQ(document->parentItem(), pool);
    host->grab();
    EXPECT_EQ(itemOf(first), document) << "the item given back still showed the imlet";
    EXPECT_EQ(document->parentItem(), first);
    ASSERT_TRUE(itemOf(first));
    EXPECT_EQ(itemOf(first)->imletID(), ids[1]);
    // The other item is free for the next cell, which reads its imlet.
    PoolCell *next = cell(ids[2]);
    // The first cell gave up its own item when it took the document's, so that one is spare.
    ASSERT_TRUE(itemOf(next));
    EXPECT_NE(itemOf(next), document);
    EXPECT_EQ(itemOf(next)->imletID(), ids[2]);
}

}
