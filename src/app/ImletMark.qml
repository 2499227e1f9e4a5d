import QtQuick
import Imlet

// Imlet's own mark: a dark rounded square holding an accent square, with a
// green dot ringed in the dark colour cut into its top-right corner. It is
// designed on a 92-unit square and drawn at any size.
Item {
    id: mark

    property real size: 92
    readonly property real unit: size / 92

    implicitWidth: size
    implicitHeight: size

    Accessible.role: Accessible.Graphic
    Accessible.name: "Imlet"

    Rectangle {
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: 22 * mark.unit
        color: Theme.markInk
    }
    Rectangle {
        anchors.centerIn: parent
        width: 48 * mark.unit
        height: 48 * mark.unit
        radius: 13 * mark.unit
        color: Theme.accent
    }
    Rectangle {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 24 * mark.unit
        anchors.verticalCenterOffset: -24 * mark.unit
        width: 25 * mark.unit
        height: width
        radius: width / 2
        color: Theme.markInk
    }
    Rectangle {
        anchors.centerIn: parent
        anchors.horizontalCenterOffset: 24 * mark.unit
        anchors.verticalCenterOffset: -24 * mark.unit
        width: 20 * mark.unit
        height: width
        radius: width / 2
        color: Theme.live
    }
    Rectangle {
        anchors.centerIn: parent
        width: mark.size
        height: mark.size
        radius: 22 * mark.unit
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.1)
    }
}
