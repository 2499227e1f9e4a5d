import QtQuick
import QtQuick.Dialogs
import QtQuick.Layouts
import Imlet

// The picture the gallery shows for a file or link imlet, with the user's
// own picture chosen, pasted or removed at once.
RowLayout {
    id: row

    property string imletId
    property string name
    property string launchKind
    property string target

    readonly property var project: ({
            "id": row.imletId,
            "name": row.name,
            "launch": {
                "kind": row.launchKind,
                "target": row.target
            }
        })

    spacing: 10

    PreviewRowState {
        id: previewState
        objectName: "previewRowState"
        imletId: row.imletId
        launchKind: row.launchKind
        target: row.target
    }

    Rectangle {
        objectName: "previewPicture"
        implicitWidth: 64
        implicitHeight: 44
        radius: 6
        color: Qt.rgba(Theme.quaternaryFill.r, Theme.quaternaryFill.g, Theme.quaternaryFill.b,
                       Theme.quaternaryFill.a * 0.5)
        clip: true

        // The same pictures the gallery and the page show, at this size.
        LinkPreviewView {
            id: linkPreview
            objectName: "previewLink"
            anchors.fill: parent
            visible: row.launchKind === "url"
            project: row.project
        }
        DocumentPreview {
            id: documentPreview
            objectName: "previewDocument"
            anchors.centerIn: parent
            visible: row.launchKind === "file"
            project: row.project
            maxSize: Qt.size(64, 44)
        }
        Image {
            id: picture
            anchors.fill: parent
            source: linkPreview.visible || documentPreview.visible ? "" : previewState.pictureSource
            cache: false
            asynchronous: false
            fillMode: Image.PreserveAspectCrop
            visible: status === Image.Ready
        }
        Text {
            anchors.centerIn: parent
            visible: !picture.visible && !linkPreview.visible && !documentPreview.visible
            text: Symbols.glyph(previewState.symbol)
            font.family: Symbols.fontFamily
            font.pixelSize: 20
            color: Theme.tertiaryText
        }
    }
    SecondaryButtonStyle {
        objectName: "chooseImageButton"
        text: "Choose Image…"
        implicitHeight: 26
        onClicked: imageDialog.open()
    }
    SecondaryButtonStyle {
        objectName: "pasteImageButton"
        text: "Paste"
        implicitHeight: 26
        enabled: previewState.pasteEnabled
        opacity: enabled ? 1 : 0.45
        onClicked: previewState.paste()
    }
    SecondaryButtonStyle {
        objectName: "removeImageButton"
        visible: previewState.hasCustomImage
        text: "Remove"
        implicitHeight: 26
        onClicked: previewState.removeImage()
    }
    Item {
        Layout.fillWidth: true
    }

    FileDialog {
        id: imageDialog
        title: "Choose a picture to show for this imlet"
        fileMode: FileDialog.OpenFile
        nameFilters: ["Pictures (*.png *.jpg *.jpeg *.tif *.tiff *.webp)"]
        onAccepted: previewState.chooseImage(imageDialog.selectedFile)
    }
}
