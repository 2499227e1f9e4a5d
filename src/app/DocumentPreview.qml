import QtQuick
import Imlet

// The picture of a file imlet at most maxSize large: the user's own picture
// when one is set, else the file's thumbnail. The item takes the size of
// what it shows.
Item {
    id: preview

    // The imlet's record as a map, held by the state rather than as a
    // script value whose every field is a string to collect.
    property alias project: previewState.project
    property size maxSize: Qt.size(220, 150)

    implicitWidth: previewState.hasCustomImage ? previewState.customWidth : documentThumbnail.implicitWidth
    implicitHeight: previewState.hasCustomImage ? previewState.customHeight : documentThumbnail.implicitHeight

    DocumentPreviewState {
        id: previewState
        objectName: "documentPreviewState"
        maxSize: preview.maxSize
        devicePixelRatio: Screen.devicePixelRatio
    }

    Image {
        objectName: "customPicture"
        anchors.centerIn: parent
        visible: previewState.hasCustomImage
        width: previewState.customWidth
        height: previewState.customHeight
        source: previewState.customImageSource
        cache: false
        smooth: true
    }

    QuickLookThumbnail {
        id: documentThumbnail
        objectName: "documentThumbnail"
        anchors.centerIn: parent
        visible: !previewState.hasCustomImage
        path: previewState.thumbnailPath
        maxSize: preview.maxSize
    }
}
