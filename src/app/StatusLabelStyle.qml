import QtQuick
import Imlet

// A status text with a small dot of its colour before it, as the list shows
// an imlet's run.
Row {
    id: label

    property color color
    property string text
    property font font

    spacing: 6

    Text {
        objectName: "statusLabelDot"
        anchors.verticalCenter: parent.verticalCenter
        text: Symbols.glyph("circle.fill")
        font.family: Symbols.fontFamily
        font.pixelSize: 7
        color: label.color
    }
    Text {
        objectName: "statusLabelText"
        anchors.verticalCenter: parent.verticalCenter
        text: label.text
        textFormat: Text.PlainText
        font: label.font
        color: Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
        width: Math.min(implicitWidth, Math.max(0, label.width - 13))
    }
}
