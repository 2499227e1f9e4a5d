import QtQuick
import QtQuick.Controls

// The context menu of a card, tile or row: filled from the item list its
// state gives each time it opens, so it holds exactly the items that apply
// then. Tells the chosen item's key.
Menu {
    id: menu
    objectName: "galleryItemMenu"

    signal chosen(string key)

    function openAt(items: var, parentItem: Item, point: point) {
        while (menu.count > 0)
            menu.takeItem(0).destroy()
        for (const entry of items) {
            if (entry.separator) {
                menu.addItem(separatorMaker.createObject(null) as MenuSeparator)
            } else {
                const made = itemMaker.createObject(null, {
                    key: entry.key,
                    text: entry.title
                }) as MenuItem
                const key = entry.key
                made.triggered.connect(() => menu.chosen(key))
                menu.addItem(made)
            }
        }
        menu.popup(parentItem, point.x, point.y)
    }

    Component {
        id: itemMaker
        MenuItem {
            property string key
            objectName: "galleryItemMenu-" + key
        }
    }
    Component {
        id: separatorMaker
        MenuSeparator {}
    }
}
