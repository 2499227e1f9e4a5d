pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// The "More actions" button at the end of every action bar: an ellipsis
// that opens the menu of the less frequent actions.
AbstractButton {
    id: button

    property ActionBarModel barModel
    readonly property alias menu: moreMenu

    implicitWidth: 38
    implicitHeight: 32
    hoverEnabled: true
    Accessible.name: "More actions"
    ToolTip.visible: hovered
    ToolTip.delay: 600
    ToolTip.text: "More actions"

    contentItem: Text {
        text: Symbols.glyph("ellipsis")
        font.family: Symbols.fontFamily
        font.pixelSize: 16
        color: Theme.secondaryText
        opacity: button.down ? 0.6 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Rectangle {
        radius: 8
        color: Theme.quaternaryFill
        opacity: 0.55
    }

    onClicked: moreMenu.open()

    Menu {
        id: moreMenu
        objectName: "actionBarMoreMenu"
        y: button.height + 2
        margins: 8

        Instantiator {
            model: button.barModel ? button.barModel.moreMenu : []
            delegate: ActionBarMenuItem {
                onChosen: action => {
                    if (button.barModel)
                        button.barModel.trigger(action)
                }
            }
            onObjectAdded: (index, object) => moreMenu.insertItem(index, object as MenuItem)
            onObjectRemoved: (index, object) => moreMenu.removeItem(object as MenuItem)
        }
    }
}
