pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Imlet

// The settings' "Command Line" section: the imlet command on PATH, its
// install with a moment of progress, and the advice when its folder is not
// on the login shell's PATH.
ColumnLayout {
    id: section
    objectName: "commandLineSection"
    spacing: Theme.spaceSm

    CommandLineSectionState {
        id: command
        objectName: "commandLineState"
    }

    GroupBox {
        title: "Command Line"
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg
        Layout.rightMargin: Theme.spaceLg
        ColumnLayout {
            anchors.fill: parent
            spacing: 6
            RowLayout {
                spacing: Theme.spaceSm
                Layout.fillWidth: true
                ColumnLayout {
                    spacing: 2
                    Layout.fillWidth: true
                    Label {
                        text: "imlet command"
                    }
                    Label {
                        text: "Use Imlet from " + command.terminalName
                              + " and AI coding agents: <code>imlet list</code>, <code>imlet start</code>."
                        textFormat: Text.RichText
                        font.pixelSize: 11
                        color: Theme.secondaryText
                        wrapMode: Text.Wrap
                        Layout.fillWidth: true
                    }
                }
                Button {
                    objectName: "installButton"
                    visible: command.phase === "idle" && !command.hasLink
                    enabled: command.canInstall
                    text: "Install"
                    ToolTip.visible: hovered
                    ToolTip.text: "Creates a link named imlet in a folder on your PATH (no password needed)"
                    onClicked: command.install()
                }
                Button {
                    objectName: "removeButton"
                    visible: command.phase === "idle" && command.hasLink
                    text: "Remove"
                    onClicked: command.remove()
                }
                RowLayout {
                    objectName: "installing"
                    visible: command.phase === "working"
                    spacing: 6
                    BusyIndicator {
                        running: parent.visible
                        Layout.preferredWidth: 18
                        Layout.preferredHeight: 18
                    }
                    Label {
                        text: "Installing…"
                        color: Theme.secondaryText
                    }
                }
                ButtonLabel {
                    id: installed
                    objectName: "installed"
                    visible: command.phase === "done"
                    symbol: "checkmark.circle.fill"
                    text: "Installed"
                    color: Theme.live
                    transformOrigin: Item.Center
                    // Comes in from a little smaller, fading up.
                    onVisibleChanged: if (visible && !Theme.reduceMotion) entrance.restart()
                    ParallelAnimation {
                        id: entrance
                        NumberAnimation { target: installed; property: "opacity"; from: 0; to: 1; duration: 300 }
                        NumberAnimation {
                            target: installed; property: "scale"; from: 0.8; to: 1; duration: 300
                            easing.type: Easing.OutBack
                        }
                    }
                }
            }
            RowLayout {
                objectName: "tryRow"
                visible: command.hasLink && command.phase !== "working"
                spacing: 6
                Layout.fillWidth: true
                Label {
                    objectName: "tryHint"
                    text: "Try <code>imlet list</code> in " + command.terminalName + "."
                    textFormat: Text.RichText
                    font.pixelSize: 11
                    color: Theme.secondaryText
                }
                Button {
                    objectName: "copyButton"
                    flat: true
                    font.pixelSize: 11
                    text: command.copied ? "Copied" : "Copy"
                    onClicked: command.copy()
                }
                Item {
                    Layout.fillWidth: true
                }
                TextEdit {
                    objectName: "linkPath"
                    text: command.linkText
                    readOnly: true
                    selectByMouse: true
                    font.family: Theme.mono.family
                    font.pixelSize: 10
                    color: Theme.tertiaryText
                }
            }
            Label {
                objectName: "pathNote"
                visible: command.note.length > 0
                text: command.note
                font.pixelSize: 11
                color: Theme.secondaryText
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
            Label {
                objectName: "commandProblem"
                visible: command.problem.length > 0
                text: command.problem
                font.pixelSize: 11
                color: Theme.failure
                wrapMode: Text.Wrap
                Layout.fillWidth: true
            }
        }
    }
    Label {
        text: "Run <code>imlet help</code> to see everything. It links to the copy inside Imlet, so it updates with the app."
        textFormat: Text.RichText
        font.pixelSize: 11
        color: Theme.secondaryText
        wrapMode: Text.Wrap
        Layout.fillWidth: true
        Layout.leftMargin: Theme.spaceLg + Theme.spaceSm
        Layout.rightMargin: Theme.spaceLg
    }
}
