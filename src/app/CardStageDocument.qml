import QtQuick
import Imlet

// A document on a card's picture: its thumbnail, lowered a little.
Item {
    id: scene

    required property GalleryItemState itemState

    Item {
        objectName: "stageDocument"
        anchors.centerIn: parent
        anchors.verticalCenterOffset: 18
        width: thumbnail.implicitWidth
        height: thumbnail.implicitHeight

        SoftShadow {
            cornerRadius: 4
            blur: 10
            offsetY: 6
            strength: 0.4
        }
        DocumentPreview {
            id: thumbnail
            anchors.fill: parent
            project: scene.itemState.previewProject
            maxSize: Qt.size(220, 150)
        }
    }
}
