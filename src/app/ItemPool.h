#pragma once

#include <QList>
#include <QPointer>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QString>

class GalleryItem;
class PoolCell;
class RegistryStore;

// Cards or tiles that the cells of a GridView borrow and give back. The grid
// hands its cells on when the model lets them go, but a cell that scrolls
// out is destroyed with all it holds, and the next one to scroll in would
// make its item again, which costs more than a frame has. A cell takes its
// item from here when it is made and gives it back when it goes, so
// scrolling hands the items on instead. The pool owns its items, so an item
// outlives the cells that show it.
//
// A cell is given the item that costs least to show its imlet: one that
// shows it already, else one that has shown its look before (a card keeps
// each scene it has made), else any. When a filter or a new order gives many
// cells other imlets at once, the cells trade their items before any of
// them reads its new imlet, once the view has settled the frame's cells.
class ItemPool : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Makes one GalleryItem.
    Q_PROPERTY(QQmlComponent *component READ component WRITE setComponent NOTIFY componentChanged FINAL)

public:
    explicit ItemPool(QQuickItem *parent = nullptr);

    QQmlComponent *component() const { return m_component; }
    void setComponent(QQmlComponent *component);

    // An item for `cell` to show its imlet in; null if the component cannot
    // make one.
    GalleryItem *take(PoolCell *cell);
    // Keeps showing its last imlet until another cell takes it.
    void giveBack(PoolCell *cell, GalleryItem *item);
    // Shows the cell's new imlet, in the item it holds or in a better one,
    // before the next frame is drawn (at once outside a window).
    void handOn(PoolCell *cell);

signals:
    void componentChanged();

protected:
    void updatePolish() override;

private:
    void settle();
    int lookOf(const QString &imletID) const;

    QPointer<QQmlComponent> m_component;
    QList<QPointer<GalleryItem>> m_free;
    // The cells given another imlet since the last frame.
    QList<QPointer<PoolCell>> m_pending;
    // The store every item of the pool reads, once one has been made.
    QPointer<RegistryStore> m_store;
};

// A cell of a gallery view, holding the id of its model row's imlet in C++.
// Given a pool, it shows that imlet in an item it borrows from there and
// gives the item back when it goes; without one, its own children show it.
// (A list row cannot be its own view's delegate: Qt 6.4 takes a required
// property set on the delegate for the same property of a row inside it.)
class PoolCell : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString imletID READ imletID WRITE setImletID NOTIFY imletIDChanged FINAL)
    Q_PROPERTY(ItemPool *pool READ pool WRITE setPool NOTIFY poolChanged FINAL)
    Q_PROPERTY(QQuickItem *item READ item NOTIFY itemChanged FINAL)

public:
    explicit PoolCell(QQuickItem *parent = nullptr);
    ~PoolCell() override;

    QString imletID() const { return m_imletID; }
    void setImletID(const QString &id);
    ItemPool *pool() const { return m_pool; }
    void setPool(ItemPool *pool);
    QQuickItem *item() const;

signals:
    void imletIDChanged();
    void poolChanged();
    void itemChanged();

protected:
    void componentComplete() override;

private:
    friend class ItemPool;
    void borrow();
    void hold(GalleryItem *item);

    QString m_imletID;
    QPointer<ItemPool> m_pool;
    QPointer<GalleryItem> m_item;
};
