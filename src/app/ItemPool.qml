import QtQuick

// Items that the cells of a GridView borrow and give back. The grid hands
// its cells on when the model lets them go, but a cell that scrolls out is
// destroyed with all it holds, and the next one to scroll in would make its
// item again, which costs more than a frame has. A cell takes its item from
// here when it is made and gives it back when it goes, so scrolling hands
// the items on instead.
Item {
    id: pool
    visible: false

    // Makes one item. The pool is the item's owner, so an item outlives
    // the cells that show it.
    required property Component component
    property var free: []

    // An item shown in `cell`, made with `properties` when none is free.
    function take(cell: Item, properties: var): Item {
        const item = pool.free.length > 0 ? pool.free.pop() : pool.component.createObject(pool, properties)
        item.parent = cell
        return item
    }

    function giveBack(item: Item) {
        if (!item)
            return
        item.parent = pool
        pool.free.push(item)
    }
}
