import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One imlet someone shares with the user: its icon, its name, a status line
// that names the owner and the arrow badge. It draws the texts it is given
// and hands clicks back; a right click opens its menu, whose items come from
// the row's rules in C++.
Item {
    id: receivedRow

    property string name
    property string subtitle
    property string helpText
    // Anything but an open, reachable imlet: the icon is faded and the status
    // line warns.
    property bool dimmed
    property bool available: true
    // SharingValues.info of the imlet, which its icon draws.
    property var info: ({})
    // {key, title, destructive, separator} maps, in order.
    property var menuItems: []

    signal openRequested()
    signal menuChosen(string key)

    implicitWidth: 240
    implicitHeight: layout.implicitHeight + 12

    RowLayout {
        id: layout
        anchors.fill: parent
        anchors.leftMargin: 8
        anchors.rightMargin: 8
        anchors.topMargin: 6
        anchors.bottomMargin: 6
        spacing: 9

        AbstractButton {
            id: main
            objectName: "openButton"
            focusPolicy: Qt.TabFocus
            hoverEnabled: true
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            Accessible.name: receivedRow.helpText
            ToolTip.text: receivedRow.helpText
            ToolTip.visible: hovered
            ToolTip.delay: 600
            onClicked: receivedRow.openRequested()

            contentItem: RowLayout {
                spacing: 9

                SharedImletIcon {
                    objectName: "receivedIcon"
                    info: receivedRow.info
                    size: 30
                    opacity: receivedRow.dimmed ? 0.55 : 1
                    Layout.alignment: Qt.AlignVCenter
                }
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignVCenter

                    Text {
                        objectName: "receivedName"
                        text: receivedRow.name
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.text
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                    Text {
                        objectName: "receivedSubtitle"
                        text: receivedRow.subtitle
                        textFormat: Text.PlainText
                        font.pixelSize: 9
                        color: receivedRow.available ? Theme.tertiaryText : Theme.busy
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        Layout.fillWidth: true
                    }
                }
                Item {
                    Layout.fillWidth: true
                }
                Rectangle {
                    objectName: "receivedBadge"
                    implicitWidth: 22
                    implicitHeight: 22
                    radius: 11
                    color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.16)
                    Layout.alignment: Qt.AlignVCenter

                    Text {
                        anchors.centerIn: parent
                        text: Symbols.glyph("arrow.up.right")
                        font.family: Symbols.fontFamily
                        font.pixelSize: 8
                        font.weight: Font.Bold
                        color: Theme.accent
                    }
                }
            }
        }
    }

    MouseArea {
        anchors.fill: parent
        acceptedButtons: Qt.RightButton
        onClicked: mouse => menu.openAt(Qt.point(mouse.x, mouse.y))
    }

    // Filled each time it opens, so it holds exactly the items that apply now.
    Menu {
        id: menu
        objectName: "receivedMenu"

        function openAt(point: point) {
            while (menu.count > 0)
                menu.takeItem(0).destroy()
            for (const entry of receivedRow.menuItems) {
                if (entry.separator) {
                    menu.addItem(menuSeparator.createObject(null) as MenuSeparator)
                } else {
                    const made = menuItem.createObject(null, {
                        key: entry.key,
                        text: entry.title,
                        destructive: entry.destructive
                    }) as MenuItem
                    const key = entry.key
                    made.triggered.connect(() => receivedRow.menuChosen(key))
                    menu.addItem(made)
                }
            }
            menu.popup(receivedRow, point.x, point.y)
        }
    }
    Component {
        id: menuItem
        MenuItem {
            property string key
            property bool destructive
            objectName: "receivedMenu-" + key
            palette.windowText: destructive ? Theme.failure : Theme.text
        }
    }
    Component {
        id: menuSeparator
        MenuSeparator {}
    }
}
