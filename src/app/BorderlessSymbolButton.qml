import QtQuick
import QtQuick.Controls
import Imlet

// A symbol alone as a button, without a frame, with its tooltip.
AbstractButton {
    id: button

    property string symbol
    property string help

    implicitWidth: 22
    implicitHeight: 22
    padding: 0

    ToolTip.visible: hovered && help.length > 0
    ToolTip.text: help

    contentItem: Text {
        text: Symbols.glyph(button.symbol)
        font.family: Symbols.fontFamily
        font.pixelSize: 14
        color: Theme.secondaryText
        opacity: button.down ? 0.6 : 1
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }
    background: Item {}
}
