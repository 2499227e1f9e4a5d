import QtQuick
import QtQuick.Controls
import Imlet

// The popovers' buttons: the quiet grey button, its text red for an action
// that takes something away.
Button {
    id: control

    property bool destructive: false

    font.pixelSize: 12
    font.weight: Font.Medium
    leftPadding: 12
    rightPadding: 12
    topPadding: 0
    bottomPadding: 0
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: 26

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.destructive ? Theme.failure : Theme.text
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
    }

    background: Rectangle {
        radius: Theme.radiusSm
        color: Theme.quaternaryFill
        opacity: control.down ? 0.9 : 0.55
    }
}
