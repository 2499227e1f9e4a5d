pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// A menu of one session as the tab's model lists it: the context menu of the
// card and of each row, the actions menu of a highlighted row and the card's
// further ways to continue. The entries are read when it opens, so they
// follow the session as it is then.
Menu {
    id: menu

    property SessionsTabModel tabModel
    property string sessionID
    // The plain entries; those with a submenu become menus of their own.
    property var entries: []
    property var submenus: []

    function show(list) {
        menu.fill(list)
        menu.popup()
    }
    function showBelow(list, item) {
        menu.fill(list)
        menu.popup(item, 0, item.height + 2)
    }
    function fill(list) {
        for (const old of menu.submenus) {
            menu.removeMenu(old)
            old.destroy()
        }
        menu.submenus = []
        menu.entries = list.filter(entry => !entry.submenu)
        // In order, so each lands at its place among the entries before it.
        list.forEach((entry, index) => {
            if (!entry.submenu)
                return
            const made = submenuMaker.createObject(menu, {
                                                       title: entry.title,
                                                       entries: entry.submenu
                                                   }) as SessionRowSubmenu
            made.chosen.connect(action => menu.choose(action))
            menu.insertMenu(index, made)
            menu.submenus.push(made)
        })
        // As wide as its widest entry, which the menu does not follow by
        // itself when its entries change.
        let widest = 0
        for (let i = 0; i < menu.count; ++i)
            widest = Math.max(widest, menu.itemAt(i)?.implicitWidth ?? 0)
        menu.width = widest + menu.leftPadding + menu.rightPadding
    }
    function choose(action: string) {
        if (menu.tabModel)
            menu.tabModel.trigger(menu.sessionID, action)
        menu.close()
    }

    margins: 8

    Component {
        id: submenuMaker
        SessionRowSubmenu {}
    }

    Instantiator {
        model: menu.entries
        delegate: ActionBarMenuItem {
            onChosen: action => menu.choose(action)
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => menu.removeItem(object as MenuItem)
    }
}
