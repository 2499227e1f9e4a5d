import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One feedback note on the activity card: who sent it, its first two
// lines, when it came and whether it has gone to the AI tool or carries a
// picture. Pressing it opens the note popover; a right click asks for the
// row's menu.
AbstractButton {
    id: row

    // One of ActivityCardModel.notes.
    property var note: ({})
    readonly property string noteID: note.id ?? ""

    signal menuRequested(point at)

    objectName: "note-" + noteID
    padding: 0
    hoverEnabled: true
    Accessible.name: (note.from ?? "") + ": " + (note.note ?? "")

    background: Item {}

    TapHandler {
        acceptedButtons: Qt.RightButton
        onTapped: (eventPoint) => row.menuRequested(eventPoint.position)
    }

    contentItem: RowLayout {
        spacing: 10

        Item {
            implicitWidth: 24
            implicitHeight: 24
            Layout.alignment: Qt.AlignTop
            Rectangle {
                anchors.fill: parent
                radius: width / 2
                color: Theme.quaternaryFill
            }
            Text {
                anchors.centerIn: parent
                text: Symbols.glyph("text.bubble")
                font.family: Symbols.fontFamily
                font.pixelSize: 13
                color: Theme.secondaryText
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignTop
            Text {
                objectName: "noteFrom"
                text: row.note.from ?? ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Theme.text
                Layout.fillWidth: true
            }
            Text {
                objectName: "noteText"
                text: row.note.note ?? ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                font.pixelSize: 12
                color: row.note.sent ?? false ? Theme.secondaryText : Theme.text
                Layout.fillWidth: true
            }
        }
        ColumnLayout {
            spacing: 2
            Layout.leftMargin: 8
            Layout.alignment: Qt.AlignTop
            Text {
                objectName: "noteReceived"
                text: row.note.received ?? ""
                font.pixelSize: 11
                color: Theme.secondaryText
                Layout.alignment: Qt.AlignRight
            }
            Text {
                objectName: "noteSent"
                visible: row.note.sent ?? false
                text: "Sent to AI"
                font.pixelSize: 10
                color: Theme.tertiaryText
                Layout.alignment: Qt.AlignRight
            }
            Text {
                objectName: "notePhoto"
                visible: row.note.hasPicture ?? false
                text: Symbols.glyph("photo")
                font.family: Symbols.fontFamily
                font.pixelSize: 12
                color: Theme.tertiaryText
                Layout.alignment: Qt.AlignRight
            }
        }
    }
}
