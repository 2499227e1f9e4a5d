import QtQuick
import QtQuick.Controls
import Imlet

// One shared imlet in the icons layout: its icon and name; a click opens it.
AbstractButton {
    id: tile

    // A row of SharedSectionModel.
    required property var row
    signal menuRequested(point at)

    implicitWidth: 116
    implicitHeight: column.implicitHeight + 18
    focusPolicy: Qt.TabFocus
    Accessible.name: tile.row.help
    ToolTip.text: tile.row.help
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Item {
        Column {
            id: column
            y: 12
            width: parent.width
            spacing: 8

            Item {
                width: parent.width
                height: 80
                // A plain shadow, a little lower.
                Rectangle {
                    x: (parent.width - 80) / 2
                    y: 4
                    width: 80
                    height: 80
                    radius: 80 * 0.24
                    color: "black"
                    opacity: 0.14 * icon.opacity
                }
                SharedImletIcon {
                    id: icon
                    objectName: "sharedTileIcon"
                    anchors.horizontalCenter: parent.horizontalCenter
                    info: tile.row.info
                    size: 80
                    opacity: tile.row.hasAction ? 1 : 0.55
                }
            }
            // The caption: the live dot first, then the name, centred.
            Item {
                width: parent.width
                height: 36
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: 6
                    spacing: 5
                    Rectangle {
                        objectName: "sharedTileLiveDot"
                        visible: tile.row.isLive
                        width: 7
                        height: 7
                        radius: 3.5
                        y: (name.font.pixelSize * 1.2 - height) / 2
                        color: Theme.live
                    }
                    Text {
                        id: name
                        objectName: "sharedTileName"
                        width: Math.min(implicitWidth, tile.width - (tile.row.isLive ? 12 : 0))
                        text: tile.row.name
                        textFormat: Text.PlainText
                        font.pixelSize: 12
                        font.weight: Font.Medium
                        color: Theme.text
                        horizontalAlignment: Text.AlignHCenter
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                    }
                }
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => tile.menuRequested(eventPoint.position)
    }
}
