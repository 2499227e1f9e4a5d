import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One line that says how a connection stands: a dot and its words.
RowLayout {
    id: line

    // A connection as SharingValues.connection gives it.
    property var person: ({})
    property bool isOnline: false
    // What the line shows; the network page hands in its own, worked out at
    // its own time.
    property var status: NetworkKit.status(line.person, line.isOnline)

    spacing: 6

    Rectangle {
        objectName: "statusDot"
        visible: line.status.dot.length > 0
        implicitWidth: 7
        implicitHeight: 7
        radius: 3.5
        color: line.status.dot === "live" ? Theme.live : line.status.dot === "busy" ? Theme.busy : Theme.secondaryText
        opacity: line.status.dot === "idle" ? 0.5 : 1
        Layout.alignment: Qt.AlignVCenter
    }
    Label {
        objectName: "statusText"
        text: line.status.text
        textFormat: Text.PlainText
        font.pixelSize: 12
        color: line.status.secondary ? Theme.secondaryText : Theme.text
        elide: Text.ElideRight
        maximumLineCount: 1
        Layout.fillWidth: true

        ToolTip.visible: statusHover.hovered && line.status.tip.length > 0
        ToolTip.text: line.status.tip
        HoverHandler {
            id: statusHover
        }
    }
}
