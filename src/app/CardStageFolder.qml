import QtQuick
import Imlet

// A folder on a card's picture: the folder with the imlet's icon on its
// corner, and its name.
Item {
    id: scene

    required property GalleryItemState itemState

    Column {
        objectName: "stageFolder"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 10
        spacing: 8

        Item {
            anchors.horizontalCenter: parent.horizontalCenter
            width: 76
            height: 62

            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("folder.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 76
                color: Qt.rgba(0, 0, 0, 0.18)
                anchors.verticalCenterOffset: 4
            }
            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("folder.fill")
                font.family: Symbols.fontFamily
                font.pixelSize: 76
                color: Qt.rgba(1, 1, 1, 0.9)
            }
            ProjectIcon {
                x: parent.width - width + 6
                y: parent.height - height + 4
                iconPath: scene.itemState.iconPath
                initial: scene.itemState.initial
                hue: scene.itemState.hue
                size: 30
                cornerRadius: 8
            }
        }
        Text {
            objectName: "stageFolderName"
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, scene.width - 40)
            text: scene.itemState.folderName
            textFormat: Text.PlainText
            elide: Text.ElideMiddle
            maximumLineCount: 1
            font.pixelSize: 11
            font.weight: Font.Medium
            color: Qt.rgba(1, 1, 1, 0.85)
        }
    }
}
