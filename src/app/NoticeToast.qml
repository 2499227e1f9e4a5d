import QtQuick
import Imlet

// The store's notice, on a capsule near the bottom edge of the window; the
// store clears it after three seconds.
Item {
    id: toast
    objectName: "notice"

    required property RegistryStore store

    visible: store.notice.length > 0
    implicitWidth: label.implicitWidth + 28
    implicitHeight: 34

    // A plain shadow: Qt 6.4 has no blur.
    Rectangle {
        anchors.fill: capsule
        anchors.topMargin: 4
        anchors.bottomMargin: -4
        radius: height / 2
        color: Qt.rgba(0, 0, 0, 0.18)
    }
    Rectangle {
        id: capsule
        anchors.fill: parent
        radius: height / 2
        color: Theme.windowBackground
        border.width: 0.5
        border.color: Qt.rgba(Theme.text.r, Theme.text.g, Theme.text.b, 0.08)
    }
    NoticeLabelStyle {
        id: label
        anchors.centerIn: parent
        title: toast.store.notice
        font.pixelSize: 12
        font.weight: Font.Medium
    }
}
