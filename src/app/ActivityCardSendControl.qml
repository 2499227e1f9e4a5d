import QtQuick
import QtQuick.Controls
import Imlet

// The activity card's control that hands the unsent notes to the AI tool,
// boxed: with a session to resume a menu asks whether to resume it or start
// a new one, without one a single button starts a new session. It only
// says which was chosen; the card asks the owner before anything goes.
Item {
    id: control
    objectName: "activitySend"

    required property string title
    property bool canResume: false

    readonly property string help: "Hand the error and where to find this imlet to your AI tool so it can fix it"

    signal send(bool resume)

    implicitWidth: control.canResume ? plain.implicitWidth : framed.implicitWidth
    implicitHeight: control.canResume ? plain.implicitHeight : framed.implicitHeight

    SecondaryButtonStyle {
        id: framed
        objectName: "activitySendButton"
        visible: !control.canResume
        text: control.title
        symbol: "sparkle"
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: control.help
        onClicked: control.send(false)
    }

    AbstractButton {
        id: plain
        objectName: "activitySendMenuButton"
        visible: control.canResume
        text: control.title
        font.pixelSize: 12
        font.weight: Font.Medium
        leftPadding: 12
        rightPadding: 12
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: 32
        Accessible.name: control.title
        Accessible.description: control.help
        ToolTip.visible: hovered
        ToolTip.delay: 600
        ToolTip.text: control.help
        contentItem: ButtonLabel {
            text: plain.text
            symbol: "sparkle"
            font: plain.font
            color: Theme.text
            opacity: plain.down ? 0.6 : 1
        }
        background: Rectangle {
            radius: 8
            color: Theme.quaternaryFill
            opacity: 0.55
        }
        onClicked: choices.popup(plain, 0, plain.height)

        Menu {
            id: choices
            objectName: "activitySendMenu"
            MenuItem {
                objectName: "activityResume"
                text: "Resume last session"
                onTriggered: control.send(true)
            }
            MenuItem {
                objectName: "activityNewSession"
                text: "Start new session"
                onTriggered: control.send(false)
            }
        }
    }
}
