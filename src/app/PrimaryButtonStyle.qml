import QtQuick
import QtQuick.Controls
import Imlet

// The filled accent button: white semibold text on the accent, a little
// lighter while pressed, and faded as a whole when it cannot be used.
Button {
    id: control

    // An icon of the symbol table before the text, when set.
    property string symbol

    font.pixelSize: 12
    font.weight: Font.DemiBold
    leftPadding: 15
    rightPadding: 15
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32
    opacity: enabled ? 1 : 0.4

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: "white"
    }

    background: Rectangle {
        objectName: "primaryButtonBackground"
        implicitHeight: 32
        radius: Theme.radiusMd
        color: Theme.accent
        opacity: control.down ? 0.78 : 1
    }
}
