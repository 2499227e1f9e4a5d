pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// The imlets others share with me, in the gallery's layout: preview cards
// in the gallery's columns, icon tiles, or list rows. Each item opens
// through the center; a right click shows its menu.
Item {
    id: section

    required property SharingCenter center
    // Maps from SharingValues.received, in the gallery's order.
    property var items: []
    // "icons", "previews" or "list".
    property string mode: "previews"

    readonly property int columnCount: GalleryLayout.cardColumnCount(section.width)
    readonly property real columnWidth: GalleryLayout.cardColumnWidth(section.width)

    implicitWidth: 600
    implicitHeight: section.mode === "icons" ? icons.implicitHeight
                  : section.mode === "list" ? list.implicitHeight : previews.implicitHeight

    SharedSectionModel {
        id: sharedModel
        center: section.center
        items: section.items
    }

    function showMenu(key: string, over: Item, at: point) {
        menu.key = key
        menu.fill(sharedModel.menuItems(key))
        menu.popup(over, at.x, at.y)
    }

    Grid {
        id: previews
        objectName: "sharedPreviews"
        visible: section.mode !== "icons" && section.mode !== "list"
        width: section.width
        columns: Math.max(1, section.columnCount)
        columnSpacing: 22
        rowSpacing: 24
        Repeater {
            model: previews.visible ? sharedModel.rows : []
            delegate: SharedCard {
                id: card
                required property var modelData
                objectName: "sharedCard-" + card.modelData.key
                row: card.modelData
                width: section.columnWidth
                onOpen: sharedModel.open(card.modelData.key)
                onMenuRequested: at => section.showMenu(card.modelData.key, card, at)
            }
        }
    }

    Grid {
        id: icons
        objectName: "sharedIcons"
        visible: section.mode === "icons"
        // The tiles' own margin, so the icons line up with the heading.
        x: -18
        width: section.width + 18
        columns: Math.max(1, Math.floor((icons.width + 14) / (116 + 14)))
        columnSpacing: 14
        rowSpacing: 18
        Repeater {
            model: icons.visible ? sharedModel.rows : []
            delegate: SharedTile {
                id: tile
                required property var modelData
                objectName: "sharedTile-" + tile.modelData.key
                row: tile.modelData
                onClicked: sharedModel.open(tile.modelData.key)
                onMenuRequested: at => section.showMenu(tile.modelData.key, tile, at)
            }
        }
    }

    Column {
        id: list
        objectName: "sharedList"
        visible: section.mode === "list"
        width: section.width
        spacing: 0
        Repeater {
            model: list.visible ? sharedModel.rows : []
            delegate: Column {
                id: entry
                required property var modelData
                width: list.width
                SharedListRow {
                    id: listRow
                    objectName: "sharedRow-" + entry.modelData.key
                    row: entry.modelData
                    width: parent.width
                    onClicked: sharedModel.open(entry.modelData.key)
                    onMenuRequested: at => section.showMenu(entry.modelData.key, listRow, at)
                }
                Rectangle {
                    width: parent.width
                    height: 1
                    color: Theme.quaternaryFill
                    opacity: 0.6
                }
            }
        }
    }

    // Filled each time it opens, from the item's menu as it stands now.
    Menu {
        id: menu
        objectName: "sharedMenu"
        property string key

        function fill(entries: var) {
            while (menu.count > 0)
                menu.takeItem(0).destroy()
            for (const entry of entries) {
                if (entry.separator) {
                    menu.addItem(menuSeparator.createObject(null) as MenuSeparator)
                } else {
                    const made = menuItem.createObject(null, { key: entry.key, text: entry.title }) as MenuItem
                    const itemKey = entry.key
                    const forKey = menu.key
                    made.triggered.connect(() => sharedModel.trigger(forKey, itemKey))
                    menu.addItem(made)
                }
            }
        }
    }
    Component {
        id: menuItem
        MenuItem {
            property string key
            objectName: "sharedMenu-" + key
        }
    }
    Component {
        id: menuSeparator
        MenuSeparator {}
    }
}
