pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// A small pull-down button: its title and a chevron, opening a menu of the
// entries it is given ({key, title, symbol, divider}), all in the theme's
// colours. Tells the chosen entry's key.
Button {
    id: button

    property var entries: []
    property string menuName: "shareSheetMenu"

    signal chosen(string key)

    font.pixelSize: 12
    leftPadding: 9
    rightPadding: 7
    topPadding: 0
    bottomPadding: 0
    implicitHeight: 24
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    opacity: enabled ? 1 : 0.4

    contentItem: Row {
        spacing: 3
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: Theme.text
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: Symbols.glyph("chevron.down")
            font.family: Symbols.fontFamily
            font.pixelSize: 14
            color: Theme.secondaryText
        }
    }

    background: Rectangle {
        implicitHeight: 24
        radius: Theme.radiusSm
        color: Theme.quaternaryFill
        opacity: button.down || menu.visible ? 0.9 : 0.55
    }

    onClicked: menu.open()

    Menu {
        id: menu
        objectName: button.menuName
        y: button.height + 2
        padding: 5

        background: Rectangle {
            implicitWidth: 180
            radius: Theme.radiusMd
            color: Theme.dark ? Qt.rgba(0.17, 0.17, 0.19, 1) : "white"
            border.width: 1
            border.color: Qt.rgba(0.5, 0.5, 0.5, 0.3)
        }

        Instantiator {
            model: button.entries
            delegate: MenuItem {
                id: entry
                required property var modelData
                readonly property bool divider: entry.modelData.divider === true

                objectName: divider ? "menuDivider" : "menuEntry-" + entry.modelData.key
                text: divider ? "" : entry.modelData.title
                enabled: !divider
                implicitHeight: divider ? 9 : 26
                leftPadding: 8
                rightPadding: 14

                contentItem: Row {
                    spacing: 8
                    Rectangle {
                        visible: entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        width: entry.availableWidth
                        height: 1
                        color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.12)
                    }
                    Text {
                        visible: !entry.divider && (entry.modelData.symbol ?? "").length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: visible ? Symbols.glyph(entry.modelData.symbol) : ""
                        font.family: Symbols.fontFamily
                        font.pixelSize: 15
                        color: Theme.text
                    }
                    Text {
                        visible: !entry.divider
                        anchors.verticalCenter: parent.verticalCenter
                        text: entry.text
                        textFormat: Text.PlainText
                        font.pixelSize: 13
                        color: entry.highlighted ? "white" : Theme.text
                    }
                }
                background: Rectangle {
                    radius: Theme.radiusSm
                    color: entry.highlighted && !entry.divider ? Theme.accent : "transparent"
                }
                onTriggered: button.chosen(entry.modelData.key)
            }
            onObjectAdded: (index, object) => menu.insertItem(index, object as MenuItem)
            onObjectRemoved: (index, object) => menu.removeItem(object as MenuItem)
        }
    }
}
