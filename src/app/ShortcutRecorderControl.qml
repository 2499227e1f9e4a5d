import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// One customisable shortcut: why the last keys were refused, the button that
// shows and records the combination, and the way back to the default.
RowLayout {
    id: control

    property string action

    spacing: 6

    ShortcutRecorder {
        id: recorder
        action: control.action
        onPendingChanged: if (recorder.pending) conflict.open()
    }

    // Off screen (another tab, the window closed) it stops listening.
    onVisibleChanged: if (!visible) recorder.stopRecording()

    Label {
        objectName: "refusal-" + control.action
        visible: recorder.refusal.length > 0
        text: recorder.refusal
        textFormat: Text.PlainText
        font.pixelSize: 11
        color: Theme.failure
    }

    Button {
        id: record
        objectName: "record-" + control.action
        focusPolicy: Qt.NoFocus
        Layout.minimumWidth: 96
        contentItem: Text {
            text: recorder.label
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
            font.pixelSize: 12
            color: recorder.recording ? Theme.accent : (recorder.hasCombo ? Theme.text : Theme.secondaryText)
        }
        Accessible.name: recorder.accessibleName
        Accessible.description: "Press to record a new shortcut"
        onClicked: recorder.toggleRecording()
    }

    ToolButton {
        objectName: "reset-" + control.action
        visible: !recorder.isDefault
        flat: true
        focusPolicy: Qt.NoFocus
        contentItem: Text {
            text: Symbols.glyph("arrow.counterclockwise")
            font.family: Symbols.fontFamily
            font.pixelSize: 16
            color: Theme.secondaryText
            horizontalAlignment: Text.AlignHCenter
            verticalAlignment: Text.AlignVCenter
        }
        ToolTip.text: recorder.resetToolTip
        ToolTip.visible: hovered
        Accessible.name: "Reset shortcut to default"
        onClicked: recorder.reset()
    }

    Dialog {
        id: conflict
        objectName: "conflict-" + control.action
        parent: Overlay.overlay
        anchors.centerIn: parent
        modal: true
        title: recorder.pendingTitle
        closePolicy: Popup.CloseOnEscape
        // A popup does not take the palette of the window it opens over.
        palette.window: Theme.paletteColor(Theme.dark, "window")
        palette.windowText: Theme.paletteColor(Theme.dark, "windowText")
        palette.base: Theme.paletteColor(Theme.dark, "base")
        palette.text: Theme.paletteColor(Theme.dark, "text")
        palette.button: Theme.paletteColor(Theme.dark, "button")
        palette.buttonText: Theme.paletteColor(Theme.dark, "buttonText")
        palette.light: Theme.paletteColor(Theme.dark, "light")
        palette.midlight: Theme.paletteColor(Theme.dark, "midlight")
        palette.mid: Theme.paletteColor(Theme.dark, "mid")
        palette.dark: Theme.paletteColor(Theme.dark, "dark")
        palette.highlight: Theme.paletteColor(Theme.dark, "highlight")
        Label {
            text: recorder.pendingMessage
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            width: Math.min(implicitWidth, 320)
        }
        footer: Pane {
            RowLayout {
                anchors.fill: parent
                spacing: Theme.spaceSm
                Item {
                    Layout.fillWidth: true
                }
                Button {
                    objectName: "cancel"
                    text: "Cancel"
                    onClicked: conflict.close()
                }
                Button {
                    objectName: "replace"
                    text: "Replace"
                    onClicked: {
                        recorder.replace()
                        conflict.close()
                    }
                }
            }
        }
        onClosed: recorder.cancelPending()
    }
}
