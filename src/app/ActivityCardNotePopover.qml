import QtQuick
import QtQuick.Layouts
import Imlet

// A feedback note in full: who sent it from which computer, the picture of
// the page they sent, read from its file each time the popover opens, the
// whole text to select and copy, when it came, and "Remove".
ActivityCardPopup {
    id: popover
    objectName: "notePopover"

    required property ActivityCardModel model

    readonly property var note: model?.noteRow ?? ({})
    // Asked for when the popover opens, so a picture replaced since shows
    // as it is now.
    property string pictureSource

    width: 440

    onAboutToShow: popover.pictureSource = popover.model.pictureSource(popover.model.shownNote)
    onClosed: {
        popover.pictureSource = ""
        popover.model.shownNote = ""
    }
    onNoteChanged: {
        if (popover.opened && popover.note.id === undefined)
            popover.close()
    }

    ColumnLayout {
        width: popover.availableWidth
        spacing: 10

        Text {
            objectName: "noteTitle"
            text: (popover.note.from ?? "") + ((popover.note.mac ?? "").length > 0 ? " · " + popover.note.mac : "")
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.pixelSize: 13
            font.weight: Font.DemiBold
            color: Theme.text
            Layout.fillWidth: true
        }

        Image {
            id: picture
            objectName: "notePicture"
            visible: popover.pictureSource.length > 0
            source: popover.pictureSource
            // Drawn once at the size it shows at, rounded by the provider.
            cache: false
            asynchronous: false
            fillMode: Image.PreserveAspectFit
            // At most 420 by 280, and never past the padding.
            sourceSize.width: Math.min(420, popover.availableWidth)
            sourceSize.height: 280
            Layout.preferredWidth: implicitWidth
            Layout.preferredHeight: implicitHeight
        }

        TextEdit {
            objectName: "noteFullText"
            text: popover.note.note ?? ""
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.Wrap
            font.pixelSize: 13
            color: Theme.text
            selectionColor: Theme.accent
            Layout.fillWidth: true
        }

        RowLayout {
            spacing: 8
            Layout.fillWidth: true
            Text {
                objectName: "noteReceivedAt"
                text: popover.note.receivedAt ?? ""
                font.pixelSize: 11
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignVCenter
            }
            Item { Layout.fillWidth: true }
            ActivityCardButton {
                objectName: "noteRemove"
                destructive: true
                text: "Remove"
                onClicked: {
                    const id = popover.note.id
                    popover.close()
                    popover.model.removeNote(id)
                }
            }
        }
    }
}
