import QtQuick
import QtQuick.Controls
import Imlet

// A button that reads as a link: accent text without a fill, dimmed while
// pressed, for the small actions beside a sheet's main buttons.
Button {
    id: control

    font.pixelSize: 12
    flat: true
    padding: 0
    leftPadding: 2
    rightPadding: 2
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding
    opacity: enabled ? 1 : 0.4

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.accent
        opacity: control.down ? 0.6 : 1
        verticalAlignment: Text.AlignVCenter
    }

    background: Item {}
}
