import QtQuick
import QtQuick.Controls
import Imlet

// A borderless button of the tray panel: its symbol and text on nothing,
// with a faint fill only under the pointer or while pressed. A button of a
// symbol alone gives its help as tooltip and accessible name.
Button {
    id: control

    property string symbol
    property string help
    property color tint: Theme.text

    font.pixelSize: 12
    leftPadding: 6
    rightPadding: 6
    topPadding: 3
    bottomPadding: 3
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: Math.max(22, implicitContentHeight + topPadding + bottomPadding)

    Accessible.name: control.help.length > 0 ? control.help : control.text
    ToolTip.text: control.help
    ToolTip.visible: control.help.length > 0 && control.hovered
    ToolTip.delay: 600

    contentItem: ButtonLabel {
        text: control.text
        symbol: control.symbol
        font: control.font
        color: control.enabled ? control.tint : Theme.tertiaryText
    }

    background: Rectangle {
        radius: 5
        color: Theme.quaternaryFill
        opacity: control.down ? 0.9 : control.hovered ? 0.5 : 0
    }
}
