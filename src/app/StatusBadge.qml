import QtQuick
import Imlet

// The run state named in the corner of a card's picture, while the imlet is
// not stopped.
Rectangle {
    id: badge
    objectName: "statusBadge"

    property alias text: line.text
    property int runState

    visible: badge.text.length > 0
    implicitWidth: badge.visible ? row.implicitWidth + 16 : 0
    implicitHeight: badge.visible ? 20 : 0
    radius: height / 2
    color: Qt.rgba(0, 0, 0, 0.45)
    border.width: 0.5
    border.color: Qt.rgba(1, 1, 1, 0.15)

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5

        StatusDot {
            anchors.verticalCenter: parent.verticalCenter
            runState: badge.runState
        }
        Text {
            id: line
            objectName: "statusBadgeText"
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            font.pixelSize: 10
            font.weight: Font.DemiBold
            color: "white"
        }
    }
}
