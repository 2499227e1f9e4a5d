import QtQuick
import QtQuick.Controls
import Imlet

// A row of overlapping imlet icons: the first four, then how many more.
Item {
    id: stack

    // Stack icons as the network page gives them (iconPath, initial, hue,
    // name, help).
    property var records: []
    readonly property var shown: NetworkKit.iconStack(stack.records)

    implicitWidth: stack.records.length === 0 ? dash.implicitWidth : row.implicitWidth
    implicitHeight: 24

    Label {
        id: dash
        objectName: "iconStackEmpty"
        visible: stack.records.length === 0
        anchors.verticalCenter: parent.verticalCenter
        text: "\u2014"
        font.pixelSize: 12
        color: Theme.tertiaryText
    }

    Row {
        id: row
        visible: stack.records.length > 0
        anchors.verticalCenter: parent.verticalCenter
        spacing: -6

        Repeater {
            model: stack.shown.icons
            delegate: Item {
                id: tile
                required property var modelData
                objectName: "iconStackIcon"
                width: 24
                height: 24
                ToolTip.visible: tileHover.hovered
                ToolTip.text: tile.modelData.help
                Accessible.name: tile.modelData.help
                HoverHandler {
                    id: tileHover
                }

                ProjectIcon {
                    anchors.fill: parent
                    size: 24
                    cornerRadius: 6
                    iconPath: tile.modelData.iconPath
                    initial: tile.modelData.initial
                    hue: tile.modelData.hue
                }
                Rectangle {
                    anchors.fill: parent
                    anchors.margins: -0.75
                    radius: 6
                    color: "transparent"
                    border.width: 1.5
                    border.color: Theme.windowBackground
                }
            }
        }

        Label {
            objectName: "iconStackMore"
            visible: stack.shown.more.length > 0
            leftPadding: 10
            anchors.verticalCenter: parent.verticalCenter
            text: stack.shown.more
            font.pixelSize: 10
            font.weight: Font.Medium
            color: Theme.secondaryText
            ToolTip.visible: moreHover.hovered
            ToolTip.text: stack.shown.moreHelp
            HoverHandler {
                id: moreHover
            }
        }
    }
}
