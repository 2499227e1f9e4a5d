import QtQuick
import Imlet

// A file's thumbnail at most maxSize large, or the page-shaped placeholder
// with the file's extension until there is one or when none can be made.
// The item takes the size of what it shows.
Item {
    id: thumbnail

    property alias path: thumbnailState.path
    property size maxSize: Qt.size(220, 150)
    readonly property alias hasImage: thumbnailState.hasImage

    implicitWidth: thumbnailState.hasImage ? thumbnailState.pictureWidth : thumbnailState.placeholderWidth
    implicitHeight: thumbnailState.hasImage ? thumbnailState.pictureHeight : thumbnailState.placeholderHeight

    QuickLookThumbnailState {
        id: thumbnailState
        objectName: "thumbnailState"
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

    // A rounded page of 92% white, as one picture every placeholder of its
    // size shares: Qt's software renderer fills a see-through rectangle this
    // tall many times slower than it draws a picture. In whole points, so
    // the picture is drawn at its own size.
    Image {
        objectName: "thumbnailPlaceholder"
        anchors.centerIn: parent
        visible: !thumbnailState.hasImage
        width: Math.round(thumbnailState.placeholderWidth)
        height: Math.round(thumbnailState.placeholderHeight)
        source: visible && width > 0 && height > 0
                ? "image://iconface/page/" + width + "/" + height + "/6/" + Theme.hexArgb(Qt.rgba(1, 1, 1, 0.92)) : ""
        sourceSize.width: Math.ceil(width * Screen.devicePixelRatio)
        sourceSize.height: Math.ceil(height * Screen.devicePixelRatio)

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
