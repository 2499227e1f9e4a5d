import QtQuick
import QtQuick.Shapes
import Imlet

// The square icon of one imlet: its own image when the file loads, else its
// initial on the gradient of its hue, which comes from its identity and so
// stays the same across renames and launches.
Item {
    id: icon

    // The record's icon file (may begin with "~"), its initial and its hue.
    property string iconPath
    property string initial: "?"
    property real hue
    property real size: 30
    property real cornerRadius: 8

    readonly property bool showsImage: image.loaded
    readonly property var colors: Theme.gradientColors(icon.hue)

    implicitWidth: size
    implicitHeight: size

    IconImage {
        id: image
        objectName: "projectIconImage"
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        path: icon.iconPath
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

        Shape {
            anchors.fill: parent
            // The graphics card draws shapes with hard edges unless they are
            // multisampled; the software renderer smooths them by itself.
            layer.enabled: GraphicsInfo.api !== GraphicsInfo.Software
            layer.samples: 4

            RoundedSquarePath {
                side: icon.size
                radius: icon.cornerRadius
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: icon.size
                    y2: icon.size
                    GradientStop { position: 0; color: icon.colors[0] }
                    GradientStop { position: 1; color: icon.colors[1] }
                }
            }
            // The sheen: white at the top edge, gone by the middle.
            RoundedSquarePath {
                side: icon.size
                radius: icon.cornerRadius
                fillGradient: LinearGradient {
                    x1: 0
                    y1: 0
                    x2: 0
                    y2: icon.size / 2
                    GradientStop { position: 0; color: Qt.rgba(1, 1, 1, 0.28) }
                    GradientStop { position: 1; color: Qt.rgba(1, 1, 1, 0) }
                }
            }
        }

        // A plain shadow, a little lower: blur needs effects this Qt lacks.
        Text {
            anchors.centerIn: parent
            anchors.verticalCenterOffset: 0.015 * icon.size
            text: icon.initial
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, 0.42 * icon.size)
            font.bold: true
            color: Qt.rgba(0, 0, 0, 0.18)
        }
        Text {
            objectName: "projectIconInitial"
            anchors.centerIn: parent
            text: icon.initial
            textFormat: Text.PlainText
            font.pixelSize: Math.max(1, 0.42 * icon.size)
            font.bold: true
            color: "white"
        }
    }

    Rectangle {
        anchors.centerIn: parent
        width: icon.size
        height: icon.size
        radius: icon.cornerRadius
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.12)
    }
}
