import QtQuick
import QtQuick.Controls
import Imlet

// A button drawn as a link: accent text, no frame.
AbstractButton {
    id: control

    font.pixelSize: 12
    implicitWidth: implicitContentWidth
    implicitHeight: implicitContentHeight + 4
    opacity: enabled ? (control.down ? 0.7 : 1) : 0.4

    contentItem: Text {
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: Theme.accent
        verticalAlignment: Text.AlignVCenter
    }
    HoverHandler {
        cursorShape: Qt.PointingHandCursor
    }
}
