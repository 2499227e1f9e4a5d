import QtQuick
import QtQuick.Controls
import Imlet

// The quiet grey button: text in the default colour on a faint fill that
// deepens while pressed. It leaves a disabled look to its caller.
Button {
    id: control

    // An icon of the symbol table before the text, when set.
    property string symbol

    font.pixelSize: 12
    font.weight: Font.Medium
    leftPadding: 14
    rightPadding: 14
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 32

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: Theme.text
    }

    background: Rectangle {
        objectName: "secondaryButtonBackground"
        implicitHeight: 32
        radius: Theme.radiusMd
        color: Theme.quaternaryFill
        opacity: control.down ? 0.9 : 0.55
    }
}
