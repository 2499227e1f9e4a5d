import QtQuick
import QtQuick.Layouts
import Imlet

// A small labelled tile of the overview: the title above, then one line of
// content, either `text` or the items put inside the tile.
Item {
    id: tile

    property string title
    property string text
    default property alias content: holder.data
    // For content of its own, which should draw its text in this font.
    readonly property font contentFont: Qt.font({ pixelSize: 12, weight: Font.Medium })

    implicitWidth: column.implicitWidth + 24
    implicitHeight: column.implicitHeight + 18

    Accessible.role: Accessible.StaticText
    Accessible.name: tile.text.length > 0 ? tile.title + ", " + tile.text : tile.title

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Theme.quaternaryFill
        opacity: 0.38
    }

    ColumnLayout {
        id: column

        anchors.fill: parent
        anchors.leftMargin: 12
        anchors.rightMargin: 12
        anchors.topMargin: 9
        anchors.bottomMargin: 9
        spacing: 3

        Text {
            text: tile.title
            textFormat: Text.PlainText
            font.pixelSize: 10
            color: Theme.secondaryText
            Layout.fillWidth: true
        }
        Text {
            objectName: "statTileText"
            visible: tile.text.length > 0
            text: tile.text
            textFormat: Text.PlainText
            font: tile.contentFont
            color: Theme.text
            maximumLineCount: 1
            elide: Text.ElideRight
            Layout.fillWidth: true
        }
        Item {
            id: holder
            visible: children.length > 0
            implicitWidth: childrenRect.width
            implicitHeight: childrenRect.height
            Layout.fillWidth: true
            clip: true
        }
    }
}
