import QtQuick
import QtQuick.Controls
import Imlet

// Hands an imlet's failure to an AI tool as a ready-made request. With an
// earlier session to resume the user chooses, from a menu, whether to resume
// it or start a new one; without one it always starts a new session.
Item {
    id: control
    objectName: "sendErrorButton"

    required property RegistryStore store
    // The imlet's id, as QML reads ids.
    required property string imletID
    required property string title
    property bool canResume: false
    // A framed button among other buttons, or a plain inline one.
    property bool boxed: false

    readonly property string help: "Hand the error and where to find this imlet to your AI tool so it can fix it"

    implicitWidth: control.boxed && !control.canResume ? framed.implicitWidth : plain.implicitWidth
    implicitHeight: control.boxed && !control.canResume ? framed.implicitHeight : plain.implicitHeight

    function send(resume) {
        control.store.fixWithAI(control.imletID, resume)
    }

    SecondaryButtonStyle {
        id: framed
        objectName: "sendErrorFramed"
        visible: control.boxed && !control.canResume
        text: control.title
        ToolTip.visible: hovered
        ToolTip.text: control.help
        onClicked: control.send(false)
    }

    AbstractButton {
        id: plain
        objectName: "sendErrorPlain"
        visible: !framed.visible
        text: control.title
        font.pixelSize: 12
        font.weight: Font.Medium
        leftPadding: control.boxed ? 12 : 0
        rightPadding: control.boxed ? 12 : 0
        implicitWidth: implicitContentWidth + leftPadding + rightPadding
        implicitHeight: control.boxed ? 32 : implicitContentHeight
        Accessible.name: control.title
        Accessible.description: control.help
        ToolTip.visible: hovered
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
            opacity: control.boxed ? 0.55 : 0
        }
        onClicked: {
            if (control.canResume)
                choices.popup(plain, 0, plain.height)
            else
                control.send(false)
        }

        Menu {
            id: choices
            objectName: "sendErrorMenu"
            MenuItem {
                objectName: "resumeLastSession"
                text: "Resume last session"
                onTriggered: control.send(true)
            }
            MenuItem {
                objectName: "startNewSession"
                text: "Start new session"
                onTriggered: control.send(false)
            }
        }
    }
}
