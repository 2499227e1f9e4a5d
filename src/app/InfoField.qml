import QtQuick
import QtQuick.Layouts
import Imlet

// One line of the overview's details: a symbol, the title above its value,
// and buttons that copy the value or show its file.
RowLayout {
    id: field

    property string icon
    property string title
    property string value
    // The text the copy button puts on the clipboard; no button while unset.
    property var copies: undefined
    // The path the reveal button shows in the file manager; no button while unset.
    property var reveals: undefined
    // The value in the ordinary face and the secondary colour, for prose
    // rather than paths and commands.
    property bool plainValue: false

    readonly property bool hasCopies: copies !== undefined && copies !== null
    readonly property bool hasReveals: reveals !== undefined && reveals !== null
    readonly property string shownValue: value.length > 0 ? value : "Not set"

    spacing: 11

    Text {
        text: Symbols.glyph(field.icon)
        font.family: Symbols.fontFamily
        font.pixelSize: 15
        color: Theme.accent
        horizontalAlignment: Text.AlignHCenter
        Layout.preferredWidth: 18
        Layout.alignment: Qt.AlignTop
    }

    ColumnLayout {
        spacing: 3
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignTop

        Text {
            text: field.title
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Theme.secondaryText
            Layout.fillWidth: true
        }

        // Two lines at most, cut in the middle: the text is shortened to
        // what two lines of this width hold, then wrapped anywhere.
        // Holds the application's ordinary face.
        TextMetrics {
            id: plainFace
        }
        TextMetrics {
            id: fitted
            font: valueText.font
            text: field.shownValue
            elide: Text.ElideMiddle
            elideWidth: Math.max(valueText.width * 2 - valueText.font.pixelSize * 2, 1)
        }
        TextEdit {
            id: valueText
            objectName: "infoFieldValue"

            readonly property real lineHeight: fontMetrics.lineSpacing

            text: valueText.width > 0 ? fitted.elidedText : field.shownValue
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            font.family: field.plainValue ? plainFace.font.family : Theme.mono.family
            font.pixelSize: 11
            color: field.plainValue ? Theme.secondaryText : Theme.text
            selectionColor: Theme.accent
            clip: true
            Layout.fillWidth: true
            Layout.preferredHeight: Math.min(contentHeight, lineHeight * 2)

            FontMetrics {
                id: fontMetrics
                font: valueText.font
            }
        }
    }

    Item {
        Layout.minimumWidth: 8
        Layout.preferredWidth: 8
    }

    BorderlessSymbolButton {
        objectName: "infoFieldCopy"
        visible: field.hasCopies
        symbol: "doc.on.doc"
        help: "Copy"
        Accessible.name: "Copy " + field.title.toLowerCase()
        Layout.alignment: Qt.AlignTop
        onClicked: ControlActions.copy(String(field.copies))
    }
    BorderlessSymbolButton {
        objectName: "infoFieldReveal"
        visible: field.hasReveals
        symbol: "folder"
        help: "Show in Files"
        Accessible.name: "Show " + field.title.toLowerCase() + " in Files"
        Layout.alignment: Qt.AlignTop
        onClicked: ControlActions.reveal(String(field.reveals))
    }
}
