#include "GalleryItem.h"
#include "ItemPool.h"

#include "QmlEngineSetup.h"
#include "support/MessageCatcher.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>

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

    void TearDown() override
    {
        page.reset();
        EXPECT_TRUE(catcher.messages().isEmpty()) << catcher.messages().join('\n').toStdString();
    }

    std::unique_ptr<QQuickItem> make(const char *qml)
    {
        QQmlComponent component(&engine);
        component.setData(qml, QUrl());
        std::unique_ptr<QQuickItem> made(qobject_cast<QQuickItem *>(component.create()));
        EXPECT_TRUE(made) << component.errorString().toStdString();
        return made;
    }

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
    EXPECT_EQ(item->imletID(), QStringLiteral("b"));

    auto next = cell(QStringLiteral("c"), pool);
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
        MessageCatcher expected;
        auto empty = cell(QStringLiteral("a"), qobject_cast<ItemPool *>(wrong.get()));
        EXPECT_EQ(empty->item(), nullptr);
        ASSERT_EQ(expected.messages().size(), 1);
        EXPECT_TRUE(expected.messages().first().contains("makes no GalleryItem"))
            << expected.messages().first().toStdString();
    }
}

}
