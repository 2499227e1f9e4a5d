import QtQuick
import Imlet

// A file's thumbnail at most maxSize large, or the page-shaped placeholder
// with the file's extension until there is one or when none can be made.
// The item takes the size of what it shows.
Item {
    id: thumbnail

    property string path
    property size maxSize: Qt.size(220, 150)
    readonly property alias hasImage: thumbnailState.hasImage

    implicitWidth: thumbnailState.hasImage ? thumbnailState.pictureWidth : thumbnailState.placeholderWidth
    implicitHeight: thumbnailState.hasImage ? thumbnailState.pictureHeight : thumbnailState.placeholderHeight

    QuickLookThumbnailState {
        id: thumbnailState
        objectName: "thumbnailState"
        path: thumbnail.path
        maxSize: thumbnail.maxSize
        devicePixelRatio: Screen.devicePixelRatio
    }

    Image {
        objectName: "thumbnailPicture"
        anchors.centerIn: parent
        visible: thumbnailState.hasImage
        width: thumbnailState.pictureWidth
        height: thumbnailState.pictureHeight
        source: thumbnailState.imageSource
        cache: false
        smooth: true
    }

    Rectangle {
        objectName: "thumbnailPlaceholder"
        anchors.centerIn: parent
        visible: !thumbnailState.hasImage
        width: thumbnailState.placeholderWidth
        height: thumbnailState.placeholderHeight
        radius: 6
        color: Qt.rgba(1, 1, 1, 0.92)

        Text {
            objectName: "thumbnailExtension"
            anchors.centerIn: parent
            text: thumbnailState.extensionText
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.bold: true
            color: Qt.rgba(0, 0, 0, 0.35)
        }
    }
}
