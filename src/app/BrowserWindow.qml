import QtQuick
import QtQuick.Layouts
import Imlet

// A small browser window drawn around an imlet's page: three dots, the
// address in a capsule, and the content below.
Item {
    id: frame
    objectName: "browserWindow"

    property string address
    // The dot before the address; the lock shows while there is none.
    property bool hasDot: false
    property color dotColor: "transparent"
    property bool dimmed: false
    default property alias content: area.data

    SoftShadow {
        cornerRadius: 10
        blur: 12
        offsetY: 6
        // The window is see-through: its shadow shows through it, so it is
        // drawn as faint as the window's own shade.
        strength: 0.25 * 0.4
    }

    Rectangle {
        id: body
        anchors.fill: parent
        radius: 10
        color: Qt.rgba(0, 0, 0, 0.16)
        clip: true

        Rectangle {
            id: bar
            width: parent.width
            height: 28
            color: Qt.rgba(0, 0, 0, 0.18)

            RowLayout {
                anchors.fill: parent
                anchors.leftMargin: 9
                anchors.rightMargin: 9
                spacing: 5

                Repeater {
                    model: ["#ff5e57", "#ffbd2e", "#29ca40"]
                    delegate: Rectangle {
                        required property string modelData
                        implicitWidth: 7
                        implicitHeight: 7
                        radius: 3.5
                        color: modelData
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Rectangle {
                    objectName: "browserAddress"
                    visible: frame.address.length > 0
                    implicitHeight: 18
                    implicitWidth: addressLine.implicitWidth + 20
                    Layout.maximumWidth: bar.width - 18 - 2 * 31 - 30
                    radius: 9
                    color: Qt.rgba(0, 0, 0, 0.22)
                    clip: true

                    Row {
                        id: addressLine
                        anchors.centerIn: parent
                        spacing: 4

                        Text {
                            objectName: "browserAddressMark"
                            anchors.verticalCenter: parent.verticalCenter
                            text: Symbols.glyph(frame.hasDot ? "circle.fill" : "lock.fill")
                            font.family: Symbols.fontFamily
                            font.pixelSize: frame.hasDot ? 6 : 8
                            color: frame.hasDot ? frame.dotColor : Qt.rgba(1, 1, 1, 0.6)
                        }
                        Text {
                            objectName: "browserAddressText"
                            anchors.verticalCenter: parent.verticalCenter
                            text: frame.address
                            textFormat: Text.PlainText
                            font.pixelSize: 10
                            font.weight: Font.Medium
                            color: Qt.rgba(1, 1, 1, frame.dimmed ? 0.55 : 0.85)
                        }
                    }
                }
                Item {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 8
                }
                Item {
                    implicitWidth: 31
                    implicitHeight: 7
                }
            }
        }
        Item {
            id: area
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            clip: true
        }
    }
    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 0.5
        border.color: Qt.rgba(1, 1, 1, 0.18)
    }
}
