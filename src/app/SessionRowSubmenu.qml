pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// A submenu of a session's menu ("Continue Once In"): its entries come with
// the menu that holds it, and a choice goes back through it.
Menu {
    id: submenu

    property var entries: []
    signal chosen(string action)

    Instantiator {
        model: submenu.entries
        delegate: ActionBarMenuItem {
            onChosen: action => submenu.chosen(action)
        }
        onObjectAdded: (index, object) => submenu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => submenu.removeItem(object as MenuItem)
    }
}
