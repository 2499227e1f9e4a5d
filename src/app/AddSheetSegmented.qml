pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Imlet

// A small segmented control: one of a few texts, the chosen one raised.
Rectangle {
    id: control

    property list<string> choices
    property int current: 0
    signal chosen(int index)

    implicitWidth: segments.implicitWidth + 4
    implicitHeight: 24
    radius: 6
    color: Theme.quaternaryFill

    Row {
        id: segments
        anchors.centerIn: parent
        spacing: 0
        Repeater {
            model: control.choices
            delegate: AbstractButton {
                id: segment
                required property string modelData
                required property int index
                readonly property bool isCurrent: segment.index === control.current
                objectName: "segment" + segment.index
                implicitWidth: implicitContentWidth + 20
                implicitHeight: 20
                onClicked: control.chosen(segment.index)
                background: Rectangle {
                    radius: 5
                    color: segment.isCurrent ? Theme.windowBackground : "transparent"
                    border.width: segment.isCurrent ? 1 : 0
                    border.color: Qt.rgba(0, 0, 0, 0.08)
                }
                contentItem: Text {
                    text: segment.modelData
                    textFormat: Text.PlainText
                    font.pixelSize: 11
                    font.weight: segment.isCurrent ? Font.Medium : Font.Normal
                    color: Theme.text
                    horizontalAlignment: Text.AlignHCenter
                    verticalAlignment: Text.AlignVCenter
                }
            }
        }
    }
}
