import QtQuick
import QtQuick.Controls
import Imlet

// One tab of an imlet's page: its name, a count when there is something to
// count, and the run's dot. A tab that cannot be chosen fades and says why
// when hovered; the hover is watched on this wrapper, since a disabled
// button gets none.
Item {
    id: tab

    property string title
    // Shown only when above 0.
    property int count: 0
    property bool isSelected: false
    // A run state's number, or -1 for no dot.
    property int dotState: -1
    property bool isEnabled: true
    property string disabledHelp

    readonly property string tooltip: isEnabled ? "" : disabledHelp

    signal triggered

    implicitWidth: button.implicitWidth
    implicitHeight: 26
    opacity: isEnabled ? 1 : 0.4

    ToolTip.visible: tooltip.length > 0 && hover.hovered
    ToolTip.text: tooltip

    HoverHandler {
        id: hover
    }

    AbstractButton {
        id: button
        objectName: "detailTabButton"

        anchors.fill: parent
        enabled: tab.isEnabled
        leftPadding: 12
        rightPadding: 12
        topPadding: 0
        bottomPadding: 0
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 26
        font.pixelSize: 12
        font.weight: Font.Medium

        Accessible.name: tab.title

        contentItem: Row {
            spacing: 6

            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: tab.title
                textFormat: Text.PlainText
                font: button.font
                color: tab.isSelected ? Theme.text : Theme.secondaryText
            }
            Text {
                objectName: "detailTabCount"
                anchors.verticalCenter: parent.verticalCenter
                visible: tab.count > 0
                text: tab.count
                font: button.font
                color: Theme.tertiaryText
            }
            StatusDot {
                objectName: "detailTabDot"
                anchors.verticalCenter: parent.verticalCenter
                visible: tab.dotState >= 0
                runState: Math.max(tab.dotState, 0)
            }
        }

        background: Rectangle {
            radius: 7
            color: tab.isSelected ? Theme.quaternaryFill : "transparent"
        }

        onClicked: tab.triggered()
    }
}
