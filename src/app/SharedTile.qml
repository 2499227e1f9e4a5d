import QtQuick
import QtQuick.Controls
import Imlet

// One shared imlet in the icons layout: its icon and name; a click opens it.
AbstractButton {
    id: tile

    // A row of SharedSectionModel; empty until one is given.
    property var row: ({
        key: "", info: {}, name: "", summary: "", owner: "", from: "", label: "",
        isLive: false, action: "", hasAction: false, hue: 0, help: ""
    })
    signal menuRequested(point at)

    implicitWidth: 116
    implicitHeight: contentItem.implicitHeight
    focusPolicy: Qt.TabFocus
    Accessible.name: tile.row.help
    ToolTip.text: tile.row.help
    ToolTip.visible: hovered
    ToolTip.delay: 600

    contentItem: Column {
        topPadding: 12
        bottomPadding: 6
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
                opacity: 0.14 * (tile.row.hasAction ? 1 : 0.55)
            }
            SharedImletIcon {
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
                    y: (12 * 1.2 - height) / 2
                    color: Theme.live
                }
                Text {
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

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: eventPoint => tile.menuRequested(eventPoint.position)
    }
}
