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
    property var entries: []

    function show(list) {
        menu.entries = list
        menu.popup()
    }
    function showBelow(list, item) {
        menu.entries = list
        menu.popup(item, 0, item.height + 2)
    }

    margins: 8

    Instantiator {
        model: menu.entries
        delegate: ActionBarMenuItem {
            onChosen: action => {
                if (menu.tabModel)
                    menu.tabModel.trigger(menu.sessionID, action)
            }
        }
        onObjectAdded: (index, object) => menu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => menu.removeItem(object as MenuItem)
    }
}
