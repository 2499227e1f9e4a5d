import QtQuick
import QtQuick.Layouts
import Imlet

// The picture at the head of an imlet's details: the page Imlet captured
// of a running start script, the user's own picture or the picture file a
// document opens; a card with the imlet's kind and caption where there is
// none yet.
Item {
    id: preview

    required property ProjectPageModel page

    implicitWidth: 340
    implicitHeight: 212

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    Image {
        id: picture
        objectName: "previewImage"
        anchors.fill: parent
        anchors.margins: 1
        source: preview.page?.previewSource ?? ""
        visible: (preview.page?.previewSource ?? "").length > 0 && status === Image.Ready
        fillMode: Image.PreserveAspectCrop
        verticalAlignment: Image.AlignTop
        asynchronous: true
        cache: false
        clip: true
    }

    ColumnLayout {
        objectName: "previewPlaceholder"
        anchors.centerIn: parent
        width: parent.width - 32
        visible: !picture.visible
        spacing: 6

        Text {
            text: Symbols.glyph(preview.page?.previewKind === "link" ? "safari"
                                : preview.page?.previewKind === "document" ? "doc" : "photo")
            font.family: Symbols.fontFamily
            font.pixelSize: 30
            color: Theme.tertiaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            objectName: "previewCaption"
            text: preview.page?.previewCaption ?? ""
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            elide: Text.ElideMiddle
            maximumLineCount: 1
            Layout.fillWidth: true
        }
    }

    Rectangle {
        anchors.fill: parent
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: Theme.quaternaryFill
    }
}
