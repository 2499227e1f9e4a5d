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
    property var descriptor
    property ActionBarModel barModel

    readonly property bool present: descriptor !== undefined

    visible: present
    title: present ? descriptor.title : ""
    systemImage: present ? descriptor.symbol : ""
    iconOnly: present && descriptor.iconOnly === true
    help: present ? descriptor.help : ""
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
            button.barModel.trigger(button.descriptor.action)
    }

    Instantiator {
        model: button.present ? button.descriptor.menu : []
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
