import QtQuick

// Cards or tiles that the cells of a GridView borrow and give back. The grid
// hands its cells on when the model lets them go, but a cell that scrolls
// out is destroyed with all it holds, and the next one to scroll in would
// make its item again, which costs more than a frame has. A cell takes its
// item from here when it is made and gives it back when it goes, so
// scrolling hands the items on instead.
Item {
    id: pool
    visible: false

    // Makes one item with an `imletID`. The pool is the item's owner, so an
    // item outlives the cells that show it.
    required property Component component
    property var free: []

    // An item shown in `cell`, following the imlet of the cell.
    function take(cell: Item): Item {
        const item = pool.free.length > 0 ? pool.free.pop()
                                          : pool.component.createObject(pool, {imletID: cell.imletID})
        item.parent = cell
        item.imletID = Qt.binding(() => cell.imletID)
        return item
    }

    // Keeps showing its last imlet until the next cell takes it.
    function giveBack(item: var) {
        if (!item)
            return
        item.imletID = item.imletID
        item.parent = pool
        pool.free.push(item)
    }
}
