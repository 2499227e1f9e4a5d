pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// A split button of the action bar, drawn from the bar's description of
// it: its main part and each entry of its drop-down carry out an action of
// the bar's model.
SplitButton {
    id: button

    // The model's description of the button; undefined while the bar has
    // no such button.
    property var spec
    property ActionBarModel barModel

    readonly property bool present: spec !== undefined

    visible: present
    title: present ? spec.title : ""
    systemImage: present ? spec.symbol : ""
    iconOnly: present && spec.iconOnly === true
    help: present ? spec.help : ""
    // The drop-down stays inside the window on a narrow page, and is as
    // wide as its widest entry.
    menu.margins: 8
    menu.width: {
        let widest = 0
        for (let i = 0; i < button.menu.count; ++i) {
            const entry = button.menu.itemAt(i)
            if (entry)
                widest = Math.max(widest, entry.implicitWidth)
        }
        return widest + button.menu.leftPadding + button.menu.rightPadding
    }

    onTriggered: {
        if (button.present && button.barModel)
            button.barModel.trigger(button.spec.action)
    }

    Instantiator {
        model: button.present ? button.spec.menu : []
        delegate: ActionBarMenuItem {
            onChosen: action => {
                if (button.barModel)
                    button.barModel.trigger(action)
            }
        }
        onObjectAdded: (index, object) => button.menu.insertItem(index, object as MenuItem)
        onObjectRemoved: (index, object) => button.menu.removeItem(object as MenuItem)
    }
}
