import QtQuick
import Imlet

// The notice of a held Ctrl+Q: a dark rounded plate that floats over the
// front window, never takes the focus and lets clicks through.
Window {
    id: hud
    objectName: "holdToQuitHud"
    flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.WindowTransparentForInput
    color: "transparent"
    width: Math.ceil(label.implicitWidth) + 60
    height: Math.ceil(label.implicitHeight) + 36

    Rectangle {
        objectName: "holdToQuitPlate"
        anchors.fill: parent
        radius: 12
        color: Qt.rgba(0, 0, 0, 0.72)

        Text {
            id: label
            anchors.centerIn: parent
            text: "Hold Ctrl+Q to Quit"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 24
            font.weight: Font.Medium
            horizontalAlignment: Text.AlignHCenter
        }
    }
}
