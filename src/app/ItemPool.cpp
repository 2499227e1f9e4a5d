#include "ItemPool.h"

#include "GalleryItem.h"

#include <QQmlContext>
#include <QQmlInfo>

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

GalleryItem *ItemPool::take(QQuickItem *cell, const QString &imletID)
{
    GalleryItem *item = nullptr;
    while (!item && !m_free.isEmpty())
        item = m_free.takeLast();
    if (!item && m_component) {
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
        item->setParent(this);
    }
    if (!item)
        return nullptr;
    item->setParentItem(cell);
    item->setImletID(imletID);
    return item;
}

void ItemPool::giveBack(GalleryItem *item)
{
    if (!item)
        return;
    item->setParentItem(this);
    m_free.append(item);
}

PoolCell::PoolCell(QQuickItem *parent) : QQuickItem(parent) {}

PoolCell::~PoolCell()
{
    // When the whole page goes, its pool may be gone first, and the item
    // with it.
    if (m_pool && m_item)
        m_pool->giveBack(m_item);
}

void PoolCell::setImletID(const QString &id)
{
    if (m_imletID == id)
        return;
    m_imletID = id;
    if (m_item)
        m_item->setImletID(id);
    emit imletIDChanged();
}

void PoolCell::setPool(ItemPool *pool)
{
    if (m_pool == pool)
        return;
    if (m_item) {
        if (m_pool)
            m_pool->giveBack(m_item);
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

void PoolCell::borrow()
{
    if (!m_pool || m_item)
        return;
    m_item = m_pool->take(this, m_imletID);
    emit itemChanged();
}
