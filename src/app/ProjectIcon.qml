import QtQuick
import Imlet

// The square icon of one imlet: its own image when the file loads, else its
// initial on the gradient of its hue, which comes from its identity and so
// stays the same across renames and launches.
Item {
    id: icon

    // The record's icon file (may begin with "~"), its initial and its hue.
    // Held by the items that show them, so that an icon handed on to
    // another imlet makes nothing for the script engine to collect.
    property alias iconPath: image.path
    property alias initial: initialText.text
    property real hue
    property real size: 30
    property real cornerRadius: 8

    readonly property bool showsImage: image.loaded

    implicitWidth: size
    implicitHeight: size

    IconImage {
        id: image
        objectName: "projectIconImage"
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        cornerRadius: icon.cornerRadius
        visible: loaded
    }

    Item {
        id: placeholder
        objectName: "projectIconPlaceholder"
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        visible: !image.loaded

        // The gradient and its sheen, painted once per hue and size and
        // shared by every icon that looks alike.
        IconFaceAddress {
            id: face
            hue: icon.hue
            side: icon.size
            radius: icon.cornerRadius
        }
        Image {
            anchors.fill: parent
            source: face.address
            sourceSize.width: Math.ceil(icon.size * Screen.devicePixelRatio)
            sourceSize.height: Math.ceil(icon.size * Screen.devicePixelRatio)
            smooth: true
        }

        // A plain shadow, a little lower: blur needs effects this Qt lacks.
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 0.015 * icon.size
            text: initialText.text
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, 0.42 * icon.size)
            font.bold: true
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        Text {
            id: initialText
            objectName: "projectIconInitial"
            anchors.centerIn: parent
            text: "?"
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, 0.42 * icon.size)
            font.bold: true
            color: "white"
        }
    }

    // The placeholder's face has this edge painted in.
    Rectangle {
        visible: image.loaded
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        radius: icon.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
