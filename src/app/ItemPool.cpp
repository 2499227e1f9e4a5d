/*
 * Lends gallery items to cells, so that an item already made is shown again instead of a new one
 * being built. A cell calls take once it is complete and has a pool, and giveBack when it goes or
 * changes pool. When a cell's imlet changes, handOn queues it, and settle matches the queued cells
 * with their own items and the free ones in one pass, cheapest first. Free items wait as children
 * of the invisible pool, which keeps them from being drawn.
 */
#include "ItemPool.h"

#include "GalleryItem.h"
#include "GalleryItemLook.h"
#include "RegistryStore.h"
#include "UuidText.h"

#include <QQmlContext>
#include <QQmlInfo>

namespace {

// What showing `imletID` costs an item: nothing if it shows it already,
// one reading if it has shown that look before, and the most if it would
// have to make the look first.
int costOf(const GalleryItem *item, const QString &imletID, int look)
{
    if (item->imletID() == imletID)
        return 0;
    // The "&" binds before "&&" and "?:". Look 3 tests the bit worth 8: looksShown 10 (8 + 2)
    // costs 1, looksShown 2 costs 2. An unknown look, -1, costs 2 and never reaches the shift.
    return look >= 0 && item->looksShown() & (1u << look) ? 1 : 2;
}

}

ItemPool::ItemPool(QQuickItem *parent) : QQuickItem(parent)
{
    setVisible(false);
}

void ItemPool::setComponent(QQmlComponent *component)
{
    if (m_component == component)
        return;
    m_component = component;
    emit componentChanged();
}

GalleryItem *ItemPool::take(PoolCell *cell)
{
    m_free.removeIf([](const QPointer<GalleryItem> &item) { return item.isNull(); });
    const QString &imletID = cell->imletID();
    const int look = lookOf(imletID);
    GalleryItem *item = nullptr;
    if (!m_free.isEmpty()) {
        // From the last given back: among equals, the one most lately shown.
        qsizetype best = m_free.size() - 1;
        int bestCost = costOf(m_free.at(best), imletID, look);
        // Strictly less keeps the later of two equals: with costs 1, 1, 2 from oldest to newest,
        // the middle item is taken. Cost 0 ends the search.
        for (qsizetype i = best - 1; i >= 0 && bestCost > 0; --i) {
            const int cost = costOf(m_free.at(i), imletID, look);
            if (cost < bestCost) {
                best = i;
                bestCost = cost;
            }
        }
        item = m_free.takeAt(best);
    } else if (m_component) {
        QQmlContext *context = m_component->creationContext();
        if (!context)
            context = qmlContext(this);
        QObject *made = m_component->createWithInitialProperties({{QStringLiteral("imletID"), imletID}}, context);
        item = qobject_cast<GalleryItem *>(made);
        if (!item) {
            delete made;
            qmlWarning(this) << "the pool's component makes no GalleryItem";
            return nullptr;
        }
        // The pool owns the item, while its visual parent moves between cells and pool; the end of
        // a cell therefore doesn't delete it.
        item->setParent(this);
        if (!m_store)
            m_store = item->store();
    }
    if (!item)
        return nullptr;
    item->setParentItem(cell);
    item->setImletID(imletID);
    // The first item made gives the pool its store, so a look that was unknown above may be known
    // now.
    item->noteLook(look >= 0 ? look : lookOf(imletID));
    return item;
}

void ItemPool::giveBack(PoolCell *cell, GalleryItem *item)
{
    // Done even when the cell has no item, so settle can't lend to a cell that is leaving.
    m_pending.removeAll(cell);
    if (!item)
        return;
    item->setParentItem(this);
    m_free.append(item);
}

void ItemPool::handOn(PoolCell *cell)
{
    if (!cell->m_item || cell->m_item->imletID() == cell->imletID())
        return;
    if (!m_pending.contains(cell))
        m_pending.append(cell);
    // Polishing waits until just before the next frame, so cells that change together are matched
    // together. Without a window no polish would come.
    if (window())
        polish();
    else
        settle();
}

void ItemPool::updatePolish()
{
    settle();
}

void ItemPool::settle()
{
    struct Want {
        PoolCell *cell;
        int look;
        GalleryItem *given = nullptr;
    };
    QList<Want> wants;
    QList<GalleryItem *> loose;
    for (const QPointer<PoolCell> &cell : std::exchange(m_pending, {})) {
        if (cell && cell->m_item && cell->m_item->imletID() != cell->imletID()) {
            wants.append({cell, lookOf(cell->imletID())});
            // Each waiting cell puts in its own item, so there are at least as many items as
            // cells. The last round, cost 2, accepts whatever is left, so `given` is set for every
            // cell when it is used below.
            loose.append(cell->m_item);
        }
    }
    if (wants.isEmpty())
        return;
    for (const QPointer<GalleryItem> &item : std::as_const(m_free)) {
        if (item)
            loose.append(item);
    }
    // Cheapest first; at each cost a cell keeps its own item if it can, so
    // that no item moves for nothing.
    for (int cost = 0; cost <= 2; ++cost) {
        for (Want &want : wants) {
            GalleryItem *own = want.cell->m_item;
            if (!want.given && loose.contains(own) && (cost == 2 || costOf(own, want.cell->imletID(), want.look) == cost)) {
                want.given = own;
                loose.removeOne(own);
            }
        }
        // Two cells that swapped imlets trade items here at cost 0, and neither item has to change
        // its imlet.
        for (Want &want : wants) {
            if (want.given)
                continue;
            for (qsizetype i = 0; i < loose.size(); ++i) {
                if (cost == 2 || costOf(loose.at(i), want.cell->imletID(), want.look) == cost) {
                    want.given = loose.takeAt(i);
                    break;
                }
            }
        }
    }
    // What no cell took is free again, the rest lent out.
    m_free.clear();
    for (GalleryItem *item : std::as_const(loose)) {
        item->setParentItem(this);
        m_free.append(item);
    }
    for (const Want &want : std::as_const(wants)) {
        want.cell->hold(want.given);
        want.given->setImletID(want.cell->imletID());
        want.given->noteLook(want.look);
    }
}

int ItemPool::lookOf(const QString &imletID) const
{
    if (!m_store)
        return -1;
    const std::optional<QUuid> id = parseUuid(imletID);
    const std::optional<ProjectRecord> record = id ? m_store->record(*id) : std::nullopt;
    return record ? int(GalleryItemLook::scene(*record)) : -1;
}

PoolCell::PoolCell(QQuickItem *parent) : QQuickItem(parent) {}

PoolCell::~PoolCell()
{
    // When the whole page goes, its pool may be gone first, and the item
    // with it.
    if (m_pool)
        m_pool->giveBack(this, m_item);
}

void PoolCell::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    if (m_item && m_pool)
        m_pool->handOn(this);
    else if (m_item)
        m_item->setImletID(id);
    emit imletIDChanged();
}

void PoolCell::setPool(ItemPool *pool)
{
    if (m_pool == pool)
        return;
    if (m_pool)
        m_pool->giveBack(this, m_item);
    if (m_item) {
        m_item = nullptr;
        emit itemChanged();
    }
    m_pool = pool;
    emit poolChanged();
    if (isComponentComplete())
        borrow();
}

QQuickItem *PoolCell::item() const
{
    return m_item;
}

void PoolCell::componentComplete()
{
    QQuickItem::componentComplete();
    borrow();
}

// Pool and completion can arrive in either order; whichever comes last gets the item, and the test
// on m_item prevents a second loan.
void PoolCell::borrow()
{
    if (!m_pool || m_item)
        return;
    hold(m_pool->take(this));
}

void PoolCell::hold(GalleryItem *item)
{
    if (m_item == item)
        return;
    m_item = item;
    if (item)
        item->setParentItem(this);
    emit itemChanged();
}
