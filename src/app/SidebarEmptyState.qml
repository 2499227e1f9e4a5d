import QtQuick
import QtQuick.Layouts
import Imlet

// What the sidebar shows in place of its sections when it lists no imlet:
// a hint in the middle of the free space while a search finds nothing, and
// nothing at all otherwise.
Item {
    id: empty

    property bool searching

    ColumnLayout {
        objectName: "noMatches"
        visible: empty.searching
        anchors.centerIn: parent
        width: Math.min(parent.width, 180)
        spacing: 8

        Text {
            text: Symbols.glyph("magnifyingglass")
            font.family: Symbols.fontFamily
            font.pixelSize: 26
            font.weight: Font.Light
            color: Theme.tertiaryText
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "No matches"
            textFormat: Text.PlainText
            font.pixelSize: 13
            font.weight: Font.Medium
            color: Theme.text
            Layout.alignment: Qt.AlignHCenter
        }
        Text {
            text: "Try a name, folder, branch or :port."
            textFormat: Text.PlainText
            font.pixelSize: 11
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            Layout.fillWidth: true
        }
    }
}
