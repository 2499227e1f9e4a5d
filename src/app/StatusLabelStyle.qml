import QtQuick
import Imlet

// A status text with a small dot of its colour before it, as the list shows
// an imlet's run. The text is cut short to the width it is given.
Item {
    id: label

    property color color
    property alias text: title.text
    property font font

    implicitWidth: dot.implicitWidth + 6 + title.implicitWidth
    implicitHeight: Math.max(dot.implicitHeight, title.implicitHeight)

    Text {
        id: dot
        objectName: "statusLabelDot"
        anchors.verticalCenter: parent.verticalCenter
        text: Symbols.glyph("circle.fill")
        font.family: Symbols.fontFamily
        font.pixelSize: 7
        color: label.color
    }
    Text {
        id: title
        objectName: "statusLabelText"
        anchors.verticalCenter: parent.verticalCenter
        x: dot.implicitWidth + 6
        width: Math.max(0, label.width - x)
        textFormat: Text.PlainText
        font: label.font
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
    }
}
