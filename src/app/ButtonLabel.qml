import QtQuick
import QtQuick.Layouts
import Imlet

// The inside of the shared buttons: an optional symbol, then the text.
RowLayout {
    id: label

    property string text
    property string symbol
    property font font
    property color color

    spacing: 5

    Text {
        visible: label.symbol.length > 0
        // Not `visible`, which is false inside a hidden item: the label's
        // width must hold while a page measures a hidden bar.
        text: label.symbol.length > 0 ? Symbols.glyph(label.symbol) : ""
        font.family: Symbols.fontFamily
        font.pixelSize: Math.round(title.fontInfo.pixelSize * 1.25)
        color: label.color
        Layout.alignment: Qt.AlignVCenter
    }
    Text {
        id: title
        text: label.text
        textFormat: Text.PlainText
        font: label.font
        color: label.color
        elide: Text.ElideRight
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        Layout.fillWidth: true
        Layout.alignment: Qt.AlignVCenter
    }
}
